// SPDX-License-Identifier: Apache-2.0
// Closing: Enter pulls the form and closes only when every field is valid;
// Escape and the close box close at once.
#include "tests/gui/main_window_fixture.h"

using namespace main_window_test;

class MainWindowClosingTest : public MainWindowFixture {
    Q_OBJECT

private slots:
    void enterWithInvalidFieldStaysOpen_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("letters in Beep duration") << id::kBeepMsEdit << "abc" << "Enter an integer.";
        QTest::newRow("empty LED value") << id::kLedValueEdit << "" << "Enter an integer.";
        QTest::newRow("length 256") << id::kEepromLengthEdit << "256" << "Enter an integer between 0 and 255.";
        QTest::newRow("length -1") << id::kEepromLengthEdit << "-1" << "Enter an integer between 0 and 255.";
    }

    void enterWithInvalidFieldStaysOpen() {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, prompt);
        ShowActive();
        Edit(field)->setText(text);
        Edit(id::kKeyEdit)->setFocus();
        QTest::keyClick(Edit(id::kKeyEdit), Qt::Key_Return);
        QCOMPARE(m_reports, (std::vector<std::string>{prompt.toStdString()}));
        QVERIFY(m_dlg->isVisible());
        QCOMPARE(QApplication::focusWidget(), Item(field));
        QCOMPARE(Edit(field)->selectedText(), text);

        // Escape closes at once, invalid field and all.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!m_dlg->isVisible());
        QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
        QCOMPARE(m_reports.size(), size_t{1});
    }

    void enterWithValidFieldsCloses_data() {
        QTest::addColumn<int>("from");
        QTest::newRow("in an edit") << id::kBeepMsEdit;
        QTest::newRow("in a list") << id::kWriteBlockList;
        QTest::newRow("on OK") << id::kOk;
    }

    void enterWithValidFieldsCloses() {
        QFETCH(int, from);
        ShowActive();
        Edit(id::kBeepMsEdit)->setText(QStringLiteral("70"));
        Item(from)->setFocus();
        QTest::keyClick(Item(from), Qt::Key_Return);
        QVERIFY(m_reports.empty());
        QVERIFY(!m_dlg->isVisible());
        QCOMPARE(m_dlg->result(), int(QDialog::Accepted));
        QCOMPARE(m_dlg->Console().Record().m_nBeepMs, 70);  // the closing pull read the form
        QVERIFY(m_reader->calls.empty());
    }

    void closeBoxClosesAtOnce() {
        ShowActive();
        Edit(id::kBeepMsEdit)->setText(QStringLiteral("abc"));
        QVERIFY(m_dlg->close());
        QVERIFY(!m_dlg->isVisible());
        QCOMPARE(m_dlg->result(), int(QDialog::Rejected));
        QVERIFY(m_reports.empty());
    }
};

QTEST_MAIN(MainWindowClosingTest)
#include "main_window_closing_test.moc"
