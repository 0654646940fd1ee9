// SPDX-License-Identifier: Apache-2.0
// The finished console end to end: the real window over the simulated reader
// library, operated through its own buttons (the hidden ones included), edits
// and lists, its reports read through the report sink or, where the box itself
// matters, from the real message box.
//
// Each test function runs in its own process (CMakeLists.txt), so it starts
// with a factory-fresh card and reader. The rows of a table share that
// process: every row sets up the card state it needs itself, and the field is
// switched back on before each row.
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "console/control_ids.h"
#include "reader/library_reader.h"
#include "tests/gui/modal_watch.h"
#include "reader/reader_status.h"
#include "app/telvorin_dlg.h"

namespace id = console::ids;
using console::ReportIcon;

namespace {

// One thing the operator does on the form.
struct Step {
    enum class Kind { Click, Type, Pick };
    Kind kind = Kind::Click;
    int control = 0;
    QString text;  // Type: the edit's new text; Pick: the label of the list item
};
using Steps = std::vector<Step>;

Step Click(int control) { return {Step::Kind::Click, control, {}}; }
Step Type(int control, const QString& text) { return {Step::Kind::Type, control, text}; }
Step Pick(int control, const QString& label) { return {Step::Kind::Pick, control, label}; }

Steps operator+(Steps first, const Steps& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// A report text as a pattern that matches it and nothing else.
QString Exactly(const QString& text) { return QRegularExpression::anchoredPattern(QRegularExpression::escape(text)); }

QString FailureText(BriskoltStatus status) { return QString::asprintf("Status: %02X", static_cast<unsigned>(status)); }

// "%02X " per byte, as the console shows bytes.
QString Hex(const std::vector<uint8_t>& bytes) {
    QString text;
    for (uint8_t b : bytes) text += QString::asprintf("%02X ", b);
    return text;
}

const QString kSixteenZeros = Hex(std::vector<uint8_t>(16, 0));

// The dump of the timed reads on a fresh card: the data blocks of sectors 3
// to 6, all zero, without the trailing space of the last line.
QString FreshDiagnosticDump() {
    QStringList lines;
    for (int block : {12, 13, 14, 16, 17, 18, 20, 21, 22, 24, 25, 26}) {
        lines << QStringLiteral("Block %1: ").arg(block) + kSixteenZeros;
    }
    return lines.join(QLatin1Char('\n')).trimmed();
}

struct ShownBox {
    QString text;
    QMessageBox::Icon icon;
};

// Runs action and closes, with OK, every message box it shows; returns them
// in the order shown. The next box is watched for before the current one is
// closed, so any number of boxes is handled and none is left open.
std::vector<ShownBox> CloseEveryBox(const std::function<void()>& action) {
    std::vector<ShownBox> shown;
    std::vector<std::unique_ptr<ModalWatch<QMessageBox>>> watches;
    std::function<void()> watchNext = [&] {
        watches.push_back(std::make_unique<ModalWatch<QMessageBox>>([&](QMessageBox* box) {
            shown.push_back({box->text(), box->icon()});
            watchNext();
            box->button(QMessageBox::Ok)->click();
        }));
    };
    watchNext();
    action();
    return shown;
}

}  // namespace

Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(console::ReportIcon)

class EndToEndTest : public QObject {
    Q_OBJECT

private:
    reader::LibraryReader m_reader;
    std::unique_ptr<CTelvorinDlg> m_dlg;
    QStringList m_reports;
    std::vector<ReportIcon> m_icons;
    // Made in initTestCase, not with the object: ctest lists the functions
    // (-functions), which exits without destroying it, at every run.
    std::optional<QTemporaryDir> m_workDir;

    void CaptureReports() {
        m_dlg->Form().SetReportSink([this](const std::string& text, ReportIcon icon) {
            m_reports << QString::fromStdString(text);
            m_icons.push_back(icon);
        });
    }

    void ClearReports() {
        m_reports.clear();
        m_icons.clear();
    }

    QString ReportLog() const { return QStringLiteral("reports so far:\n") + m_reports.join(QStringLiteral("\n--\n")); }

    // Buttons are clicked, hidden or not, but never when disabled; edits are
    // typed over; list items are reached with the keyboard, so that a list
    // with a handler runs it as it does for the operator.
    void Do(const Step& step) {
        QWidget* control = m_dlg->GetDlgItem(step.control);
        QVERIFY2(control != nullptr, qPrintable(QString::number(step.control)));
        switch (step.kind) {
        case Step::Kind::Click: {
            auto* button = qobject_cast<QAbstractButton*>(control);
            QVERIFY(button != nullptr);
            QVERIFY2(button->isEnabled(), qPrintable(button->text()));
            button->click();
            break;
        }
        case Step::Kind::Type: {
            auto* edit = qobject_cast<QLineEdit*>(control);
            QVERIFY(edit != nullptr);
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, step.text);
            QCOMPARE(edit->text(), step.text);
            break;
        }
        case Step::Kind::Pick: {
            auto* list = qobject_cast<QComboBox*>(control);
            QVERIFY(list != nullptr);
            const int index = list->findText(step.text);
            QVERIFY2(index >= 0, qPrintable(step.text));
            QTest::keyClick(list, Qt::Key_Home);
            for (int i = 0; i < index; ++i) QTest::keyClick(list, Qt::Key_Down);
            QCOMPARE(list->currentIndex(), index);
            break;
        }
        }
    }

    void DoAll(const Steps& steps) {
        for (const Step& step : steps) {
            Do(step);
            if (QTest::currentTestFailed()) return;
        }
    }

    // The set-up, then one click whose single report must match expected.
    void ExpectReport(const Steps& setup, int button, const QString& expected) {
        DoAll(setup);
        if (QTest::currentTestFailed()) return;
        const qsizetype before = m_reports.size();
        Do(Click(button));
        QVERIFY2(m_reports.size() == before + 1, qPrintable(ReportLog()));
        QVERIFY2(QRegularExpression(expected).match(m_reports.back()).hasMatch(), qPrintable(ReportLog()));
    }

    // Shared set-ups of the tables.
    static Steps LoggedInToSector1() {
        return {Click(id::kSelect), Pick(id::kSectorList, QStringLiteral("0x01")), Click(id::kLogin)};
    }
    static Steps ValueOneInBlock5() {
        return LoggedInToSector1() + Steps{Pick(id::kWriteValueBlockList, QStringLiteral("0x05")),
                                           Type(id::kValueDataEdit, QStringLiteral("01 00 00 00")),
                                           Click(id::kWriteValue),
                                           Pick(id::kReadValueBlockList, QStringLiteral("0x05"))};
    }

private slots:
    void initTestCase() {
        m_workDir.emplace();
        QVERIFY(m_workDir->isValid());
    }

    void init() {
        // The soak test writes its log into a folder of the test's own.
        m_dlg = std::make_unique<CTelvorinDlg>(m_reader, console::SteadyTickCount, m_workDir->path().toStdString());
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
        CaptureReports();
        ClearReports();
        // A previous row may have switched the field off.
        Do(Click(id::kPowerUp));
        QCOMPARE(m_reports, QStringList{QStringLiteral("Power up the Mifare Reader successfully.")});
    }

    void cleanup() { m_dlg.reset(); }

    // ---- Card commands on the default card (its Classic 1K memory) ----

    void classicCard_data() {
        QTest::addColumn<Steps>("setup");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("expected");
        const QString loginSuccess = Exactly(QStringLiteral("Login success"));

        QTest::newRow("login with the prefilled key")
            << Steps{Click(id::kSelect), Pick(id::kSectorList, QStringLiteral("0x01"))} << id::kLogin << loginSuccess;
        QTest::newRow("fresh block 4 reads as zeros")
            << LoggedInToSector1() << id::kRead << Exactly(QStringLiteral("Read Data: ") + kSixteenZeros);
        QTest::newRow("write then read block 6")
            << LoggedInToSector1() + Steps{Pick(id::kWriteBlockList, QStringLiteral("0x06")),
                                           Type(id::kWriteDataEdit,
                                                QStringLiteral("DE AD BE EF 00 11 22 33 44 55 66 77 88 99 AA FF")),
                                           Click(id::kWrite), Pick(id::kReadBlockList, QStringLiteral("0x06"))}
            << id::kRead << Exactly(QStringLiteral("Read Data: DE AD BE EF 00 11 22 33 44 55 66 77 88 99 AA FF "));
        QTest::newRow("block 0 is read-only")
            << Steps{Click(id::kSelect), Click(id::kLogin)} << id::kWrite << Exactly(FailureText(BRISKOLT_READ_ONLY));

        QTest::newRow("write value then read value")
            << ValueOneInBlock5() << id::kReadValue << Exactly(QStringLiteral("Read Value: 01 00 00 00 "));
        // Value, inverted value, value, then the block number and its inverse twice.
        QTest::newRow("a value block as a plain block")
            << ValueOneInBlock5() + Steps{Pick(id::kReadBlockList, QStringLiteral("0x05"))} << id::kRead
            << Exactly(QStringLiteral("Read Data: 01 00 00 00 FE FF FF FF 01 00 00 00 05 FA 05 FA "));
        QTest::newRow("increment carries into the second byte")
            << ValueOneInBlock5() + Steps{Pick(id::kIncBlockList, QStringLiteral("0x05")),
                                          Type(id::kIncDataEdit, QStringLiteral("FF")), Click(id::kIncrement)}
            << id::kReadValue << Exactly(QStringLiteral("Read Value: 00 01 00 00 "));
        QTest::newRow("decrement below zero")
            << ValueOneInBlock5() + Steps{Pick(id::kDecBlockList, QStringLiteral("0x05")),
                                          Type(id::kDecDataEdit, QStringLiteral("02")), Click(id::kDecrement)}
            << id::kReadValue << Exactly(QStringLiteral("Read Value: FF FF FF FF "));
        QTest::newRow("read value of a plain block")
            << LoggedInToSector1() << id::kReadValue << Exactly(FailureText(BRISKOLT_NOT_VALUE_BLOCK));

        const QString otherKey = QStringLiteral("A0 A1 A2 A3 A4 A5");
        const QString factoryKey = QStringLiteral("FF FF FF FF FF FF");
        QTest::newRow("a wrong key is refused")
            << Steps{Click(id::kSelect), Type(id::kKeyEdit, otherKey)} << id::kLogin
            << Exactly(FailureText(BRISKOLT_AUTH_FAILED));
        QTest::newRow("a refused key leaves the card unselected")
            << Steps{Click(id::kSelect), Type(id::kKeyEdit, otherKey), Click(id::kLogin),
                     Type(id::kKeyEdit, factoryKey)}
            << id::kLogin << Exactly(FailureText(BRISKOLT_WRONG_STATE));
        QTest::newRow("a select after a refused key")
            << Steps{Click(id::kSelect), Type(id::kKeyEdit, otherKey), Click(id::kLogin),
                     Type(id::kKeyEdit, factoryKey), Click(id::kSelect)}
            << id::kLogin << loginSuccess;
        QTest::newRow("read outside the logged-in sector")
            << LoggedInToSector1() + Steps{Pick(id::kSectorList, QStringLiteral("0x02"))} << id::kRead
            << Exactly(FailureText(BRISKOLT_NOT_AUTHENTICATED));

        // Sector 2 gets a new key A; sector 4 loses the factory key.
        QTest::newRow("a changed key opens its sector")
            << Steps{Click(id::kSelect),
                     Pick(id::kSectorList, QStringLiteral("0x02")),
                     Click(id::kLogin),
                     Pick(id::kKeySectorList, QStringLiteral("0x02")),
                     Type(id::kNewKeyEdit, otherKey),
                     Click(id::kChangeKey),
                     Click(id::kSelect),
                     Type(id::kKeyEdit, otherKey)}
            << id::kLogin << loginSuccess;
        QTest::newRow("a changed key replaces the old one")
            << Steps{Click(id::kSelect),
                     Pick(id::kSectorList, QStringLiteral("0x04")),
                     Click(id::kLogin),
                     Pick(id::kKeySectorList, QStringLiteral("0x04")),
                     Type(id::kNewKeyEdit, otherKey),
                     Click(id::kChangeKey),
                     Click(id::kSelect)}
            << id::kLogin << Exactly(FailureText(BRISKOLT_AUTH_FAILED));
    }

    void classicCard() {
        QFETCH(Steps, setup);
        QFETCH(int, button);
        QFETCH(QString, expected);
        ExpectReport(setup, button, expected);
    }

    // ---- An Ultralight card (BRISKOLT_SIM_CARD=ultralight) ----

    void ultralightCard_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("expected");
        // Pages 0 to 3 of a fresh card: UID0-2 and BCC0, UID3-6, BCC1 and
        // the internal byte with clear lock bytes, a clear OTP page.
        const std::vector<uint8_t> uid = {0x04, 0x2F, 0x6A, 0x81, 0xC5, 0x3D, 0x90};
        const auto bcc0 = static_cast<uint8_t>(0x88 ^ uid[0] ^ uid[1] ^ uid[2]);
        const auto bcc1 = static_cast<uint8_t>(uid[3] ^ uid[4] ^ uid[5] ^ uid[6]);
        const QString firstPages = Hex({uid[0], uid[1], uid[2], bcc0, uid[3], uid[4], uid[5], uid[6], bcc1, 0x48, 0,
                                        0, 0, 0, 0, 0});
        QTest::newRow("page 0: the serial number and its check bytes")
            << QStringLiteral("0x00") << Exactly(QStringLiteral("Read Data: ") + firstPages);
        QTest::newRow("page 14 wraps around to page 0")
            << QStringLiteral("0x0E") << Exactly(QStringLiteral("Read Data: ") + Hex(std::vector<uint8_t>(8, 0)) +
                                                 firstPages.left(8 * 3));
    }

    void ultralightCard() {
        QFETCH(QString, page);
        QFETCH(QString, expected);
        ExpectReport({}, id::kSelect,
                     Exactly(QStringLiteral("Serial number: 0x04 0x2F 0x6A 0x81 0xC5 0x3D 0x90 \nSAK: 00")));
        for (int button : id::kClassicOnlyButtons) {
            QVERIFY2(!m_dlg->GetDlgItem(button)->isEnabled(), qPrintable(QString::number(button)));
        }
        ExpectReport({Pick(id::kReadBlockList, page)}, id::kRead, expected);
    }

    // ---- Every button's success text on the default card ----

    void successTexts_data() {
        QTest::addColumn<Steps>("setup");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("expected");
        const Steps selected = {Click(id::kSelect)};

        QTest::newRow("Select") << Steps{} << id::kSelect
                                << Exactly(QStringLiteral("Serial number: 0x5C 0x73 0x9E 0xB4 \nSAK: 28"));
        // A power cycle leaves the card idle, the only state that answers a request.
        QTest::newRow("Request") << Steps{Click(id::kPowerDown), Click(id::kPowerUp)} << id::kRequest
                                 << Exactly(QStringLiteral("ATQ: 0x04 0x00"));
        QTest::newRow("Halt") << selected << id::kHalt << Exactly(QStringLiteral("Halt success"));

        QTest::newRow("Version") << Steps{} << id::kVersion
                                 << Exactly(QStringLiteral("Firmware Version: Briskolt sim 1.0.0"));
        QTest::newRow("Power Down") << Steps{} << id::kPowerDown
                                    << Exactly(QStringLiteral("Power down the Mifare Reader successfully."));
        QTest::newRow("Power Up") << Steps{Click(id::kPowerDown)} << id::kPowerUp
                                  << Exactly(QStringLiteral("Power up the Mifare Reader successfully."));
        QTest::newRow("Beep") << Steps{Type(id::kBeepMsEdit, QStringLiteral("50"))} << id::kBeep
                              << Exactly(QStringLiteral("Beep success"));
        QTest::newRow("Repeat Beep") << Steps{} << id::kRepeatBeep << Exactly(QStringLiteral("Beep success"));
        QTest::newRow("LED on") << Steps{Type(id::kLedValueEdit, QStringLiteral("7"))} << id::kLed
                                << Exactly(QStringLiteral("Set LED successfully."));
        QTest::newRow("LED off") << Steps{Click(id::kLedOffRadio)} << id::kLed
                                 << Exactly(QStringLiteral("Set LED successfully."));

        QTest::newRow("Get ATS") << selected << id::kGetAts
                                 << Exactly(QStringLiteral("ATS: 0D 78 80 81 02 54 45 4C 56 4F 52 49 4E \n"
                                                           "Length: 13 bytes"));
        QTest::newRow("Send of the prefilled challenge")
            << selected << id::kSend << QStringLiteral("^Response: [0-9A-F]{8}9000$");
        QTest::newRow("Send of a SELECT of the card's application")
            << selected + Steps{Type(id::kApduEdit, QStringLiteral("00A4040C09F054454C564F52494E"))} << id::kSend
            << Exactly(QStringLiteral("Response: 9000"));
        QTest::newRow("De-Select") << selected + Steps{Click(id::kGetAts)} << id::kDeselect
                                   << Exactly(QStringLiteral("Deselect success"));

        QTest::newRow("EEPROM Write") << Steps{Type(id::kEepromDataEdit, QStringLiteral("Telvorin"))}
                                      << id::kEepromWrite << Exactly(QStringLiteral("Write Successfully"));
    }

    void successTexts() {
        QFETCH(Steps, setup);
        QFETCH(int, button);
        QFETCH(QString, expected);
        ExpectReport(setup, button, expected);
    }

    // EEPROM Read answers in the Data field, without a box.
    void eepromRead_data() {
        QTest::addColumn<Steps>("setup");
        QTest::addColumn<QString>("data");
        QTest::newRow("the whole text") << Steps{Type(id::kEepromLengthEdit, QStringLiteral("8"))}
                                        << QStringLiteral("Telvorin");
        QTest::newRow("a shorter length") << Steps{Type(id::kEepromLengthEdit, QStringLiteral("3"))}
                                          << QStringLiteral("Tel");
        QTest::newRow("length 0 empties the field") << Steps{Type(id::kEepromLengthEdit, QStringLiteral("0"))}
                                                    << QString();
        QTest::newRow("past the text, up to its zero") << Steps{Type(id::kEepromLengthEdit, QStringLiteral("19"))}
                                                       << QStringLiteral("Telvorin");
        QTest::newRow("with the field off")
            << Steps{Click(id::kPowerDown), Type(id::kEepromLengthEdit, QStringLiteral("8"))}
            << QStringLiteral("Telvorin");
    }

    void eepromRead() {
        QFETCH(Steps, setup);
        QFETCH(QString, data);
        ExpectReport({Type(id::kEepromAddressEdit, QStringLiteral("100")),
                      Type(id::kEepromDataEdit, QStringLiteral("Telvorin"))},
                     id::kEepromWrite, Exactly(QStringLiteral("Write Successfully")));
        DoAll(Steps{Type(id::kEepromDataEdit, QStringLiteral("overwrite me"))} + setup);
        ClearReports();
        Do(Click(id::kEepromRead));
        QVERIFY2(m_reports.isEmpty(), qPrintable(ReportLog()));
        QCOMPARE(qobject_cast<QLineEdit*>(m_dlg->GetDlgItem(id::kEepromDataEdit))->text(), data);
    }

    // ---- Failure texts when the card or the reader is in the wrong state ----

    void failureTexts_data() {
        QTest::addColumn<Steps>("setup");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("expected");
        const Steps selected = {Click(id::kSelect)};
        const Steps powerCycled = {Click(id::kPowerDown), Click(id::kPowerUp)};
        const Steps off = {Click(id::kPowerDown)};
        const QString poweredDown = Exactly(FailureText(BRISKOLT_POWERED_DOWN));
        const QString wrongState = Exactly(FailureText(BRISKOLT_WRONG_STATE));
        const QString notIso = Exactly(FailureText(BRISKOLT_NOT_ISO14443_4));
        const QString noCard = Exactly(FailureText(BRISKOLT_NO_CARD));

        QTest::newRow("Select, field off") << off << id::kSelect << poweredDown;
        QTest::newRow("Login, field off") << selected + off << id::kLogin << poweredDown;
        QTest::newRow("Read, field off") << selected + Steps{Click(id::kLogin)} + off << id::kRead << poweredDown;
        QTest::newRow("Get ATS, field off") << selected + off << id::kGetAts << poweredDown;
        QTest::newRow("Send, field off") << selected + off << id::kSend << poweredDown;
        QTest::newRow("Request, field off") << off << id::kRequest << poweredDown;
        QTest::newRow("Vesk, field off") << off << id::kVesk << Exactly(QStringLiteral("Fail to select 1"));

        QTest::newRow("Read after a power cycle") << selected + Steps{Click(id::kLogin)} + powerCycled << id::kRead
                                                  << wrongState;
        QTest::newRow("Halt of an idle card") << powerCycled << id::kHalt << wrongState;
        QTest::newRow("Halt after Get ATS") << selected + Steps{Click(id::kGetAts)} << id::kHalt << wrongState;
        QTest::newRow("Read after Get ATS") << selected + Steps{Click(id::kLogin), Click(id::kGetAts)} << id::kRead
                                            << wrongState;

        QTest::newRow("Send after De-Select") << selected + Steps{Click(id::kDeselect)} << id::kSend << notIso;
        QTest::newRow("Get ATS of a halted card") << selected + Steps{Click(id::kHalt)} << id::kGetAts << notIso;
        QTest::newRow("De-Select of an idle card") << powerCycled << id::kDeselect << notIso;

        QTest::newRow("Request of a selected card") << selected << id::kRequest << noCard;
        QTest::newRow("Request of a halted card") << selected + Steps{Click(id::kHalt)} << id::kRequest << noCard;

        const Steps pastTheEnd = {Type(id::kEepromAddressEdit, QStringLiteral("1020")),
                                  Type(id::kEepromDataEdit, QStringLiteral("Telvorin")),
                                  Type(id::kEepromLengthEdit, QStringLiteral("8"))};
        QTest::newRow("EEPROM Write past the end")
            << pastTheEnd << id::kEepromWrite << Exactly(FailureText(BRISKOLT_ADDRESS_RANGE));
        QTest::newRow("EEPROM Read past the end")
            << pastTheEnd << id::kEepromRead << Exactly(FailureText(BRISKOLT_ADDRESS_RANGE));
    }

    void failureTexts() {
        QFETCH(Steps, setup);
        QFETCH(int, button);
        QFETCH(QString, expected);
        ExpectReport(setup, button, expected);
    }

    // ---- The hidden diagnostics ----

    void timedReads_data() {
        QTest::addColumn<Steps>("setup");
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<ReportIcon>("icon");
        const QString time = QStringLiteral("^Time taken: \\d+$");
        const QString dump = Exactly(FreshDiagnosticDump());
        const QString noSelect = Exactly(QStringLiteral("Fail to select 1"));
        const QString finished = Exactly(QStringLiteral("finished"));
        const Steps off = {Click(id::kPowerDown)};

        QTest::newRow("Vesk") << Steps{} << id::kVesk << QStringList{time, dump} << ReportIcon::None;
        QTest::newRow("Vesk, field off") << off << id::kVesk << QStringList{noSelect} << ReportIcon::None;
        // The card's protocol state does not matter: the diagnostics select it.
        QTest::newRow("Vesk after Get ATS") << Steps{Click(id::kSelect), Click(id::kGetAts)} << id::kVesk
                                            << QStringList{time, dump} << ReportIcon::None;
        QTest::newRow("Vesk 2") << Steps{} << id::kVesk2 << QStringList{time, dump, finished} << ReportIcon::Warning;
        QTest::newRow("Vesk 2, field off") << off << id::kVesk2 << QStringList{noSelect, finished}
                                           << ReportIcon::Warning;
    }

    void timedReads() {
        QFETCH(Steps, setup);
        QFETCH(int, button);
        QFETCH(QStringList, expected);
        QFETCH(ReportIcon, icon);
        QVERIFY(m_dlg->GetDlgItem(button)->isHidden());
        DoAll(setup);
        ClearReports();
        Do(Click(button));
        QVERIFY2(m_reports.size() == expected.size(), qPrintable(ReportLog()));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QVERIFY2(QRegularExpression(expected[i]).match(m_reports[i]).hasMatch(), qPrintable(ReportLog()));
            QVERIFY(m_icons[size_t(i)] == icon);
        }
    }

    // Vesk's two boxes, as the window really shows them.
    void veskBoxesHaveNoIcon() {
        m_dlg->Form().SetReportSink(nullptr);
        const std::vector<ShownBox> boxes = CloseEveryBox([this] { Do(Click(id::kVesk)); });
        QCOMPARE(boxes.size(), size_t{2});
        QVERIFY2(QRegularExpression(QStringLiteral("^Time taken: \\d+$")).match(boxes[0].text).hasMatch(),
                 qPrintable(boxes[0].text));
        const QStringList lines = boxes[1].text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 12);
        QVERIFY2(lines[0].startsWith(QStringLiteral("Block 12: ")), qPrintable(lines[0]));
        QCOMPARE(boxes[1].text, FreshDiagnosticDump());
        QCOMPARE(boxes[0].icon, QMessageBox::NoIcon);
        QCOMPARE(boxes[1].icon, QMessageBox::NoIcon);
    }

    // The APDU soak test and its log. The rows share one working directory,
    // so the short log of the last row also shows that a run replaces the
    // previous run's lines.
    void soakTest_data() {
        QTest::addColumn<Steps>("setup");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("line");  // each line's pattern after "NNN: " and before "\r\n"
        QTest::addColumn<bool>("varies");   // whether the lines differ beyond their number

        // Test reads the field as space-separated bytes: the prefilled text is
        // the single byte 04, too short for a command.
        QTest::newRow("the prefilled text") << Steps{Click(id::kSelect)} << 1000 << QStringLiteral("67 00 ") << false;
        QTest::newRow("a challenge typed as bytes")
            << Steps{Click(id::kSelect), Type(id::kApduEdit, QStringLiteral("00 84 00 00 04"))} << 1000
            << QStringLiteral("([0-9A-F]{2} ){4}90 00 ") << true;
        QTest::newRow("field off") << Steps{Click(id::kSelect), Click(id::kPowerDown)} << 1
                                   << QRegularExpression::escape(QStringLiteral("Failed. Status: 08")) << false;
    }

    void soakTest() {
        QFETCH(Steps, setup);
        QFETCH(int, lines);
        QFETCH(QString, line);
        QFETCH(bool, varies);
        QVERIFY(m_dlg->GetDlgItem(id::kTest)->isHidden());
        ExpectReport(setup, id::kTest, Exactly(QStringLiteral("Finish testing")));

        QFile log(QDir(m_workDir->path()).filePath(QStringLiteral("a.txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(log.readAll());
        QVERIFY(text.endsWith(QStringLiteral("\r\n")));
        QStringList logLines = text.split(QStringLiteral("\r\n"));
        logLines.removeLast();
        QCOMPARE(logLines.size(), lines);
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(line));
        QSet<QString> bodies;
        for (int k = 0; k < logLines.size(); ++k) {
            const QString prefix = QString::asprintf("%03d: ", k);
            QVERIFY2(logLines[k].startsWith(prefix), qPrintable(logLines[k]));
            const QString body = logLines[k].mid(prefix.size());
            QVERIFY2(pattern.match(body).hasMatch(), qPrintable(logLines[k]));
            bodies.insert(body);
        }
        QCOMPARE(bodies.size() > 1, varies);
    }

    // Send's answer in the real box, with the common warning icon.
    void sendBox() {
        ExpectReport({}, id::kSelect, QStringLiteral("^Serial number: "));
        m_dlg->Form().SetReportSink(nullptr);
        const std::vector<ShownBox> boxes = CloseEveryBox([this] { Do(Click(id::kSend)); });
        QCOMPARE(boxes.size(), size_t{1});
        QVERIFY2(QRegularExpression(QStringLiteral("^Response: [0-9A-F]{8}9000$")).match(boxes[0].text).hasMatch(),
                 qPrintable(boxes[0].text));
        QCOMPARE(boxes[0].icon, QMessageBox::Warning);
    }
};

QTEST_MAIN(EndToEndTest)
#include "end_to_end_test.moc"
