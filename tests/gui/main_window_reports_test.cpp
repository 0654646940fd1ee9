// SPDX-License-Identifier: Apache-2.0
// Reports in real message boxes: icon, text, and the status's name and
// meaning behind "Show Details...".
#include <QTextEdit>

#include "tests/gui/main_window_fixture.h"

using namespace main_window_test;

class MainWindowReportsTest : public MainWindowFixture {
    Q_OBJECT

private slots:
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
                                 << "BRISKOLT_NO_CARD (0x01): no card answered in the field. Put a card on the "
                                    "reader, then press Select.";
        QTest::newRow("pcscd not running") << 0x13 << false << "Status: 13"
                                           << "BRISKOLT_PCSC_NO_SERVICE (0x13): the PC/SC service (pcscd) is not "
                                              "running. Start it (sudo systemctl start pcscd, or sudo pcscd without "
                                              "systemd), then press Select.";
        QTest::newRow("not authenticated")
            << 4 << false << "Status: 04"
            << "BRISKOLT_NOT_AUTHENTICATED (0x04): the block's sector is not the authenticated one. Log in to the "
               "block's sector first (Login, with its key).";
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
        bool detailWordsFit = true;
        bool detailWraps = true;
        QString title;
        QMessageBox::StandardButtons buttons;
        QWidget* owner = nullptr;
        ModalWatch<QMessageBox> watch([&](QMessageBox* box) {
            icon = box->icon();
            shownText = box->text();
            shownDetail = box->detailedText();
            // Every word of the details fits the details' view whole.
            if (const auto* view = box->findChild<QTextEdit*>(); view && !shownDetail.isEmpty()) {
                for (const QString& word : shownDetail.split(QLatin1Char(' '))) {
                    detailWordsFit = detailWordsFit && view->fontMetrics().horizontalAdvance(word) <
                                                           view->minimumWidth() - 2 * view->frameWidth();
                }
                detailWraps = view->wordWrapMode() == QTextOption::WordWrap;
            }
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
        QVERIFY2(detailWordsFit, "a word of the details is wider than their view");
        QVERIFY2(detailWraps, "the details break words anywhere");
        // The application's title: this executable's name.
        QCOMPARE(title, QStringLiteral("telvorin_gui_reports_tests"));
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(owner, m_dlg.get());
        QVERIFY(m_dlg->isVisible());
    }
};

QTEST_MAIN(MainWindowReportsTest)
#include "main_window_reports_test.moc"
