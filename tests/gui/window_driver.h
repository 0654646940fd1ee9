// SPDX-License-Identifier: Apache-2.0
// Drives the console window as the operator does: clicks an enabled button,
// types into an edit, picks a list entry with the keyboard. A control that
// is missing, disabled or does not take the input fails the calling test.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "app/telvorin_dlg.h"

namespace window_driver {

inline void Click(const CTelvorinDlg& dlg, int control) {
    auto* button = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(control));
    QVERIFY(button != nullptr);
    QVERIFY2(button->isEnabled(), qPrintable(button->text()));
    button->click();
}

// Replaces the edit's text by typing it.
inline void Type(const CTelvorinDlg& dlg, int control, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(control));
    QVERIFY(edit != nullptr);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QCOMPARE(edit->text(), text);
}

// Home, then Down to the entry: the list sends its "picked" signal, as a
// program's setCurrentIndex would not.
inline void Pick(const CTelvorinDlg& dlg, int control, const QString& label) {
    auto* list = qobject_cast<QComboBox*>(dlg.GetDlgItem(control));
    QVERIFY(list != nullptr);
    const int index = list->findText(label);
    QVERIFY2(index >= 0, qPrintable(label));
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex(), index);
}

}  // namespace window_driver
