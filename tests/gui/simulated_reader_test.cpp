// SPDX-License-Identifier: Apache-2.0
// The window over the real reader library (the simulated reader), the way the
// operator uses it. Each test function runs in its own process, with the
// simulated card chosen by the test's environment (CMakeLists.txt).
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <memory>
#include <vector>

#include "console/control_ids.h"
#include "reader/library_reader.h"
#include "app/telvorin_dlg.h"
#include "tests/gui/modal_watch.h"
#include "tests/gui/window_driver.h"

namespace id = console::ids;

class SimulatedReaderTest : public QObject {
    Q_OBJECT

private:
    reader::LibraryReader m_reader;
    std::unique_ptr<CTelvorinDlg> m_dlg;
    std::vector<QString> m_reports;

    void Click(int control) { window_driver::Click(*m_dlg, control); }
    void Type(int control, const QString& text) { window_driver::Type(*m_dlg, control, text); }

    // Clicks Select and reads its report from the real message box.
    QString SelectReport() {
        m_dlg->Form().SetReportSink(nullptr);
        QString text;
        ModalWatch<QMessageBox> box([&](QMessageBox* shown) {
            text = shown->text();
            shown->button(QMessageBox::Ok)->click();
        });
        Click(id::kSelect);
        m_dlg->Form().SetReportSink(
            [this](const std::string& report, console::ReportIcon) { m_reports.push_back(QString::fromStdString(report)); });
        return box.Seen() == 1 ? text : QString();
    }

private slots:
    void init() {
        m_dlg = std::make_unique<CTelvorinDlg>(m_reader);
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
        m_reports.clear();
    }

    void cleanup() { m_dlg.reset(); }

    void classic1k() {
        QCOMPARE(SelectReport(), QStringLiteral("Serial number: 0x3A 0x51 0x7C 0x92 \nSAK: 08"));
        QVERIFY(m_dlg->GetDlgItem(id::kLogin)->isEnabled());

        // Sector 0 with the factory key the form opens with, then its first block.
        Click(id::kLogin);
        Click(id::kRead);
        QCOMPARE(m_reports.size(), size_t{2});
        QCOMPARE(m_reports[0], QStringLiteral("Login success"));
        QVERIFY2(QRegularExpression(QStringLiteral("^Read Data: 3A 51 7C 92 ([0-9A-F]{2} ){12}$")).match(m_reports[1]).hasMatch(),
                 qPrintable(m_reports[1]));
    }

    void ultralight() {
        QCOMPARE(SelectReport(), QStringLiteral("Serial number: 0x04 0x2F 0x6A 0x81 0xC5 0x3D 0x90 \nSAK: 00"));
        QVERIFY(!m_dlg->GetDlgItem(id::kLogin)->isEnabled());
        auto* pages = qobject_cast<QComboBox*>(m_dlg->GetDlgItem(id::kReadBlockList));
        QCOMPARE(pages->count(), 16);

        // Page 0 holds the first three bytes of the serial number.
        Click(id::kRead);
        QCOMPARE(m_reports.size(), size_t{1});
        QVERIFY2(m_reports[0].startsWith(QStringLiteral("Read Data: 04 2F 6A ")), qPrintable(m_reports[0]));
    }

    // A DESFire EV1: Select shows it, "ATS" its ATS, and "Send" exchanges
    // wrapped commands (GetVersion's first frame, then the next).
    void desfire() {
        QCOMPARE(SelectReport(), QStringLiteral("Serial number: 0x04 0x52 0x7B 0x1A 0xE2 0x4C 0x80 \nSAK: 20"));
        Click(id::kGetAts);
        Type(id::kApduEdit, QStringLiteral("90 60 00 00 00"));
        Click(id::kSend);
        Type(id::kApduEdit, QStringLiteral("90AF000000"));
        Click(id::kSend);
        QCOMPARE(m_reports.size(), size_t{3});
        QCOMPARE(m_reports[0], QStringLiteral("ATS: 06 75 77 81 02 80 \nLength: 6 bytes"));
        QCOMPARE(m_reports[1], QStringLiteral("Response: 0401010100180591AF"));
        QCOMPARE(m_reports[2], QStringLiteral("Response: 0401010104180591AF"));
    }

    // Run once per Type 2 kind (NTAG21x, Ultralight EV1 and C): Select puts
    // the form in Ultralight mode, and pages read and write as on a plain
    // Ultralight.
    void type2Card() {
        const QString report = SelectReport();
        QVERIFY2(report.startsWith(QStringLiteral("Serial number: 0x04 ")) && report.endsWith(QStringLiteral("\nSAK: 00")),
                 qPrintable(report));
        QVERIFY(!m_dlg->GetDlgItem(id::kLogin)->isEnabled());
        auto* pages = qobject_cast<QComboBox*>(m_dlg->GetDlgItem(id::kReadBlockList));
        QCOMPARE(pages->count(), 16);

        Click(id::kRead);  // page 0: UID0-2 and BCC0
        QCOMPARE(m_reports.size(), size_t{1});
        QVERIFY2(m_reports[0].startsWith(QStringLiteral("Read Data: 04 ")), qPrintable(m_reports[0]));

        auto* writePages = qobject_cast<QComboBox*>(m_dlg->GetDlgItem(id::kWriteBlockList));
        writePages->setCurrentIndex(writePages->findText(QStringLiteral("0x04")));
        auto* writeData = qobject_cast<QLineEdit*>(m_dlg->GetDlgItem(id::kWriteDataEdit));
        QVERIFY(writeData != nullptr);
        writeData->setText(QStringLiteral("DE AD BE EF"));
        Click(id::kWrite);
        pages->setCurrentIndex(pages->findText(QStringLiteral("0x04")));
        Click(id::kRead);
        QCOMPARE(m_reports.size(), size_t{3});
        QCOMPARE(m_reports[1], QStringLiteral("Write success"));
        QVERIFY2(m_reports[2].startsWith(QStringLiteral("Read Data: DE AD BE EF ")), qPrintable(m_reports[2]));
    }
};

QTEST_MAIN(SimulatedReaderTest)
#include "simulated_reader_test.moc"
