// The window over the real reader library (the simulated reader), the way the
// operator uses it. Each test function runs in its own process, with the
// simulated card chosen by the test's environment (CMakeLists.txt).
#include <QComboBox>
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
};

QTEST_MAIN(SimulatedReaderTest)
#include "simulated_reader_test.moc"
