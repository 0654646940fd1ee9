// SPDX-License-Identifier: Apache-2.0
// The console window on the libnfc library (LD_LIBRARY_PATH on lib/nfc,
// CMakeLists.txt) over a broken PN532 of this process: one that answers
// InCommunicateThru with no status byte (D5 43 and nothing else), which
// made libnfc 1.8 end the process. Request, Select and Halt each show the
// device's status in a status box, and Select works again once the chip
// answers normally.
#include <QTest>
#include <memory>
#include <optional>
#include <vector>

#include "app/telvorin_dlg.h"
#include "console/control_ids.h"
#include "reader/library_reader.h"
#include "reader/pn53x/pn53x.h"
#include "sim/model/card_factory.h"
#include "testbed/pn532_on_pty.h"
#include "tests/gui/window_driver.h"

namespace id = console::ids;

class NfcBrokenChipTest : public QObject {
    Q_OBJECT

private:
    std::optional<testbed::Pn532OnPty> m_chip;
    std::unique_ptr<reader::LibraryReader> m_reader;
    std::unique_ptr<CTelvorinDlg> m_dlg;
    QStringList m_reports;

    // One click, whose one report (the window's message box) must match pattern.
    void ClickExpecting(int button, const QString& pattern) {
        const qsizetype before = m_reports.size();
        window_driver::Click(*m_dlg, button);
        QVERIFY2(m_reports.size() == before + 1, qPrintable(m_reports.join(QStringLiteral("\n--\n"))));
        QVERIFY2(QRegularExpression(pattern).match(m_reports.back()).hasMatch(), qPrintable(m_reports.back()));
    }

    void Break() {
        m_chip->SetAnswerFilter([](std::span<const uint8_t> frame, std::vector<uint8_t> answer) {
            if (frame[1] == pn53x::kInCommunicateThru) {
                return std::vector<uint8_t>{pn53x::kChipFrame, pn53x::AnswerCode(pn53x::kInCommunicateThru)};
            }
            return answer;
        });
    }
    void Mend() { m_chip->SetAnswerFilter(nullptr); }

private slots:
    void initTestCase() {
        m_chip.emplace(sim::MakeCard(sim::CardKind{"classic1k"}));
        qputenv("BRISKOLT_NFC_DEVICE", QByteArray::fromStdString(m_chip->Connstring()));
        m_reader = std::make_unique<reader::LibraryReader>();
        m_dlg = std::make_unique<CTelvorinDlg>(*m_reader);
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
        m_dlg->Form().SetReportSink(
            [this](const std::string& text, console::ReportIcon) { m_reports << QString::fromStdString(text); });
    }

    void cleanupTestCase() {
        m_dlg.reset();
        m_reader.reset();
    }

    void brokenChipShowsStatusBoxes() {
        // Every report, failures included, is a box of the window; the
        // failure's box holds the status.
        const QString deviceLost = QStringLiteral("^Status: 1D$");  // BRISKOLT_DEVICE_LOST
        const QString selected = QStringLiteral("^Serial number: ");
        Break();
        ClickExpecting(id::kRequest, deviceLost);
        ClickExpecting(id::kSelect, deviceLost);
        Mend();
        ClickExpecting(id::kSelect, selected);
        Break();
        ClickExpecting(id::kHalt, deviceLost);
        Mend();
        ClickExpecting(id::kSelect, selected);
    }
};

QTEST_MAIN(NfcBrokenChipTest)
#include "nfc_broken_chip_test.moc"
