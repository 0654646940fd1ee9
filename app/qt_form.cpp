// SPDX-License-Identifier: Apache-2.0
#include "app/qt_form.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QStyle>
#include <QTextEdit>
#include <algorithm>
#include <cassert>

namespace {
// The console works in bytes, one character per byte, as the reader's EEPROM
// text is: Latin-1 keeps every byte value through a read and a write back.
std::string Bytes(const QString& text) { return text.toLatin1().toStdString(); }
QString Characters(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
}  // namespace

QString ApplicationTitle() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

void ShowReportBox(QWidget* owner, const QString& text, console::ReportIcon icon, const QString& detail) {
    QMessageBox box(icon == console::ReportIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    ApplicationTitle(), text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    if (!detail.isEmpty()) {
        box.setDetailedText(detail);
        // The details' own view is narrow and breaks anywhere, so a status
        // name would be cut mid-word: wrap at spaces, as wide as the longest word.
        if (auto* view = box.findChild<QTextEdit*>()) {
            view->setWordWrapMode(QTextOption::WordWrap);
            int widest = 0;
            for (const QString& word : detail.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                widest = std::max(widest, view->fontMetrics().horizontalAdvance(word));
            }
            const int chrome = 2 * view->frameWidth() + 2 * static_cast<int>(view->document()->documentMargin()) +
                               view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
            view->setMinimumWidth(std::max(view->minimumWidth(), widest + chrome));
        }
    }
    box.exec();
}

QtForm::QtForm(QWidget* owner) : m_owner(owner) {}

void QtForm::Attach(std::span<const ControlTemplate> rows, const std::vector<QWidget*>& widgets) {
    assert(rows.size() == widgets.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].id == -1) continue;
        m_controls[rows[i].id] = widgets[i];
        if (rows[i].kind == ControlKind::SortedList) m_sortedLists.insert(rows[i].id);
    }
}

QWidget* QtForm::Control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

template <typename Widget>
Widget* QtForm::As(int id) const {
    return qobject_cast<Widget*>(Control(id));
}

std::string QtForm::GetText(int id) const {
    if (auto* edit = As<QLineEdit>(id)) return Bytes(edit->text());
    if (auto* button = As<QAbstractButton>(id)) return Bytes(button->text());
    if (auto* label = As<QLabel>(id)) return Bytes(label->text());
    return {};
}

void QtForm::SetText(int id, const std::string& text) {
    const QString value = Characters(text);
    if (auto* edit = As<QLineEdit>(id)) {
        edit->setText(value);
    } else if (auto* button = As<QAbstractButton>(id)) {
        button->setText(value);
    } else if (auto* label = As<QLabel>(id)) {
        label->setText(value);
    }
}

int QtForm::GetListIndex(int id) const {
    auto* list = As<QComboBox>(id);
    return list == nullptr ? -1 : list->currentIndex();
}

void QtForm::SetListIndex(int id, int index) {
    if (auto* list = As<QComboBox>(id)) list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

void QtForm::ClearList(int id) {
    if (auto* list = As<QComboBox>(id)) list->clear();
}

void QtForm::AddListItem(int id, const std::string& text) {
    auto* list = As<QComboBox>(id);
    if (list == nullptr) return;
    const QString item = Characters(text);
    int position = list->count();
    if (m_sortedLists.contains(id)) {
        // Sorted lists keep their entries in case-insensitive text order; an
        // entry goes after those that compare equal to it.
        position = 0;
        while (position < list->count() && list->itemText(position).compare(item, Qt::CaseInsensitive) <= 0) {
            ++position;
        }
    }
    list->insertItem(position, item);
}

int QtForm::GetRadioIndex(int firstId) const {
    auto* first = As<QRadioButton>(firstId);
    if (first == nullptr || first->group() == nullptr) return -1;
    return first->group()->checkedId();
}

void QtForm::SetRadioIndex(int firstId, int index) {
    auto* first = As<QRadioButton>(firstId);
    if (first == nullptr || first->group() == nullptr) return;
    QButtonGroup* group = first->group();
    // An exclusive group cannot be left with no button marked; lift that for
    // as long as the marks are set.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons()) button->setChecked(group->id(button) == index);
    group->setExclusive(true);
}

void QtForm::FocusAndSelect(int id) {
    QWidget* control = Control(id);
    if (control == nullptr) return;
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

void QtForm::EnableControl(int id, bool enabled) {
    if (QWidget* control = Control(id)) control->setEnabled(enabled);
}

void QtForm::Report(const std::string& text, console::ReportIcon icon, const std::string& detail) {
    if (m_reportSink) {
        m_reportSink(text, icon);
        return;
    }
    ShowReportBox(m_owner, Characters(text), icon, Characters(detail));
}
