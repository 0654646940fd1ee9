// SPDX-License-Identifier: Apache-2.0
// Icon 128, the application's icon, built into the executable.
#pragma once

#include <QIcon>

// The 16, 32 and 48 pixel pictures.
QIcon LoadApplicationIcon();
