// SPDX-License-Identifier: Apache-2.0
// The session log over the simulated reader: the window menu opens it beside
// the main window, it lists each call as the console makes it, in the script
// format, and a session saved from it replays with telvorin-run on the
// simulator (green as saved, exit 1 with a readable difference when one
// expectation is changed, exit 2 when the keys were left masked). The saved
// script's header names the card, and telvorin-run holds that card.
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
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <optional>
#include <QTest>
#include <map>
#include <memory>
#include <string>

#include "app/resource.h"
#include "app/session_log_dlg.h"
#include "app/session_origin.h"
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

// With no card chosen: the simulator holds its default card unless the
// script's header names another.
Replay RunScript(const QString& path) {
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("BRISKOLT_SIM_CARD"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral(TELVORIN_RUN), {QStringLiteral("--reader"), QStringLiteral("sim"), path});
    if (!run.waitForFinished(30000)) return {-1, QStringLiteral("telvorin-run did not finish: ") + run.errorString()};
    return {run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1, QString::fromUtf8(run.readAll())};
}

QString Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The 1-based number of the first line of text that starts with start; 0
// when none does.
int LineOf(const QString& text, const QString& start) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(start)) return i + 1;
    }
    return 0;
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

    // Opened on a long session, the log shows the start of its lines and the
    // newest one, as a log does, and still does as calls come in.
    void logOpensAtTheStartOfTheNewestLine() {
        for (int i = 0; i < 40; ++i) Click(id::kVersion);
        RecordASession();
        Click(id::kRead);  // the newest line is one of the longest
        CSessionLogDlg* log = OpenLog();
        QVERIFY(QTest::qWaitForWindowExposed(log));
        QCoreApplication::processEvents();
        const QScrollBar* across = log->Log()->horizontalScrollBar();
        const QScrollBar* down = log->Log()->verticalScrollBar();
        // Both bars have somewhere to go: the lines are wider and more than the view.
        QVERIFY2(across->maximum() > 0, "the lines fit: nothing to scroll across");
        QVERIFY2(down->maximum() > 0, "the lines fit: nothing to scroll down");
        QCOMPARE(across->value(), 0);
        QCOMPARE(down->value(), down->maximum());

        // New calls: the view follows them, still at the start of the lines.
        Click(id::kSelect);
        Pick(id::kWriteBlockList, QStringLiteral("0x05"));
        Click(id::kWrite);
        QCoreApplication::processEvents();
        QVERIFY(LogLines(log).last().startsWith(QStringLiteral("CardWrite(block=5")));
        QCOMPARE(across->value(), 0);
        QCOMPARE(down->value(), down->maximum());

        // Scrolled back by the operator: new calls leave the view there.
        log->Log()->verticalScrollBar()->setValue(3);
        Click(id::kRead);
        QCoreApplication::processEvents();
        QCOMPARE(down->value(), 3);
        QCOMPARE(across->value(), 0);

        // Closed and opened again after more calls: the newest line again.
        log->hide();
        for (int i = 0; i < 10; ++i) Click(id::kRead);
        QCOMPARE(OpenLog(), log);
        QVERIFY(QTest::qWaitForWindowExposed(log));
        QCoreApplication::processEvents();
        QCOMPARE(across->value(), 0);
        QCOMPARE(down->value(), down->maximum());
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
        const QString readLine = QString::number(LineOf(changed, QStringLiteral("CardRead(block=4)")));
        QVERIFY2(red.output.contains(QStringLiteral("FAIL  ") + path + QLatin1Char(':') + readLine +
                                     QStringLiteral("  CardRead(block=4)")),
                 qPrintable(red.output));
    }

    // Run on an NTAG213 (BRISKOLT_SIM_CARD, set for this function only): the
    // saved script's header names the card and what the select found, and
    // telvorin-run, given no card, replays it on that card. Without the
    // header it runs on the default card, and the select differs.
    void savedSessionNamesItsCard() {
        Click(id::kSelect);
        Click(id::kVersion);
        Pick(id::kReadBlockList, QStringLiteral("0x04"));
        Click(id::kRead);
        CSessionLogDlg* log = OpenLog();
        QCOMPARE(LogLines(log).size(), 3);
        const QString path = m_dir->filePath(QStringLiteral("ntag213.tvs"));
        QString error;
        QVERIFY2(log->SaveScript(path, error), qPrintable(error));
        const QString script = Read(path);
        const QStringList lines = script.split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(QStringLiteral("# card: ntag213")), qPrintable(script));
        QVERIFY2(lines.contains(QStringLiteral("# firmware: version=\"Briskolt sim 1.0.0\"")), qPrintable(script));
        const QString select = LogLines(log).first();
        QVERIFY2(select.startsWith(QStringLiteral("CardSelect() -> 0x00 BRISKOLT_OK {")), qPrintable(select));
        const QString outputs = select.mid(select.indexOf(QLatin1Char('{')) + 1).chopped(1);
        QVERIFY2(lines.contains(QStringLiteral("# selected: ") + outputs), qPrintable(script));
        QVERIFY2(lines.filter(QRegularExpression(QStringLiteral("^# reader library: .*libbriskolt\\.so"))).size() == 1,
                 qPrintable(script));

        const Replay onItsCard = RunScript(path);
        QVERIFY2(onItsCard.exitCode == 0, qPrintable(onItsCard.output));
        QVERIFY2(onItsCard.output.contains(QStringLiteral("telvorin-run: the simulator's card: ntag213 (") + path +
                                           QStringLiteral(":")),
                 qPrintable(onItsCard.output));
        QVERIFY2(onItsCard.output.contains(QStringLiteral("1 script, 3 calls: 3 passed, 0 failed")),
                 qPrintable(onItsCard.output));

        QString headless = script;
        headless.remove(QRegularExpression(QStringLiteral("^# card: .*\n"), QRegularExpression::MultilineOption));
        QVERIFY(headless != script);
        QVERIFY(Write(path, headless));
        const Replay onTheDefault = RunScript(path);
        QVERIFY2(onTheDefault.exitCode == 1, qPrintable(onTheDefault.output));
        QVERIFY2(onTheDefault.output.contains(QStringLiteral("FAIL  ") + path), qPrintable(onTheDefault.output));
    }

    // What the header says of each way the console is started: the card is
    // the virtual reader's when the launcher started one, else the
    // simulator's unless the library is the PC/SC or libnfc one.
    void originNamesTheReaderAndCardOfEachStart() {
        struct Case {
            const char* library;
            std::map<std::string, std::string> environment;
            const char* reader;
            const char* card;
        };
        const Case cases[] = {
            {"/b/lib/libbriskolt.so.1", {}, "", "dual"},
            {"/b/lib/libbriskolt.so.1", {{"BRISKOLT_SIM_CARD", ""}}, "", "dual"},
            {"/u/telvorin/sim/libbriskolt.so.1", {{"BRISKOLT_SIM_CARD", "NTAG213"}}, "", "ntag213"},
            {"/b/lib/pcsc/libbriskolt.so.1", {{"BRISKOLT_SIM_CARD", "ntag213"}}, "", ""},
            {"/b/lib/pcsc/libbriskolt.so.1",
             {{"BRISKOLT_PCSC_READER", "Virtual PCD 00 00"}, {"TELVORIN_VIRTUAL_CARD", "classic4k"},
              {"BRISKOLT_NFC_DEVICE", "pn532_uart:/dev/pts/3"}},
             "Virtual PCD 00 00", "classic4k"},
            {"/b/lib/nfc/libbriskolt.so.1",
             {{"BRISKOLT_PCSC_READER", "Virtual PCD 00 00"}, {"TELVORIN_VIRTUAL_CARD", ""},
              {"BRISKOLT_NFC_DEVICE", "pn532_uart:/dev/pts/3"}},
             "pn532_uart:/dev/pts/3", "dual"},
            {"/b/lib/trace/libbriskolt.so.1",
             {{"BRISKOLT_TRACE_TARGET", "/b/lib/nfc/libbriskolt.so.1"}, {"BRISKOLT_NFC_DEVICE", "pn532_uart:/dev/pts/3"},
              {"BRISKOLT_SIM_CARD", "classic1k"}},
             "pn532_uart:/dev/pts/3", ""},
            {"/b/lib/trace/libbriskolt.so.1", {{"BRISKOLT_TRACE_TARGET", "/b/lib/libbriskolt.so.1"},
                                               {"BRISKOLT_SIM_CARD", "classic1k"}}, "", "classic1k"},
        };
        for (const Case& c : cases) {
            const script::SessionHeader origin = SessionOrigin(c.library, [&](const char* name) -> const char* {
                const auto found = c.environment.find(name);
                return found != c.environment.end() ? found->second.c_str() : nullptr;
            });
            QCOMPARE(origin.library, std::string(c.library));
            QCOMPARE(origin.reader, std::string(c.reader));
            QCOMPARE(origin.card, std::string(c.card));
        }
        // This process: the simulator linked to the window, on its default card.
        const script::SessionHeader self = ThisSessionOrigin();
        QVERIFY2(QString::fromStdString(self.library).endsWith(QStringLiteral("/libbriskolt.so.1")),
                 self.library.c_str());
        QCOMPARE(self.card, std::string("dual"));
    }

    void scriptSavedWithoutKeysNamesTheMaskedKey() {
        RecordASession();
        CSessionLogDlg* log = OpenLog();
        QVERIFY(!log->IncludeKeys()->isChecked());
        const QString path = m_dir->filePath(QStringLiteral("masked.tvs"));
        QString error;
        QVERIFY2(log->SaveScript(path, error), qPrintable(error));
        const QString script = Read(path);
        QVERIFY(!script.contains(QStringLiteral("FF FF FF FF FF FF")));
        const QString loginLine = QString::number(LineOf(script, QStringLiteral("MifareLogin(")));
        const Replay replay = RunScript(path);
        QCOMPARE(replay.exitCode, 2);
        QVERIFY2(replay.output.contains(path + QLatin1Char(':') + loginLine + QStringLiteral(":42: the key is masked (**)")),
                 qPrintable(replay.output));
    }
};

QTEST_MAIN(SessionLogTest)
#include "session_log_test.moc"
