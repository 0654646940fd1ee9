// SPDX-License-Identifier: Apache-2.0
// The opened form: its controls and texts, the form as the console sees it
// (sorted lists, list and radio indexes), and the tab order.
#include "tests/gui/main_window_fixture.h"

using namespace main_window_test;

class MainWindowFormTest : public MainWindowFixture {
    Q_OBJECT

private slots:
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
};

QTEST_MAIN(MainWindowFormTest)
#include "main_window_form_test.moc"
