// SPDX-License-Identifier: Apache-2.0
#include "app/list_accessibility.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>

namespace {

class NamedListAccessible final : public QAccessibleWidget {
public:
    explicit NamedListAccessible(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name: {
            const QString field = List()->accessibleName();
            const QString entry = List()->currentText();
            if (field.isEmpty()) return entry;
            return entry.isEmpty() ? field : field + QStringLiteral(": ") + entry;
        }
        case QAccessible::Value:
            return List()->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // The entries, as the opened list.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(List()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == List()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) return;
        if (List()->view()->isVisible()) {
            List()->hidePopup();
        } else {
            List()->showPopup();
        }
    }

private:
    QComboBox* List() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* NamedListFactory(const QString& className, QObject* object) {
    auto* list = qobject_cast<QComboBox*>(object);
    // The description is made once per list, maybe before its name is set.
    if (className != QLatin1String("QComboBox") || list == nullptr || list->isEditable()) return nullptr;
    return new NamedListAccessible(list);
}

}  // namespace

void InstallNamedListAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(NamedListFactory);
        return true;
    }();
    (void)installed;
}

void ConnectListAccessibility(QComboBox* list, QLabel* label) {
    if (label != nullptr) label->setBuddy(list);
    // Qt itself announces the new value; the name, which holds the entry
    // too, has changed with it.
    QObject::connect(list, &QComboBox::currentIndexChanged, list, [list] {
        QAccessibleEvent nameChanged(list, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&nameChanged);
    });
}
