// SPDX-License-Identifier: Apache-2.0
#include "app/app_icon.h"

// Resources of a static library are registered by hand, from the global
// namespace.
static void InitIconResources() { Q_INIT_RESOURCE(telvorin); }

QIcon LoadApplicationIcon() {
    InitIconResources();
    QIcon icon;
    for (int size : {16, 32, 48}) icon.addFile(QStringLiteral(":/icons/telvorin_%1.png").arg(size), QSize(size, size));
    return icon;
}
