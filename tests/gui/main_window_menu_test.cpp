// SPDX-License-Identifier: Apache-2.0
// The window menu (its commands, how it opens, the form's order of its
// entries), the About box and the window's icon.
#include <QSignalSpy>

#include "tests/gui/main_window_fixture.h"

using namespace main_window_test;

class MainWindowMenuTest : public MainWindowFixture {
    Q_OBJECT

private slots:
    // ---- Window menu and About box ----

    void windowMenuCommands_data() {
        QTest::addColumn<uint>("command");
        QTest::addColumn<bool>("opensAbout");
        QTest::addColumn<bool>("closes");
        QTest::newRow("About, 16") << 16u << true << false;
        QTest::newRow("17") << 17u << true << false;
        QTest::newRow("31") << 31u << true << false;
        QTest::newRow("16 with high bits") << 0x30010u << true << false;
        QTest::newRow("15") << 15u << false << false;
        QTest::newRow("32") << 32u << false << false;
        QTest::newRow("Close") << 0xF060u << false << true;
        QTest::newRow("Close, low bits") << 0xF06Fu << false << true;
    }

    void windowMenuCommands() {
        QFETCH(uint, command);
        QFETCH(bool, opensAbout);
        QFETCH(bool, closes);
        ShowActive();
        bool blockedOwner = false;
        ModalWatch<CAboutDlg> about([&](CAboutDlg* box) {
            QCOMPARE(box->windowTitle(), QStringLiteral("About Telvorin"));
            QCOMPARE(box->parentWidget(), m_dlg.get());
            blockedOwner = box->isModal() && QApplication::activeModalWidget() == box;
            const auto labels = box->findChildren<QLabel*>();
            QStringList texts;
            bool hasIcon = false;
            for (QLabel* label : labels) {
                texts << label->text();
                hasIcon = hasIcon || !label->pixmap().isNull();
            }
            QVERIFY(texts.contains(QStringLiteral("Telvorin Version " TELVORIN_VERSION)));
            QVERIFY(hasIcon);
            QPushButton* ok = box->findChild<QPushButton*>();
            QCOMPARE(ok->text(), QStringLiteral("OK"));
            ok->click();
        });
        m_dlg->OnSysCommand(command);
        QCOMPARE(about.Seen() == 1, opensAbout);
        QCOMPARE(blockedOwner, opensAbout);
        QCOMPARE(m_dlg->isVisible(), !closes);
    }

    void contextMenuOffersAbout_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("right click") << "right click";
        QTest::newRow("Menu key") << "Menu key";
        QTest::newRow("Shift+F10") << "Shift+F10";
        QTest::newRow("Alt+Space") << "Alt+Space";
    }

    void contextMenuOffersAbout() {
        QFETCH(QString, how);
        ShowActive();
        QStringList menuTexts;
        ModalWatch<CAboutDlg> about([](CAboutDlg* box) { box->reject(); });
        ModalWatch<QMenu> menu(
            [&](QMenu* popup) {
                const auto actions = popup->actions();
                for (QAction* action : actions) menuTexts << (action->isSeparator() ? QStringLiteral("-") : action->text());
                popup->setActiveAction(actions.last());
                QTest::keyClick(popup, Qt::Key_Return);
            },
            /*popup=*/true);
        // A right click on the form's background, between the Halt button
        // and the Mifare I group.
        const QPoint background = Item(id::kHalt)->geometry().bottomLeft() + QPoint(0, 4);
        QCOMPARE(m_dlg->childAt(background), nullptr);
        Button(id::kSelect)->setFocus();
        QSignalSpy selectPressed(Button(id::kSelect), &QAbstractButton::pressed);
        if (how == QLatin1String("right click")) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, background, m_dlg->mapToGlobal(background));
            QApplication::sendEvent(m_dlg.get(), &event);
        } else if (how == QLatin1String("Menu key")) {
            // The platform turns the Menu key into a context menu event for
            // the focused control, which passes it on to the window.
            QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), Button(id::kSelect)->mapToGlobal(QPoint(1, 1)));
            QApplication::sendEvent(Button(id::kSelect), &event);
        } else if (how == QLatin1String("Alt+Space")) {
            QTest::keyClick(Button(id::kSelect), Qt::Key_Space, Qt::AltModifier);
        } else {
            QTest::keyClick(Button(id::kSelect), Qt::Key_F10, Qt::ShiftModifier);
        }
        QCOMPARE(menu.Seen(), 1);
        QCOMPARE(selectPressed.count(), 0);  // the key opened the menu and pressed no button
        // The form's rule: the menu ends with a separator followed by the
        // About entry; whatever is added goes before that separator.
        QVERIFY(menuTexts.size() >= 2);
        QCOMPARE(menuTexts.sliced(menuTexts.size() - 2),
                 (QStringList{QStringLiteral("-"), QStringLiteral("&About Telvorin...")}));
        QCOMPARE(menuTexts, (QStringList{QStringLiteral("&Close\tAlt+F4"), QStringLiteral("-"),
                                         QStringLiteral("&Session log..."), QStringLiteral("-"),
                                         QStringLiteral("&About Telvorin...")}));
        QCOMPARE(about.Seen(), 1);
        QVERIFY(m_dlg->isVisible());
    }

    // ---- Icon ----

    void icon() {
        const QList<QSize> sizes = m_dlg->windowIcon().availableSizes();
        for (int extent : {16, 32, 48}) QVERIFY(sizes.contains(QSize(extent, extent)));
        QCOMPARE(m_dlg->OnQueryDragIcon().cacheKey(), m_dlg->windowIcon().cacheKey());
    }

    void minimizedIconOrigin_data() {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QPoint>("origin");
        QTest::newRow("100 x 51") << QSize(100, 51) << QPoint(34, 10);
        QTest::newRow("0 x 0") << QSize(0, 0) << QPoint(-15, -15);
        QTest::newRow("odd both ways") << QSize(33, 31) << QPoint(1, 0);
    }

    void minimizedIconOrigin() {
        QFETCH(QSize, client);
        QFETCH(QPoint, origin);
        QCOMPARE(MinimizedIconOrigin(client, QSize(32, 32)), origin);
    }
};

QTEST_MAIN(MainWindowMenuTest)
#include "main_window_menu_test.moc"
