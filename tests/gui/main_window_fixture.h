// SPDX-License-Identifier: Apache-2.0
// The main window over a recording reader, as each of its tests opens it:
// a fresh window per test function, its reports collected rather than shown
// (a test that needs the real message boxes sets no sink), the soak test's
// log in a folder of the test's own.
#pragma once

#include <QAccessible>
#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "app/about_dlg.h"
#include "console/control_ids.h"
#include "app/list_accessibility.h"
#include "app/main_form_template.h"
#include "tests/gui/modal_watch.h"
#include "tests/support/recording_reader.h"
#include "app/telvorin_dlg.h"

namespace id = console::ids;
using testing_support::RecordingReader;

Q_DECLARE_METATYPE(std::vector<int>)

namespace main_window_test {

// The controls Tab visits, in template order: visible, enabled tab stops.
inline bool IsTabStop(const ControlTemplate& row) {
    switch (row.kind) {
    case ControlKind::Push:
    case ControlKind::DefaultPush:
    case ControlKind::List:
    case ControlKind::SortedList:
    case ControlKind::Edit:
        return true;
    default:
        return false;
    }
}

inline QStringList Items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

inline QStringList Labels(int first, int count) {
    QStringList labels;
    for (int n = first; n < first + count; ++n) {
        labels << QStringLiteral("0x") + QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper();
    }
    return labels;
}

// Every list's items, to see that nothing refilled them.
inline std::map<int, QStringList> ListSnapshot(const CTelvorinDlg& dlg) {
    std::map<int, QStringList> lists;
    for (const ControlTemplate& row : MainFormTemplate()) {
        if (auto* list = qobject_cast<QComboBox*>(dlg.GetDlgItem(row.id))) lists[row.id] = Items(list);
    }
    return lists;
}

// Each concern's test class derives from it and adds only its test
// functions: the slots below run around each of them.
class MainWindowFixture : public QObject {
    Q_OBJECT

protected:
    std::unique_ptr<RecordingReader> m_reader;
    std::unique_ptr<CTelvorinDlg> m_dlg;
    std::vector<std::string> m_reports;
    std::vector<console::ReportIcon> m_icons;
    QTemporaryDir m_workDir;

    QWidget* Item(int controlId) const { return m_dlg->GetDlgItem(controlId); }
    QComboBox* List(int controlId) const { return qobject_cast<QComboBox*>(Item(controlId)); }
    QLineEdit* Edit(int controlId) const { return qobject_cast<QLineEdit*>(Item(controlId)); }
    QPushButton* Button(int controlId) const { return qobject_cast<QPushButton*>(Item(controlId)); }

    void ShowActive() {
        m_dlg->show();
        QApplication::setActiveWindow(m_dlg.get());
        QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
    }

    // Activates a control as the operator would: a click, or a pick in a list.
    void Operate(int controlId) {
        if (QPushButton* button = Button(controlId)) {
            button->click();
        } else if (QComboBox* list = List(controlId)) {
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Down);
        }
    }

private slots:
    // As the program does at start-up.
    void initTestCase() {
        QVERIFY(m_workDir.isValid());
        InstallNamedListAccessibility();
    }

    // A fresh window over a fresh recording reader.
    void init() {
        m_reader = std::make_unique<RecordingReader>();
        // The soak test writes its log into a folder of the test's own.
        m_dlg = std::make_unique<CTelvorinDlg>(*m_reader, console::SteadyTickCount, m_workDir.path().toStdString());
        m_reports.clear();
        m_icons.clear();
        m_dlg->Form().SetReportSink([this](const std::string& text, console::ReportIcon icon) {
            m_reports.push_back(text);
            m_icons.push_back(icon);
        });
    }

    void cleanup() {
        m_dlg.reset();
        m_reader.reset();
    }
};

}  // namespace main_window_test
