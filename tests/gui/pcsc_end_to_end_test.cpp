// SPDX-License-Identifier: Apache-2.0
// The console window on the PC/SC reader library, end to end: this binary
// is linked against the simulated library but run with LD_LIBRARY_PATH on
// lib/pcsc (CMakeLists.txt), so the same window drives the PC/SC library,
// which talks to a private pcscd holding the virtual reader with the dual
// card. One scenario through the operator's buttons: Select, Login, Write,
// Read, Write Value, Increment, Read Value, Send APDU, and the soak test
// writing a.txt. TELVORIN_TEST_PROFILE names the reader the virtual reader
// plays (one ctest per profile); the reports that differ by reader follow
// its facts (vreader/README.md, "Reader profiles").
#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "console/control_ids.h"
#include "reader/library_reader.h"
#include "app/telvorin_dlg.h"
#include "tests/gui/window_driver.h"
#include "testbed/pcsc_fixture.h"

namespace id = console::ids;

namespace {

// What the window reports on each documented reader where readers differ.
struct ReaderExpectations {
    const char* profile;
    const char* firmware;  // the Version report (Status 07: BRISKOLT_NOT_SUPPORTED)
    const char* sak;       // the SAK Select reports for the dual card
    bool classic;          // the dual card's Classic memory is reachable
};

const ReaderExpectations kReaders[] = {
    {"vendor", "^Firmware Version: Telvorin VR 1.0$", "28", true},
    {"acr122u", "^Firmware Version: ACR122U201$", "28", true},
    {"acr122u-fw1", "^Firmware Version: ACR122U101$", "28", true},
    // No PN53x and no GET DATA for the SAK: the SAK from the ATR, an ISO
    // 14443-4 card's, telling of no Classic memory; no firmware text.
    {"part3-strict", "^Status: 07$", "20", false},
    {"acr1252u", "^Status: 07$", "20", false},
    {"omnikey-5422", "^Status: 07$", "20", false},
    // The SAK by GET DATA.
    {"feitian-r502", "^Status: 07$", "28", true},
};

const ReaderExpectations& Expected(const QByteArray& profile) {
    for (const auto& reader : kReaders) {
        if (profile == reader.profile) {
            return reader;
        }
    }
    return kReaders[0];
}

}  // namespace

class PcscEndToEndTest : public QObject {
    Q_OBJECT

private:
    pcsc_support::PcscFixture m_fixture;
    std::unique_ptr<reader::LibraryReader> m_reader;
    std::unique_ptr<CTelvorinDlg> m_dlg;
    QStringList m_reports;
    QTemporaryDir m_workDir;
    QString m_startDir;
    QByteArray m_profile = qEnvironmentVariableIsSet("TELVORIN_TEST_PROFILE") ? qgetenv("TELVORIN_TEST_PROFILE")
                                                                              : QByteArray("vendor");

    void Click(int control) { window_driver::Click(*m_dlg, control); }
    void Type(int control, const QString& text) { window_driver::Type(*m_dlg, control, text); }
    void Pick(int control, const QString& label) { window_driver::Pick(*m_dlg, control, label); }

    // One click, whose one report must match pattern.
    void ClickExpecting(int button, const QString& pattern) {
        const qsizetype before = m_reports.size();
        Click(button);
        QVERIFY2(m_reports.size() == before + 1, qPrintable(m_reports.join(QStringLiteral("\n--\n"))));
        QVERIFY2(QRegularExpression(pattern).match(m_reports.back()).hasMatch(), qPrintable(m_reports.back()));
    }

private slots:
    void initTestCase() {
        pcsc_support::PcscFixtureOptions options;
        options.card = "dual";
        options.profile = m_profile.toStdString();
        QVERIFY2(QByteArray(Expected(m_profile).profile) == m_profile, m_profile.constData());
        QVERIFY2(m_fixture.Start(options), m_fixture.Error().c_str());
        qputenv("BRISKOLT_PCSC_READER", QByteArray::fromStdString(m_fixture.ReaderName()));
        QVERIFY(m_workDir.isValid());
        m_startDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_workDir.path()));  // the soak test's a.txt goes there
        m_reader = std::make_unique<reader::LibraryReader>();
        m_dlg = std::make_unique<CTelvorinDlg>(*m_reader);
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
        m_dlg->Form().SetReportSink([this](const std::string& text, console::ReportIcon) {
            m_reports << QString::fromStdString(text);
        });
    }

    void cleanupTestCase() {
        m_dlg.reset();
        QDir::setCurrent(m_startDir);
        m_fixture.Stop();
    }

    void scenario() {
        const ReaderExpectations& reader = Expected(m_profile);
        // The reader's own firmware text: the window runs on the PC/SC
        // library, not on the simulator it was linked with.
        ClickExpecting(id::kVersion, QString::fromLatin1(reader.firmware));
        const QString select = QStringLiteral("^Serial number: 0x5C 0x73 0x9E 0xB4 \nSAK: ");
        ClickExpecting(id::kSelect, select + reader.sak + QStringLiteral("$"));
        Pick(id::kSectorList, QStringLiteral("0x01"));
        if (reader.classic) {
            Classic();
        } else {
            ClickExpecting(id::kLogin, QStringLiteral("^Status: 07$"));  // BRISKOLT_NOT_SUPPORTED
        }

        // SELECT of the card's application by name, with its FCI.
        Type(id::kApduEdit, QStringLiteral("00A4040009F054454C564F52494E00"));
        ClickExpecting(id::kSend, QStringLiteral("^Response: 6F0B8409F054454C564F52494E9000$"));

        // The soak test: 1000 GET CHALLENGEs, each logged.
        ClickExpecting(id::kSelect, QStringLiteral("^Serial number: "));
        Type(id::kApduEdit, QStringLiteral("00 84 00 00 04"));
        QVERIFY(m_dlg->GetDlgItem(id::kTest)->isHidden());
        ClickExpecting(id::kTest, QStringLiteral("^Finish testing$"));
        QFile log(QDir(m_workDir.path()).filePath(QStringLiteral("a.txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromLatin1(log.readAll()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.size(), 1000);
        const QRegularExpression body(QStringLiteral("^([0-9A-F]{2} ){4}90 00 $"));
        for (int k = 0; k < lines.size(); ++k) {
            QVERIFY2(lines[k].startsWith(QString::asprintf("%03d: ", k)), qPrintable(lines[k]));
            QVERIFY2(body.match(lines[k].mid(5)).hasMatch(), qPrintable(lines[k]));
        }
    }

private:
    // Login, Write, Read, Write Value, Increment, Read Value on sector 1.
    void Classic() {
        ClickExpecting(id::kLogin, QStringLiteral("^Login success$"));

        const QString data = QStringLiteral("DE AD BE EF 00 11 22 33 44 55 66 77 88 99 AA FF");
        Pick(id::kWriteBlockList, QStringLiteral("0x06"));
        Type(id::kWriteDataEdit, data);
        ClickExpecting(id::kWrite, QStringLiteral("^Write success$"));
        Pick(id::kReadBlockList, QStringLiteral("0x06"));
        ClickExpecting(id::kRead, QStringLiteral("^Read Data: ") + data + QStringLiteral(" $"));

        Pick(id::kWriteValueBlockList, QStringLiteral("0x05"));
        Type(id::kValueDataEdit, QStringLiteral("01 00 00 00"));
        ClickExpecting(id::kWriteValue, QStringLiteral("^Write success$"));
        Pick(id::kIncBlockList, QStringLiteral("0x05"));
        Type(id::kIncDataEdit, QStringLiteral("FF"));
        ClickExpecting(id::kIncrement, QStringLiteral("^Increment success$"));
        Pick(id::kReadValueBlockList, QStringLiteral("0x05"));
        ClickExpecting(id::kReadValue, QStringLiteral("^Read Value: 00 01 00 00 $"));
    }
};

QTEST_MAIN(PcscEndToEndTest)
#include "pcsc_end_to_end_test.moc"
