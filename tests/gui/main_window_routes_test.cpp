// SPDX-License-Identifier: Apache-2.0
// Routing: which console handler each button and list reaches, what
// nothing reaches, and Select switching the form between card modes.
#include "tests/gui/main_window_fixture.h"

using namespace main_window_test;

class MainWindowRoutesTest : public MainWindowFixture {
    Q_OBJECT

private slots:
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
};

QTEST_MAIN(MainWindowRoutesTest)
#include "main_window_routes_test.moc"
