// SPDX-License-Identifier: Apache-2.0
#include "app/about_dlg.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <array>

#include "app/app_icon.h"

namespace {

#define TELVORIN_VERSION_LINE "Telvorin Version " TELVORIN_VERSION

const std::array<ControlTemplate, 4> kAboutControls = {{
    {1, -1, ControlKind::Icon, "", 11, 17, 20, 20},
    {2, -1, ControlKind::Label, TELVORIN_VERSION_LINE, 40, 10, 119, 8},
    {3, -1, ControlKind::Label, "Contactless card reader console", 40, 25, 119, 8},
    {4, 1, ControlKind::DefaultPush, "OK", 178, 7, 50, 16},
}};

}  // namespace

std::span<const ControlTemplate> AboutBoxControls() { return kAboutControls; }

CAboutDlg::CAboutDlg(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("About Telvorin"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    const DialogUnits units(QApplication::font());
    setFixedSize(units.Size(kAboutWidth, kAboutHeight));
    const std::vector<QWidget*> controls = CreateControls(this, kAboutControls, units);
    auto* icon = static_cast<QLabel*>(controls[0]);
    icon->setPixmap(LoadApplicationIcon().pixmap(32, 32));
    icon->setAccessibleName(QStringLiteral("Telvorin"));
    connect(static_cast<QPushButton*>(controls[3]), &QPushButton::clicked, this, &QDialog::accept);
}

CAboutDlg::~CAboutDlg() = default;
