// SPDX-License-Identifier: Apache-2.0
// Accessibility: every control's name as a screen reader hears it, lists
// that announce their entry, and no two inputs sharing a name.
#include "tests/gui/main_window_fixture.h"

using namespace main_window_test;

class MainWindowAccessibilityTest : public MainWindowFixture {
    Q_OBJECT

private slots:
    void accessibleNames_data() {
        QTest::addColumn<int>("controlId");
        QTest::addColumn<QString>("name");
        QTest::newRow("Login key") << id::kKeyEdit << "Login key";
        QTest::newRow("Write data") << id::kWriteDataEdit << "Write data";
        QTest::newRow("LED value") << id::kLedValueEdit << "LED value";
        QTest::newRow("EEPROM read length") << id::kEepromLengthEdit << "EEPROM read length";
        QTest::newRow("button by caption") << id::kRepeatBeep << "Repeat Beep";
        QTest::newRow("hidden button by caption") << id::kVesk2 << "Vesk 2";
        QTest::newRow("radio by caption") << id::kLedOffRadio << "Off";
    }

    void accessibleNames() {
        QFETCH(int, controlId);
        QFETCH(QString, name);
        QAccessibleInterface* control = QAccessible::queryAccessibleInterface(Item(controlId));
        QVERIFY(control != nullptr);
        QCOMPARE(control->text(QAccessible::Name), name);
        QCOMPARE(control->text(QAccessible::Description), QString::number(controlId));
    }

    // A list is known by its row and the entry it shows, without being
    // opened; its value is the entry, its label the one before it in the row.
    void listsShowTheirEntry_data() {
        QTest::addColumn<int>("controlId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("entry");
        QTest::newRow("Login sector") << id::kSectorList << "Login sector" << "Sector:" << "0x00";
        QTest::newRow("Login type") << id::kKeyTypeList << "Login type" << "Type:" << "0xAA";
        QTest::newRow("Read block") << id::kReadBlockList << "Read block" << "Block:" << "0x00";
        QTest::newRow("Write block") << id::kWriteBlockList << "Write block" << "Block:" << "0x00";
        QTest::newRow("Change Key sector") << id::kKeySectorList << "Change Key sector" << "Sector:" << "0x00";
        QTest::newRow("Change Key type") << id::kNewKeyTypeList << "Change Key type" << "Type:" << "0xAA";
        QTest::newRow("Read Value block") << id::kReadValueBlockList << "Read Value block" << "Block:" << "0x00";
        QTest::newRow("Write Value block") << id::kWriteValueBlockList << "Write Value block" << "Block:" << "0x00";
        QTest::newRow("Increment block") << id::kIncBlockList << "Increment block" << "Block:" << "0x00";
        QTest::newRow("Decrement block") << id::kDecBlockList << "Decrement block" << "Block:" << "0x00";
    }

    void listsShowTheirEntry() {
        QFETCH(int, controlId);
        QFETCH(QString, name);
        QFETCH(QString, label);
        QFETCH(QString, entry);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(Item(controlId));
        QVERIFY(list != nullptr);
        QCOMPARE(list->role(), QAccessible::ComboBox);
        QCOMPARE(list->text(QAccessible::Name), name + QStringLiteral(": ") + entry);
        QCOMPARE(list->text(QAccessible::Value), entry);
        QCOMPARE(list->text(QAccessible::Description), QString::number(controlId));
        QStringList labels;
        for (const auto& [other, relation] : list->relations(QAccessible::Label)) {
            labels << other->text(QAccessible::Name);
        }
        QCOMPARE(labels, QStringList{label});

        // Another entry: the name and value follow, and assistive technology
        // is told of both. (The Change Key row's type list has one entry.)
        if (List(controlId)->count() < 2) m_dlg->Form().AddListItem(controlId, "0xBB");
        std::vector<std::pair<QObject*, QAccessible::Event>> events;
        static std::vector<std::pair<QObject*, QAccessible::Event>>* sink = nullptr;
        sink = &events;
        // As when a screen reader is listening: Qt sends events only then.
        QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform != nullptr);
        platform->setActive(true);
        const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(
            [](QAccessibleEvent* event) { sink->emplace_back(event->object(), event->type()); });
        List(controlId)->setCurrentIndex(1);
        QAccessible::installUpdateHandler(previous);
        platform->setActive(false);
        const QString second = List(controlId)->itemText(1);
        QVERIFY(!second.isEmpty());
        QCOMPARE(list->text(QAccessible::Name), name + QStringLiteral(": ") + second);
        QCOMPARE(list->text(QAccessible::Value), second);
        QObject* const widget = Item(controlId);
        for (const QAccessible::Event expected : {QAccessible::NameChanged, QAccessible::ValueChanged}) {
            QVERIFY2(std::find(events.begin(), events.end(), std::pair{widget, expected}) != events.end(),
                     qPrintable(QString::number(expected, 16)));
        }

        // No entry at all: the row's name alone.
        List(controlId)->setCurrentIndex(-1);
        QCOMPARE(list->text(QAccessible::Name), name);
        QCOMPARE(list->text(QAccessible::Value), QString());
    }

    void everyInputHasItsOwnName() {
        std::set<QString> names;
        int inputs = 0;
        for (const ControlTemplate& row : MainFormTemplate()) {
            if (row.kind != ControlKind::Edit && row.kind != ControlKind::List && row.kind != ControlKind::SortedList) {
                continue;
            }
            ++inputs;
            const QString name = QAccessible::queryAccessibleInterface(Item(row.id))->text(QAccessible::Name);
            QVERIFY2(!name.isEmpty(), qPrintable(QString::number(row.id)));
            QVERIFY2(names.insert(name).second, qPrintable(name));
        }
        QCOMPARE(inputs, 25);
    }
};

QTEST_MAIN(MainWindowAccessibilityTest)
#include "main_window_accessibility_test.moc"
