// SPDX-License-Identifier: Apache-2.0
// The session log over the simulated reader: the window menu opens it beside
// the main window, it lists each call as the console makes it, in the script
// format, and a session saved from it replays with telvorin-run on the
// simulator (green as saved, exit 1 with a readable difference when one
// expectation is changed, exit 2 when the keys were left masked).
//
// Each test function runs in its own process, so each starts with a
// factory-fresh card (the default one), as telvorin-run's simulator does.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <optional>
#include <QTest>
#include <memory>

#include "app/resource.h"
#include "app/session_log_dlg.h"
#include "app/telvorin_dlg.h"
#include "console/control_ids.h"
#include "reader/library_reader.h"
#include "tests/gui/modal_watch.h"
#include "tests/gui/window_driver.h"

namespace id = console::ids;

namespace {

struct Replay {
    int exitCode;
    QString output;
};

Replay RunScript(const QString& path) {
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral(TELVORIN_RUN), {QStringLiteral("--reader"), QStringLiteral("sim"), path});
    if (!run.waitForFinished(30000)) return {-1, QStringLiteral("telvorin-run did not finish: ") + run.errorString()};
    return {run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1, QString::fromUtf8(run.readAll())};
}

QString Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool Write(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) == text.toUtf8().size();
}

}  // namespace

class SessionLogTest : public QObject {
    Q_OBJECT

private:
    reader::LibraryReader m_reader;
    std::unique_ptr<CTelvorinDlg> m_dlg;
    // Made when the tests start, not with the object: listing the test
    // functions (-functions) exits without destroying it.
    std::optional<QTemporaryDir> m_dir;
    QStringList m_reports;

    void Click(int control) { window_driver::Click(*m_dlg, control); }
    void Type(int control, const QString& text) { window_driver::Type(*m_dlg, control, text); }
    void Pick(int control, const QString& label) { window_driver::Pick(*m_dlg, control, label); }

    CSessionLogDlg* OpenLog() {
        m_dlg->OnSysCommand(IDM_SESSIONLOG);
        return m_dlg->SessionLog();
    }

    QStringList LogLines(CSessionLogDlg* log) const {
        return log->Log()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Select, login to sector 1 with the transport key, write and read
    // block 4, the firmware version, halt: every line deterministic.
    void RecordASession() {
        Click(id::kSelect);
        Pick(id::kSectorList, QStringLiteral("0x01"));
        Click(id::kLogin);
        Pick(id::kWriteBlockList, QStringLiteral("0x04"));
        Type(id::kWriteDataEdit, QStringLiteral("DE AD BE EF 00 11 22 33 44 55 66 77 88 99 AA BB"));
        Click(id::kWrite);
        Pick(id::kReadBlockList, QStringLiteral("0x04"));
        Click(id::kRead);
        Click(id::kVersion);
        Click(id::kHalt);
    }

    // "Save as script..." through its file dialog.
    void SaveThroughTheButton(CSessionLogDlg* log, const QString& path) {
        ModalWatch<QFileDialog> dialog([&](QFileDialog* box) {
            box->selectFile(path);
            QMetaObject::invokeMethod(box, "accept");
        });
        log->SaveButton()->click();
        QCOMPARE(dialog.Seen(), 1);
        QVERIFY(QFile::exists(path));
    }

private slots:
    void init() {
        if (!m_dir) {
            m_dir.emplace();
        }
        QVERIFY(m_dir->isValid());
        m_dlg = std::make_unique<CTelvorinDlg>(m_reader, console::SteadyTickCount, m_dir->path().toStdString());
        m_dlg->Form().SetReportSink([this](const std::string& text, console::ReportIcon) {
            m_reports << QString::fromStdString(text);
        });
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    }

    void cleanup() { m_dlg.reset(); }

    void logBesideTheWindowListsCallsAsTheyHappen() {
        Click(id::kSelect);  // before the log is opened: listed all the same
        // The entry is recognised as the window manager's commands are, by its high bits.
        m_dlg->OnSysCommand(IDM_SESSIONLOG | 0x000F);
        CSessionLogDlg* log = m_dlg->SessionLog();
        QVERIFY(log != nullptr);
        QVERIFY(log->isVisible());
        QVERIFY(!log->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(log->windowTitle(), QStringLiteral("Session log"));
        QCOMPARE(LogLines(log),
                 QStringList{QStringLiteral("CardSelect() -> 0x00 BRISKOLT_OK {uid=[5C 73 9E B4], sak=0x28, uidLength=4}")});

        // The main window still works while the log is open, and each call
        // shows at once, the key masked.
        Pick(id::kSectorList, QStringLiteral("0x01"));
        Click(id::kLogin);
        Click(id::kRequest);  // the selected card stays silent
        QCOMPARE(LogLines(log).mid(1),
                 (QStringList{QStringLiteral("MifareLogin(sector=1, keyType=0xAA, key=[** ** ** ** ** **]) -> 0x00 BRISKOLT_OK"),
                              QStringLiteral("MifareRequest() -> 0x01 BRISKOLT_NO_CARD")}));
        QCOMPARE(m_reports.last(), QStringLiteral("Status: 01"));

        // Opened again: the same window.
        QCOMPARE(OpenLog(), log);

        // Clear forgets what was listed; the next call is listed alone.
        log->ClearButton()->click();
        QVERIFY(log->Log()->toPlainText().isEmpty());
        QVERIFY(m_dlg->SessionRecorder().Calls().empty());
        Click(id::kPowerUp);
        QCOMPARE(LogLines(log), QStringList{QStringLiteral("ReaderPowerUp() -> 0x00 BRISKOLT_OK")});
    }

    void savedSessionReplaysOnTheSimulator() {
        RecordASession();
        CSessionLogDlg* log = OpenLog();
        QCOMPARE(LogLines(log).size(), 6);
        log->IncludeKeys()->setChecked(true);
        const QString path = m_dir->filePath(QStringLiteral("session.tvs"));
        SaveThroughTheButton(log, path);
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                 QFile::Permissions());
        const QString script = Read(path);
        QVERIFY2(script.contains(QStringLiteral("key=[FF FF FF FF FF FF]")), qPrintable(script));

        const Replay green = RunScript(path);
        QVERIFY2(green.exitCode == 0, qPrintable(green.output));
        QVERIFY2(green.output.contains(QStringLiteral("1 script, 6 calls: 6 passed, 0 failed")), qPrintable(green.output));

        // One expectation changed: the block read back.
        QString changed = script;
        changed.replace(QStringLiteral("{data=[DE AD BE EF"), QStringLiteral("{data=[DE AD BE EE"));
        QVERIFY(changed != script);
        QVERIFY(Write(path, changed));
        const Replay red = RunScript(path);
        QVERIFY2(red.exitCode == 1, qPrintable(red.output));
        QVERIFY2(red.output.contains(QStringLiteral("      differs:  data: byte 3 is EF, expected EE")),
                 qPrintable(red.output));
        QVERIFY2(red.output.contains(QStringLiteral("FAIL  ") + path + QStringLiteral(":5  CardRead(block=4)")),
                 qPrintable(red.output));
    }

    void scriptSavedWithoutKeysNamesTheMaskedKey() {
        RecordASession();
        CSessionLogDlg* log = OpenLog();
        QVERIFY(!log->IncludeKeys()->isChecked());
        const QString path = m_dir->filePath(QStringLiteral("masked.tvs"));
        QString error;
        QVERIFY2(log->SaveScript(path, error), qPrintable(error));
        QVERIFY(!Read(path).contains(QStringLiteral("FF FF FF FF FF FF")));
        const Replay replay = RunScript(path);
        QCOMPARE(replay.exitCode, 2);
        QVERIFY2(replay.output.contains(path + QStringLiteral(":3:42: the key is masked (**)")), qPrintable(replay.output));
    }
};

QTEST_MAIN(SessionLogTest)
#include "session_log_test.moc"
