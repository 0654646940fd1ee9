// The main window over a recording reader: the opened form, the routes, the
// mode switch of Select, closing, the window menu and About box, the report
// boxes, accessibility and the layout in the real font.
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

namespace {

// The controls Tab visits, in template order: visible, enabled tab stops.
bool IsTabStop(const ControlTemplate& row) {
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

QStringList Items(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    return items;
}

QStringList Labels(int first, int count) {
    QStringList labels;
    for (int n = first; n < first + count; ++n) {
        labels << QStringLiteral("0x") + QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper();
    }
    return labels;
}

// Every list's items, to see that nothing refilled them.
std::map<int, QStringList> ListSnapshot(const CTelvorinDlg& dlg) {
    std::map<int, QStringList> lists;
    for (const ControlTemplate& row : MainFormTemplate()) {
        if (auto* list = qobject_cast<QComboBox*>(dlg.GetDlgItem(row.id))) lists[row.id] = Items(list);
    }
    return lists;
}

// Where a control draws: a label only as far as its wrapped text reaches.
QRect DrawnRect(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && !label->text().isEmpty()) {
        const QRect text = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000),
                                                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                                             label->text().trimmed());
        return text.translated(label->pos());
    }
    return widget->geometry();
}

// What a control needs to show its caption whole, or an empty string.
QString CaptionProblem(QWidget* widget) {
    const QFontMetrics metrics = widget->fontMetrics();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty()) return {};
        const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 10000),
                                                  Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                                  label->text().trimmed());
        if (needed.width() > label->width() || needed.height() > label->height()) {
            return QStringLiteral("label \"%1\" needs %2x%3 in %4x%5")
                .arg(label->text())
                .arg(needed.width())
                .arg(needed.height())
                .arg(label->width())
                .arg(label->height());
        }
        return {};
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        QSize needed(metrics.horizontalAdvance(button->text()), metrics.height());
        if (qobject_cast<QRadioButton*>(button) != nullptr) {
            const QStyle* style = button->style();
            needed.rwidth() += style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, button) +
                               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, button);
            needed.setHeight(
                std::max(needed.height(), style->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &option, button)));
        } else {
            needed.rwidth() += 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        }
        if (needed.width() > button->width() || needed.height() > button->height()) {
            return QStringLiteral("button \"%1\" needs %2x%3 in %4x%5")
                .arg(button->text())
                .arg(needed.width())
                .arg(needed.height())
                .arg(button->width())
                .arg(button->height());
        }
        return {};
    }
    if (auto* list = qobject_cast<QComboBox*>(widget)) {
        if (list->minimumSizeHint().width() > list->width()) {
            return QStringLiteral("list %1 needs width %2 in %3")
                .arg(list->accessibleName())
                .arg(list->minimumSizeHint().width())
                .arg(list->width());
        }
        return {};
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (edit->minimumSizeHint().height() > edit->height()) {
            return QStringLiteral("edit %1 needs height %2 in %3")
                .arg(edit->accessibleName())
                .arg(edit->minimumSizeHint().height())
                .arg(edit->height());
        }
    }
    return {};
}

QStringList LayoutProblems(QWidget* window, const std::vector<QWidget*>& controls) {
    QStringList problems;
    std::vector<QWidget*> drawn;
    for (QWidget* control : controls) {
        if (control->isHidden()) continue;
        if (const QString problem = CaptionProblem(control); !problem.isEmpty()) problems << problem;
        if (!window->rect().contains(control->geometry())) {
            problems << QStringLiteral("%1 leaves the window").arg(control->accessibleDescription());
        }
        // Group boxes frame their neighbours by design.
        if (qobject_cast<QGroupBox*>(control) == nullptr) drawn.push_back(control);
    }
    for (size_t i = 0; i < drawn.size(); ++i) {
        for (size_t j = i + 1; j < drawn.size(); ++j) {
            if (DrawnRect(drawn[i]).intersects(DrawnRect(drawn[j]))) {
                problems << QStringLiteral("\"%1\" (%2) overlaps \"%3\" (%4)")
                                .arg(drawn[i]->accessibleName(), drawn[i]->accessibleDescription(),
                                     drawn[j]->accessibleName(), drawn[j]->accessibleDescription());
            }
        }
    }
    return problems;
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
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
    void initTestCase() {
        QVERIFY(m_workDir.isValid());
        // As the program does at start-up.
        InstallNamedListAccessibility();
    }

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

    // ---- The opened form ----

    void window() {
        QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Telvorin"));
        QCOMPARE(m_dlg->minimumSize(), m_dlg->maximumSize());
        QVERIFY(!(m_dlg->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(m_dlg->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(m_dlg->windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(m_dlg->Controls().size(), size_t{89});
        QVERIFY(m_reader->calls.empty());
        QVERIFY(m_reports.empty());
    }

    void controls_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("controlId");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("shown");
        QTest::newRow("OK") << 1 << 1 << "QPushButton" << "OK" << true;
        QTest::newRow("Select") << 2 << 1000 << "QPushButton" << "Select" << true;
        QTest::newRow("Sector label") << 7 << -1 << "QLabel" << "Sector:" << true;
        QTest::newRow("Type list") << 10 << 1006 << "QComboBox" << "" << true;
        QTest::newRow("Key edit") << 12 << 1008 << "QLineEdit" << "FF FF FF FF FF FF" << true;
        QTest::newRow("write hint typo") << 20 << -1 << "QLabel"
                                         << "(Fill in 16 hexadecimal bytes, with a space as a separatpr)" << true;
        QTest::newRow("Vesk") << 21 << 1011 << "QPushButton" << "Vesk" << false;
        QTest::newRow("Vesk 2") << 22 << 1012 << "QPushButton" << "Vesk 2" << false;
        QTest::newRow("No Reply") << 23 << 1014 << "QPushButton" << "No Reply" << false;
        QTest::newRow("value hint") << 44 << -1 << "QLabel"
                                    << "(Fill in 4 hexadecimal bytes, little endian, with a space as a separator)"
                                    << true;
        QTest::newRow("duration trailing space") << 55 << -1 << "QLabel" << "Duration (ms): " << true;
        QTest::newRow("Request") << 57 << 1032 << "QPushButton" << "Request" << true;
        QTest::newRow("off duration trailing space") << 61 << -1 << "QLabel" << "Off Duration (ms): " << true;
        QTest::newRow("Mifare Pro") << 65 << 1055 << "QGroupBox" << "Mifare Pro" << true;
        QTest::newRow("APDU label") << 68 << 1056 << "QLabel" << "Exchange APDU: " << true;
        QTest::newRow("Mifare I") << 71 << -1 << "QGroupBox" << "Mifare I" << true;
        QTest::newRow("Test") << 73 << 1041 << "QPushButton" << "Test" << false;
        QTest::newRow("EEPROM") << 74 << -1 << "QGroupBox" << "EEPROM" << true;
        QTest::newRow("Read Length") << 77 << -1 << "QLabel" << "Read Length:" << true;
        QTest::newRow("EEPROM Read") << 81 << 1046 << "QPushButton" << "Read" << true;
        QTest::newRow("Power Down") << 85 << 1050 << "QPushButton" << "Power Down" << true;
        QTest::newRow("On") << 87 << 1052 << "QRadioButton" << "On" << true;
        QTest::newRow("Off") << 88 << 1053 << "QRadioButton" << "Off" << true;
        QTest::newRow("LED value") << 89 << 1042 << "QLineEdit" << "1" << true;
    }

    void controls() {
        QFETCH(int, number);
        QFETCH(int, controlId);
        QFETCH(QString, className);
        QFETCH(QString, caption);
        QFETCH(bool, shown);
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
        QWidget* control = m_dlg->Controls().at(number - 1);
        QVERIFY(control->inherits(className.toLatin1()));
        QCOMPARE(control->accessibleDescription(), controlId == -1 ? QString() : QString::number(controlId));
        if (controlId != -1) QCOMPARE(Item(controlId), control);
        QString text;
        if (auto* label = qobject_cast<QLabel*>(control)) text = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(control)) text = button->text();
        if (auto* edit = qobject_cast<QLineEdit*>(control)) text = edit->text();
        if (auto* box = qobject_cast<QGroupBox*>(control)) text = box->title();
        QCOMPARE(text, caption);
        QCOMPARE(control->isVisible(), shown);
        QVERIFY(control->isEnabled());
    }

    void openedTexts_data() {
        QTest::addColumn<int>("controlId");
        QTest::addColumn<QString>("text");
        QTest::newRow("key") << id::kKeyEdit << "FF FF FF FF FF FF";
        QTest::newRow("write data") << id::kWriteDataEdit << "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F";
        QTest::newRow("new key") << id::kNewKeyEdit << "";
        QTest::newRow("value data") << id::kValueDataEdit << "";
        QTest::newRow("beep") << id::kBeepMsEdit << "1";
        QTest::newRow("count") << id::kBeepCountEdit << "3";
        QTest::newRow("on") << id::kBeepOnMsEdit << "500";
        QTest::newRow("off") << id::kBeepOffMsEdit << "500";
        QTest::newRow("apdu") << id::kApduEdit << "0084000004";
        QTest::newRow("address") << id::kEepromAddressEdit << "1";
        QTest::newRow("eeprom data") << id::kEepromDataEdit << "";
        QTest::newRow("length") << id::kEepromLengthEdit << "1";
        QTest::newRow("led") << id::kLedValueEdit << "1";
    }

    void openedTexts() {
        QFETCH(int, controlId);
        QFETCH(QString, text);
        QCOMPARE(Edit(controlId)->text(), text);
    }

    void openedLists_data() {
        QTest::addColumn<int>("controlId");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("sector") << id::kSectorList << Labels(0, 16);
        QTest::newRow("key type") << id::kKeyTypeList << QStringList{"0xAA", "0xBB"};
        QTest::newRow("read block") << id::kReadBlockList << Labels(0, 4);
        QTest::newRow("write block") << id::kWriteBlockList << Labels(0, 3);
        QTest::newRow("read value block") << id::kReadValueBlockList << Labels(0, 4);
        QTest::newRow("write value block") << id::kWriteValueBlockList << Labels(0, 3);
        QTest::newRow("increment block") << id::kIncBlockList << Labels(0, 3);
        QTest::newRow("decrement block") << id::kDecBlockList << Labels(0, 3);
        QTest::newRow("key sector") << id::kKeySectorList << Labels(0, 16);
        QTest::newRow("new key type") << id::kNewKeyTypeList << QStringList{"0xAA"};
    }

    void openedLists() {
        QFETCH(int, controlId);
        QFETCH(QStringList, items);
        QCOMPARE(Items(List(controlId)), items);
        QCOMPARE(List(controlId)->currentIndex(), 0);
    }

    void openedRadio() {
        QVERIFY(qobject_cast<QRadioButton*>(Item(id::kLedOnRadio))->isChecked());
        QVERIFY(!qobject_cast<QRadioButton*>(Item(id::kLedOffRadio))->isChecked());
        QCOMPARE(m_dlg->Form().GetRadioIndex(id::kLedOnRadio), 0);
    }

    // ---- The form as the console sees it ----

    void sortedListsKeepTextOrder_data() {
        QTest::addColumn<int>("controlId");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("position");
        QTest::newRow("sorted, before all") << id::kKeyTypeList << "0x10" << 0;
        QTest::newRow("sorted, between, any case") << id::kKeyTypeList << "0xab" << 1;
        QTest::newRow("sorted, equal goes after") << id::kKeyTypeList << "0xBB" << 2;
        QTest::newRow("sorted, after all") << id::kNewKeyTypeList << "0xFF" << 1;
        QTest::newRow("unsorted appends") << id::kReadBlockList << "0x00" << 4;
    }

    void sortedListsKeepTextOrder() {
        QFETCH(int, controlId);
        QFETCH(QString, item);
        QFETCH(int, position);
        m_dlg->Form().AddListItem(controlId, item.toStdString());
        QCOMPARE(List(controlId)->itemText(position), item);
    }

    void listIndexOutsideLeavesNoSelection_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected");
        QTest::newRow("inside") << 2 << 2;
        QTest::newRow("past the end") << 4 << -1;
        QTest::newRow("negative") << -1 << -1;
    }

    void listIndexOutsideLeavesNoSelection() {
        QFETCH(int, index);
        QFETCH(int, expected);
        m_dlg->Form().SetListIndex(id::kReadBlockList, index);
        QCOMPARE(m_dlg->Form().GetListIndex(id::kReadBlockList), expected);
    }

    void radioIndex_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("onChecked");
        QTest::addColumn<bool>("offChecked");
        QTest::addColumn<int>("pulled");
        QTest::newRow("On") << 0 << true << false << 0;
        QTest::newRow("Off") << 1 << false << true << 1;
        QTest::newRow("none") << -1 << false << false << -1;
        QTest::newRow("outside") << 2 << false << false << -1;
    }

    void radioIndex() {
        QFETCH(int, index);
        QFETCH(bool, onChecked);
        QFETCH(bool, offChecked);
        QFETCH(int, pulled);
        m_dlg->Form().SetRadioIndex(id::kLedOnRadio, 1);
        m_dlg->Form().SetRadioIndex(id::kLedOnRadio, index);
        QCOMPARE(qobject_cast<QRadioButton*>(Item(id::kLedOnRadio))->isChecked(), onChecked);
        QCOMPARE(qobject_cast<QRadioButton*>(Item(id::kLedOffRadio))->isChecked(), offChecked);
        QCOMPARE(m_dlg->Form().GetRadioIndex(id::kLedOnRadio), pulled);
        // Marking works again after a push that left no button marked.
        QTest::mouseClick(Item(id::kLedOnRadio), Qt::LeftButton);
        QCOMPARE(m_dlg->Form().GetRadioIndex(id::kLedOnRadio), 0);
    }

    // ---- Tab order ----

    void tabOrder() {
        ShowActive();
        QCOMPARE(QApplication::focusWidget(), Item(id::kOk));
        std::vector<QWidget*> expected;
        for (const ControlTemplate& row : MainFormTemplate()) {
            if (IsTabStop(row)) expected.push_back(m_dlg->Controls().at(row.number - 1));
        }
        QCOMPARE(expected.size(), size_t{48});
        QCOMPARE(expected[1], Item(id::kSelect));
        QCOMPARE(expected[2], Item(id::kLogin));
        QCOMPARE(expected.back(), Item(id::kLedValueEdit));
        // Round the whole form and back to OK.
        for (size_t i = 1; i <= expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected[i % expected.size()]);
        }
    }

    void tabSkipsButtonsSelectDisabled() {
        m_reader->sak = 0x00;
        ShowActive();
        Button(id::kSelect)->setFocus();
        QTest::keyClick(Button(id::kSelect), Qt::Key_Space);
        QCOMPARE(m_reports.size(), size_t{1});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Item(id::kRead));
    }

    // ---- Routing ----

    void routes_data() {
        QTest::addColumn<int>("controlId");
        QTest::addColumn<QString>("op");
        QTest::newRow("Request") << id::kRequest << "MifareRequest";
        QTest::newRow("Select") << id::kSelect << "CardSelect";
        QTest::newRow("Halt") << id::kHalt << "MifareHalt";
        QTest::newRow("Login") << id::kLogin << "MifareLogin";
        QTest::newRow("Change Key") << id::kChangeKey << "MifareChangeKey";
        QTest::newRow("Read") << id::kRead << "CardRead";
        QTest::newRow("Write") << id::kWrite << "CardWrite";
        QTest::newRow("Read Value") << id::kReadValue << "MifareReadValue";
        QTest::newRow("Write Value") << id::kWriteValue << "MifareWriteValue";
        QTest::newRow("Increment") << id::kIncrement << "MifareIncrement";
        QTest::newRow("Decrement") << id::kDecrement << "MifareDecrement";
        QTest::newRow("Get ATS") << id::kGetAts << "ProGetAts";
        QTest::newRow("Send") << id::kSend << "ProExchangeHex";
        QTest::newRow("De-Select") << id::kDeselect << "ProDeselect";
        QTest::newRow("Version") << id::kVersion << "GetFirmwareVersion";
        QTest::newRow("Power Up") << id::kPowerUp << "ReaderPowerUp";
        QTest::newRow("Power Down") << id::kPowerDown << "ReaderPowerDown";
        QTest::newRow("Beep") << id::kBeep << "ReaderBeep";
        QTest::newRow("Repeat Beep") << id::kRepeatBeep << "ReaderBeepRepeat";
        QTest::newRow("LED") << id::kLed << "ReaderSetLed";
        QTest::newRow("EEPROM Read") << id::kEepromRead << "EepromRead";
        QTest::newRow("EEPROM Write") << id::kEepromWrite << "EepromWrite";
        QTest::newRow("Vesk (hidden)") << id::kVesk << "MifareSelect";
        QTest::newRow("Vesk 2 (hidden)") << id::kVesk2 << "MifareSelect";
        QTest::newRow("Test (hidden)") << id::kTest << "ProExchange";
        QTest::newRow("No Reply (hidden)") << id::kNoReply << "";
    }

    void routes() {
        QFETCH(int, controlId);
        QFETCH(QString, op);
        Operate(controlId);
        if (op.isEmpty()) {
            QVERIFY(m_reader->calls.empty());
            QVERIFY(m_reports.empty());
        } else {
            QVERIFY(!m_reader->calls.empty());
            QCOMPARE(QString::fromStdString(m_reader->calls.front().op), op);
        }
    }

    // EEPROM text is one character per byte: every byte value read comes back
    // unchanged when the field is written.
    void eepromTextKeepsEveryByte() {
        m_reader->eepromData = {'A', 0xE9, 0x80, 0xFF};
        Edit(id::kEepromLengthEdit)->setText(QStringLiteral("4"));
        Operate(id::kEepromRead);
        QCOMPARE(Edit(id::kEepromDataEdit)->text(), QString::fromLatin1("A\xE9\x80\xFF", 4));
        Operate(id::kEepromWrite);
        const std::vector<uint8_t> written = {'A', 0xE9, 0x80, 0xFF};
        QCOMPARE(m_reader->Last("EepromWrite").bytes, written);
        QCOMPARE(m_reader->Last("EepromWrite").args.at(1), int64_t{4});
    }

    void sectorListRoutesToSectorChange() {
        List(id::kReadBlockList)->setCurrentIndex(2);
        Operate(id::kSectorList);
        QCOMPARE(List(id::kSectorList)->currentIndex(), 1);
        QCOMPARE(Items(List(id::kReadBlockList)), Labels(4, 4));
        QCOMPARE(Items(List(id::kDecBlockList)), Labels(4, 3));
        QCOMPARE(List(id::kReadBlockList)->currentIndex(), 0);
        QVERIFY(m_reader->calls.empty());
    }

    void unroutedControlsTriggerNothing_data() {
        QTest::addColumn<int>("controlId");
        for (int list : {id::kKeyTypeList, id::kReadBlockList, id::kWriteBlockList, id::kReadValueBlockList,
                         id::kWriteValueBlockList, id::kIncBlockList, id::kDecBlockList, id::kKeySectorList,
                         id::kNewKeyTypeList}) {
            QTest::addRow("list %d", list) << list;
        }
        QTest::newRow("radio Off") << id::kLedOffRadio;
        QTest::newRow("radio On") << id::kLedOnRadio;
    }

    void unroutedControlsTriggerNothing() {
        QFETCH(int, controlId);
        const auto before = ListSnapshot(*m_dlg);
        if (QComboBox* list = List(controlId)) {
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(list->currentIndex(), list->count() > 1 ? 1 : 0);
        } else {
            QTest::mouseClick(Item(controlId), Qt::LeftButton);
            QCOMPARE(m_dlg->Form().GetRadioIndex(id::kLedOnRadio), controlId - id::kLedOnRadio);
        }
        QVERIFY(m_reader->calls.empty());
        QVERIFY(m_reports.empty());
        QCOMPARE(ListSnapshot(*m_dlg), before);
    }

    // ---- Select switches the card mode ----

    void selectUltralightThenClassic() {
        const std::vector<int> classicOnly = {id::kLogin,     id::kReadValue, id::kWriteValue,
                                              id::kIncrement, id::kDecrement, id::kChangeKey};
        bool enabledWhileReporting = false;
        m_dlg->Form().SetReportSink([&](const std::string& text, console::ReportIcon) {
            m_reports.push_back(text);
            enabledWhileReporting = Item(id::kLogin)->isEnabled();
        });
        m_reader->sak = 0x00;
        m_reader->uid = {0x04, 0x2F, 0x6A, 0x81, 0xC5, 0x3D, 0x90};
        Operate(id::kSelect);
        QCOMPARE(m_reports, (std::vector<std::string>{"Serial number: 0x04 0x2F 0x6A 0x81 0xC5 0x3D 0x90 \nSAK: 00"}));
        QVERIFY(enabledWhileReporting);  // the form changes once the report is closed
        for (int button : classicOnly) QVERIFY2(!Item(button)->isEnabled(), qPrintable(QString::number(button)));
        QCOMPARE(Items(List(id::kReadBlockList)), Labels(0, 16));
        QCOMPARE(Items(List(id::kWriteBlockList)), Labels(4, 12));
        QCOMPARE(Items(List(id::kReadValueBlockList)), Labels(0, 4));
        QCOMPARE(Edit(id::kWriteDataEdit)->text(), QStringLiteral("00 01 02 03"));

        m_reader->sak = 0x08;
        List(id::kSectorList)->setCurrentIndex(3);
        Operate(id::kSelect);
        for (int button : classicOnly) QVERIFY2(Item(button)->isEnabled(), qPrintable(QString::number(button)));
        QCOMPARE(Items(List(id::kReadBlockList)), Labels(12, 4));
        QCOMPARE(Items(List(id::kWriteBlockList)), Labels(12, 3));
        QCOMPARE(Edit(id::kWriteDataEdit)->text(), QStringLiteral("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"));
    }

    // ---- Closing ----

    void enterWithInvalidFieldStaysOpen_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("letters in Beep duration") << id::kBeepMsEdit << "abc" << "Enter an integer.";
        QTest::newRow("empty LED value") << id::kLedValueEdit << "" << "Enter an integer.";
        QTest::newRow("length 256") << id::kEepromLengthEdit << "256" << "Enter an integer between 0 and 255.";
        QTest::newRow("length -1") << id::kEepromLengthEdit << "-1" << "Enter an integer between 0 and 255.";
    }

    void enterWithInvalidFieldStaysOpen() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, prompt);
        ShowActive();
        Edit(field)->setText(text);
        Edit(id::kKeyEdit)->setFocus();
        QTest::keyClick(Edit(id::kKeyEdit), Qt::Key_Return);
        QCOMPARE(m_reports, (std::vector<std::string>{prompt.toStdString()}));
        QVERIFY(m_dlg->isVisible());
        QCOMPARE(QApplication::focusWidget(), Item(field));
        QCOMPARE(Edit(field)->selectedText(), text);

        // Escape closes at once, invalid field and all.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!m_dlg->isVisible());
        QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
        QCOMPARE(m_reports.size(), size_t{1});
    }

    void enterWithValidFieldsCloses_data() {
        QTest::addColumn<int>("from");
        QTest::newRow("in an edit") << id::kBeepMsEdit;
        QTest::newRow("in a list") << id::kWriteBlockList;
        QTest::newRow("on OK") << id::kOk;
    }

    void enterWithValidFieldsCloses() {
        QFETCH(int, from);
        ShowActive();
        Edit(id::kBeepMsEdit)->setText(QStringLiteral("70"));
        Item(from)->setFocus();
        QTest::keyClick(Item(from), Qt::Key_Return);
        QVERIFY(m_reports.empty());
        QVERIFY(!m_dlg->isVisible());
        QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
        QCOMPARE(m_dlg->Console().Record().m_nBeepMs, 70);  // the closing pull read the form
        QVERIFY(m_reader->calls.empty());
    }

    void closeBoxClosesAtOnce() {
        ShowActive();
        Edit(id::kBeepMsEdit)->setText(QStringLiteral("abc"));
        QVERIFY(m_dlg->close());
        QVERIFY(!m_dlg->isVisible());
        QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
        QVERIFY(m_reports.empty());
    }

    // ---- Window menu and About box ----

    void windowMenuCommands_data() {
        QTest::addColumn<uint>("command");
        QTest::addColumn<bool>("opensAbout");
        QTest::addColumn<bool>("closes");
        QTest::newRow("About, 16") << 16u << true << false;
        QTest::newRow("17") << 17u << true << false;
        QTest::newRow("31") << 31u << true << false;
        QTest::newRow("16 with high bits") << 0x30010u << true << false;
        QTest::newRow("15") << 15u << false << false;
        QTest::newRow("32") << 32u << false << false;
        QTest::newRow("Close") << 0xF060u << false << true;
        QTest::newRow("Close, low bits") << 0xF06Fu << false << true;
    }

    void windowMenuCommands() {
        QFETCH(uint, command);
        QFETCH(bool, opensAbout);
        QFETCH(bool, closes);
        ShowActive();
        bool blockedOwner = false;
        ModalWatch<CAboutDlg> about([&](CAboutDlg* box) {
            QCOMPARE(box->windowTitle(), QStringLiteral("About Telvorin"));
            QCOMPARE(box->parentWidget(), m_dlg.get());
            blockedOwner = box->isModal() && QApplication::activeModalWidget() == box;
            const auto labels = box->findChildren<QLabel*>();
            QStringList texts;
            bool hasIcon = false;
            for (QLabel* label : labels) {
                texts << label->text();
                hasIcon = hasIcon || !label->pixmap().isNull();
            }
            QVERIFY(texts.contains(QStringLiteral("Telvorin Version " TELVORIN_VERSION)));
            QVERIFY(hasIcon);
            QPushButton* ok = box->findChild<QPushButton*>();
            QCOMPARE(ok->text(), QStringLiteral("OK"));
            ok->click();
        });
        m_dlg->OnSysCommand(command);
        QCOMPARE(about.Seen() == 1, opensAbout);
        QCOMPARE(blockedOwner, opensAbout);
        QCOMPARE(m_dlg->isVisible(), !closes);
    }

    void contextMenuOffersAbout_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("right click") << "right click";
        QTest::newRow("Menu key") << "Menu key";
        QTest::newRow("Shift+F10") << "Shift+F10";
    }

    void contextMenuOffersAbout() {
        QFETCH(QString, how);
        ShowActive();
        QStringList menuTexts;
        ModalWatch<CAboutDlg> about([](CAboutDlg* box) { box->reject(); });
        ModalWatch<QMenu> menu(
            [&](QMenu* popup) {
                const auto actions = popup->actions();
                for (QAction* action : actions) menuTexts << (action->isSeparator() ? QStringLiteral("-") : action->text());
                popup->setActiveAction(actions.last());
                QTest::keyClick(popup, Qt::Key_Return);
            },
            /*popup=*/true);
        // A right click on the form's background, between the Halt button
        // and the Mifare I group.
        const QPoint background = Item(id::kHalt)->geometry().bottomLeft() + QPoint(0, 4);
        QCOMPARE(m_dlg->childAt(background), nullptr);
        Button(id::kSelect)->setFocus();
        if (how == QLatin1String("right click")) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, background, m_dlg->mapToGlobal(background));
            QApplication::sendEvent(m_dlg.get(), &event);
        } else if (how == QLatin1String("Menu key")) {
            // The platform turns the Menu key into a context menu event for
            // the focused control, which passes it on to the window.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), Button(id::kSelect)->mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(Button(id::kSelect), &event);
        } else {
            QTest::keyClick(Button(id::kSelect), Qt::Key_F10, Qt::ShiftModifier);
        }
        QCOMPARE(menu.Seen(), 1);
        // The form's rule: the menu ends with a separator followed by the
        // About entry; whatever is added goes before that separator.
        QVERIFY(menuTexts.size() >= 2);
        QCOMPARE(menuTexts.sliced(menuTexts.size() - 2),
                 (QStringList{QStringLiteral("-"), QStringLiteral("&About Telvorin...")}));
        QCOMPARE(menuTexts, (QStringList{QStringLiteral("&Close\tAlt+F4"), QStringLiteral("-"),
                                         QStringLiteral("&Session log..."), QStringLiteral("-"),
                                         QStringLiteral("&About Telvorin...")}));
        QCOMPARE(about.Seen(), 1);
        QVERIFY(m_dlg->isVisible());
    }

    // ---- Reports in real message boxes ----

    void reportBoxes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("noIcon");
        QTest::addColumn<QString>("text");
        // Behind "Show Details...": the status's name and meaning.
        QTest::addColumn<QString>("detail");
        QTest::newRow("Halt success") << 0 << false << "Halt success" << "";
        QTest::newRow("Halt fails") << 5 << false << "Status: 05"
                                    << "BRISKOLT_ACCESS_DENIED (0x05): the access conditions forbid the operation.";
        QTest::newRow("no card") << 1 << false << "Status: 01"
                                 << "BRISKOLT_NO_CARD (0x01): no card answered in the field.";
        QTest::newRow("pcscd not running") << 0x13 << false << "Status: 13"
                                           << "BRISKOLT_PCSC_NO_SERVICE (0x13): the PC/SC service (pcscd) is not running.";
        QTest::newRow("a code in no list")
            << 0x7F << false << "Status: 7F"
            << "Status 0x7F is not a status code of any reader library this console knows: the library in use "
               "returned a code of its own.";
        QTest::newRow("box without icon") << 0 << true << "Time taken: 12" << "";
    }

    void reportBoxes() {
        QFETCH(int, status);
        QFETCH(bool, noIcon);
        QFETCH(QString, text);
        QFETCH(QString, detail);
        m_dlg->Form().SetReportSink(nullptr);
        ShowActive();
        QMessageBox::Icon icon = QMessageBox::Information;
        QString shownText;
        QString shownDetail;
        bool detailsButton = false;
        QString title;
        QMessageBox::StandardButtons buttons;
        QWidget* owner = nullptr;
        ModalWatch<QMessageBox> watch([&](QMessageBox* box) {
            icon = box->icon();
            shownText = box->text();
            shownDetail = box->detailedText();
            // The button that shows the detail, as the operator sees it.
            for (QAbstractButton* button : box->buttons()) {
                detailsButton = detailsButton || box->buttonRole(button) == QMessageBox::ActionRole;
            }
            title = box->windowTitle();
            buttons = box->standardButtons();
            owner = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        });
        if (noIcon) {
            m_dlg->Form().Report(text.toStdString(), console::ReportIcon::None);
        } else {
            m_reader->statuses["MifareHalt"] = {status};
            Operate(id::kHalt);
        }
        QCOMPARE(watch.Seen(), 1);
        QCOMPARE(icon, noIcon ? QMessageBox::NoIcon : QMessageBox::Warning);
        QCOMPARE(shownText, text);
        QCOMPARE(shownDetail, detail);
        QCOMPARE(detailsButton, !detail.isEmpty());
        // The application's title: this executable's name.
        QCOMPARE(title, QStringLiteral("telvorin_gui_tests"));
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(owner, m_dlg.get());
        QVERIFY(m_dlg->isVisible());
    }

    // ---- Icon ----

    void icon() {
        const QList<QSize> sizes = m_dlg->windowIcon().availableSizes();
        for (int extent : {16, 32, 48}) QVERIFY(sizes.contains(QSize(extent, extent)));
        QCOMPARE(m_dlg->OnQueryDragIcon().cacheKey(), m_dlg->windowIcon().cacheKey());
    }

    void minimizedIconOrigin_data() {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QPoint>("origin");
        QTest::newRow("100 x 51") << QSize(100, 51) << QPoint(34, 10);
        QTest::newRow("0 x 0") << QSize(0, 0) << QPoint(-15, -15);
        QTest::newRow("odd both ways") << QSize(33, 31) << QPoint(1, 0);
    }

    void minimizedIconOrigin() {
        QFETCH(QSize, client);
        QFETCH(QPoint, origin);
        QCOMPARE(MinimizedIconOrigin(client, QSize(32, 32)), origin);
    }

    // ---- Accessibility ----

    void accessibleNames_data() {
        QTest::addColumn<int>("controlId");
        QTest::addColumn<QString>("name");
        QTest::newRow("Login key") << id::kKeyEdit << "Login key";
        QTest::newRow("Write data") << id::kWriteDataEdit << "Write data";
        QTest::newRow("LED value") << id::kLedValueEdit << "LED value";
        QTest::newRow("EEPROM read length") << id::kEepromLengthEdit << "EEPROM read length";
        QTest::newRow("button by caption") << id::kRepeatBeep << "Repeat Beep";
        QTest::newRow("hidden button by caption") << id::kVesk2 << "Vesk 2";
        QTest::newRow("radio by caption") << id::kLedOffRadio << "Off";
    }

    void accessibleNames() {
        QFETCH(int, controlId);
        QFETCH(QString, name);
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(Item(controlId));
        QVERIFY(control != nullptr);
        QCOMPARE(control->text(QAccessible::Name), name);
        QCOMPARE(control->text(QAccessible::Description), QString::number(controlId));
    }

    // A list is known by its row and the entry it shows, without being
    // opened; its value is the entry, its label the one before it in the row.
    void listsShowTheirEntry_data() {
        QTest::addColumn<int>("controlId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("entry");
        QTest::newRow("Login sector") << id::kSectorList << "Login sector" << "Sector:" << "0x00";
        QTest::newRow("Login type") << id::kKeyTypeList << "Login type" << "Type:" << "0xAA";
        QTest::newRow("Read block") << id::kReadBlockList << "Read block" << "Block:" << "0x00";
        QTest::newRow("Write block") << id::kWriteBlockList << "Write block" << "Block:" << "0x00";
        QTest::newRow("Change Key sector") << id::kKeySectorList << "Change Key sector" << "Sector:" << "0x00";
        QTest::newRow("Change Key type") << id::kNewKeyTypeList << "Change Key type" << "Type:" << "0xAA";
        QTest::newRow("Read Value block") << id::kReadValueBlockList << "Read Value block" << "Block:" << "0x00";
        QTest::newRow("Write Value block") << id::kWriteValueBlockList << "Write Value block" << "Block:" << "0x00";
        QTest::newRow("Increment block") << id::kIncBlockList << "Increment block" << "Block:" << "0x00";
        QTest::newRow("Decrement block") << id::kDecBlockList << "Decrement block" << "Block:" << "0x00";
    }

    void listsShowTheirEntry() {
        QFETCH(int, controlId);
        QFETCH(QString, name);
        QFETCH(QString, label);
        QFETCH(QString, entry);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(Item(controlId));
        QVERIFY(list != nullptr);
        QCOMPARE(list->role(), QAccessible::ComboBox);
        QCOMPARE(list->text(QAccessible::Name), name + QStringLiteral(": ") + entry);
        QCOMPARE(list->text(QAccessible::Value), entry);
        QCOMPARE(list->text(QAccessible::Description), QString::number(controlId));
        QStringList labels;
        for (const auto& [other, relation] : list->relations(QAccessible::Label)) {
            labels << other->text(QAccessible::Name);
        }
        QCOMPARE(labels, QStringList{label});

        // Another entry: the name and value follow, and assistive technology
        // is told of both. (The Change Key row's type list has one entry.)
        if (List(controlId)->count() < 2) m_dlg->Form().AddListItem(controlId, "0xBB");
        std::vector<std::pair<QObject*, QAccessible::Event>> events;
        static std::vector<std::pair<QObject*, QAccessible::Event>>* sink = nullptr;
        sink = &events;
        // As when a screen reader is listening: Qt sends events only then.
        QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform != nullptr);
        platform->setActive(true);
        const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(
            [](QAccessibleEvent* event) { sink->emplace_back(event->object(), event->type()); });
        List(controlId)->setCurrentIndex(1);
        QAccessible::installUpdateHandler(previous);
        platform->setActive(false);
        const QString second = List(controlId)->itemText(1);
        QVERIFY(!second.isEmpty());
        QCOMPARE(list->text(QAccessible::Name), name + QStringLiteral(": ") + second);
        QCOMPARE(list->text(QAccessible::Value), second);
        QObject* const widget = Item(controlId);
        for (const QAccessible::Event expected : {QAccessible::NameChanged, QAccessible::ValueChanged}) {
            QVERIFY2(std::find(events.begin(), events.end(), std::pair{widget, expected}) != events.end(),
                     qPrintable(QString::number(expected, 16)));
        }

        // No entry at all: the row's name alone.
        List(controlId)->setCurrentIndex(-1);
        QCOMPARE(list->text(QAccessible::Name), name);
        QCOMPARE(list->text(QAccessible::Value), QString());
    }

    void everyInputHasItsOwnName() {
        std::set<QString> names;
        int inputs = 0;
        for (const ControlTemplate& row : MainFormTemplate()) {
            if (row.kind != ControlKind::Edit && row.kind != ControlKind::List && row.kind != ControlKind::SortedList) {
                continue;
            }
            ++inputs;
            const QString name = QAccessible::queryAccessibleInterface(Item(row.id))->text(QAccessible::Name);
            QVERIFY2(!name.isEmpty(), qPrintable(QString::number(row.id)));
            QVERIFY2(names.insert(name).second, qPrintable(name));
        }
        QCOMPARE(inputs, 25);
    }

    // ---- Layout in the real font ----

    void layoutShowsEveryCaptionWhole() {
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
        const QStringList problems = LayoutProblems(m_dlg.get(), m_dlg->Controls());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void aboutLayoutShowsEveryCaptionWhole() {
        CAboutDlg about(m_dlg.get());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        std::vector<QWidget*> controls;
        for (QWidget* child : about.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) controls.push_back(child);
        QCOMPARE(controls.size(), size_t{4});
        const QStringList problems = LayoutProblems(&about, controls);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void dialogUnits_data() {
        QTest::addColumn<double>("charWidth");
        QTest::addColumn<int>("charHeight");
        QTest::addColumn<QRect>("dlu");
        QTest::addColumn<QRect>("pixels");
        // The classic 8-point dialog font: 6 x 13 pixels.
        QTest::newRow("window, 6 x 13") << 6.0 << 13 << QRect(0, 0, 418, 426) << QRect(0, 0, 627, 692);
        QTest::newRow("Version, 6 x 13") << 6.0 << 13 << QRect(8, 6, 50, 14) << QRect(12, 10, 75, 23);
        QTest::newRow("fractional width") << 7.4 << 14 << QRect(68, 93, 24, 8) << QRect(126, 163, 44, 14);
    }

    void dialogUnits() {
        QFETCH(double, charWidth);
        QFETCH(int, charHeight);
        QFETCH(QRect, dlu);
        QFETCH(QRect, pixels);
        const DialogUnits units(charWidth, charHeight);
        QCOMPARE(units.Rect(dlu.x(), dlu.y(), dlu.width(), dlu.height()), pixels);
    }

    void neighboursTouchWithoutGap() {
        // Controls that touch in dialog units touch in pixels, whatever the
        // rounding: the EEPROM data edit ends where its hint begins.
        const DialogUnits units(7.37, 14);
        const QRect edit = units.Rect(129, 370, 78, 14);
        const QRect hint = units.Rect(109, 384, 95, 8);
        QCOMPARE(edit.bottom() + 1, hint.top());
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
