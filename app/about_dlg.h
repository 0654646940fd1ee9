// SPDX-License-Identifier: Apache-2.0
// The About box (dialog 100): the icon, the version line, a notice and OK.
#pragma once

#include <QDialog>
#include <span>

#include "app/dialog_template.h"

inline constexpr int kAboutWidth = 235;  // dialog units
inline constexpr int kAboutHeight = 55;

std::span<const ControlTemplate> AboutBoxControls();

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // Modal over its owner, the main window. OK and Enter close it with
    // Accepted, Escape and the close box with Rejected.
    explicit CAboutDlg(QWidget* owner);
    ~CAboutDlg() override;
};
