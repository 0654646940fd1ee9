// SPDX-License-Identifier: Apache-2.0
// The yardstick for the console's start-up: a bare Qt dialog holding as many
// plain widgets of each kind as the console's form (27 push buttons, 4 of
// them hidden, 32 labels, 10 drop-down lists, 15 edits, 3 group boxes and 2
// radio buttons), at the console's window size, with no data behind it.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Bare dialog"));
    dialog.setFixedSize(774, 746);

    int placed = 0;
    auto place = [&placed](QWidget* widget) {
        widget->setGeometry(10 + (placed % 6) * 125, 40 + (placed / 6) * 44, 115, 24);
        ++placed;
    };
    for (int i = 0; i < 3; ++i) new QGroupBox(QStringLiteral("Group %1").arg(i), &dialog);
    for (int i = 0; i < 27; ++i) {
        auto* button = new QPushButton(QStringLiteral("Button %1").arg(i), &dialog);
        place(button);
        if (i >= 23) button->hide();
    }
    for (int i = 0; i < 32; ++i) place(new QLabel(QStringLiteral("Label %1:").arg(i), &dialog));
    for (int i = 0; i < 10; ++i) {
        auto* list = new QComboBox(&dialog);
        for (int item = 0; item < 4; ++item) list->addItem(QStringLiteral("0x%1").arg(item, 2, 10, QLatin1Char('0')));
        place(list);
    }
    for (int i = 0; i < 15; ++i) place(new QLineEdit(QStringLiteral("%1").arg(i), &dialog));
    for (int i = 0; i < 2; ++i) place(new QRadioButton(QStringLiteral("Radio %1").arg(i), &dialog));
    return dialog.exec();
}
