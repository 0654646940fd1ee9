// SPDX-License-Identifier: Apache-2.0
#include "app/dialog_template.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "app/list_accessibility.h"

namespace {

constexpr char kLatinLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// A group box drawn as the form expects one: its frame fills the whole
// rectangle but for half a line at the top, and the title sits on the top
// edge of the frame. (Styles such as Fusion put the title above a shorter
// frame, which pushes the frame's top edge into the first row of controls.)
class GroupFrame final : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const QRectF frame = QRectF(rect()).adjusted(0.5, metrics.height() / 2 + 0.5, -0.5, -0.5);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(palette().color(QPalette::Window).darker(140));
        painter.drawRoundedRect(frame, 2, 2);
        if (title().isEmpty()) return;
        const int indent = metrics.averageCharWidth() + 2;
        const QRect text(indent, 0, metrics.horizontalAdvance(title()), metrics.height());
        painter.fillRect(text.adjusted(-2, 0, 2, 0), palette().window());
        style()->drawItemText(&painter, text, Qt::AlignLeft | Qt::AlignTop | Qt::TextHideMnemonic, palette(),
                              isEnabled(), title(), QPalette::WindowText);
    }
};

double LetterAverage(const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(QString::fromLatin1(kLatinLetters)) / 52.0;
}

QWidget* CreateWidget(const ControlTemplate& row, QWidget* parent, QButtonGroup*& radioGroup) {
    const QString caption = QString::fromUtf8(row.caption);
    switch (row.kind) {
    case ControlKind::Push:
    case ControlKind::DefaultPush:
    case ControlKind::HiddenPush: {
        auto* button = new QPushButton(caption, parent);
        if (row.kind == ControlKind::DefaultPush) button->setDefault(true);
        return button;
    }
    case ControlKind::Label:
    case ControlKind::Icon: {
        auto* label = new QLabel(caption, parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(row.kind == ControlKind::Label);
        return label;
    }
    case ControlKind::List:
    case ControlKind::SortedList:
        return new QComboBox(parent);
    case ControlKind::Edit:
        return new QLineEdit(caption, parent);
    case ControlKind::GroupBox: {
        auto* box = new GroupFrame(caption, parent);
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        return box;
    }
    case ControlKind::RadioFirst:
    case ControlKind::Radio: {
        auto* radio = new QRadioButton(caption, parent);
        // Radio buttons are reached by the mouse, not by the tab key.
        radio->setFocusPolicy(Qt::ClickFocus);
        if (row.kind == ControlKind::RadioFirst || radioGroup == nullptr) radioGroup = new QButtonGroup(parent);
        radioGroup->addButton(radio, static_cast<int>(radioGroup->buttons().size()));
        return radio;
    }
    }
    return nullptr;
}

QRect Geometry(const ControlTemplate& row, QWidget* widget, const DialogUnits& units) {
    QRect rect = units.Rect(row.x, row.y, row.w, row.h);
    switch (row.kind) {
    case ControlKind::List:
    case ControlKind::SortedList:
        // The template gives the height of the opened list; the closed list
        // is as high as the style draws one line.
        rect.setHeight(widget->sizeHint().height());
        break;
    case ControlKind::Icon:
        rect.setSize(QSize(32, 32));
        break;
    case ControlKind::Label: {
        const QFontMetrics metrics(widget->font());
        const QString text = static_cast<QLabel*>(widget)->text();
        if (rect.height() < 2 * metrics.lineSpacing() && !text.isEmpty()) {
            // Trailing spaces are never drawn, so they need no room.
            const int needed = metrics.horizontalAdvance(text.trimmed()) + 1;
            rect.setWidth(std::max(rect.width(), needed));
        }
        break;
    }
    default:
        break;
    }
    return rect;
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) : DialogUnits(LetterAverage(font), QFontMetrics(font).height()) {}

DialogUnits::DialogUnits(double averageCharWidth, int charHeight)
    : m_averageCharWidth(averageCharWidth), m_charHeight(charHeight) {}

int DialogUnits::X(int dlu) const { return static_cast<int>(std::lround(dlu * m_averageCharWidth / 4.0)); }

int DialogUnits::Y(int dlu) const { return static_cast<int>(std::lround(dlu * m_charHeight / 8.0)); }

QRect DialogUnits::Rect(int x, int y, int w, int h) const {
    const int left = X(x);
    const int top = Y(y);
    return QRect(left, top, X(x + w) - left, Y(y + h) - top);
}

QSize DialogUnits::Size(int w, int h) const { return QSize(X(w), Y(h)); }

std::vector<QWidget*> CreateControls(QWidget* parent, std::span<const ControlTemplate> controls,
                                     const DialogUnits& units) {
    std::vector<QWidget*> widgets;
    widgets.reserve(controls.size());
    QButtonGroup* radioGroup = nullptr;
    for (const ControlTemplate& row : controls) {
        QWidget* widget = CreateWidget(row, parent, radioGroup);
        widget->setGeometry(Geometry(row, widget, units));
        if (row.id != -1) widget->setAccessibleDescription(QString::number(row.id));
        if (row.accessibleName != nullptr) widget->setAccessibleName(QString::fromUtf8(row.accessibleName));
        if (row.kind == ControlKind::List || row.kind == ControlKind::SortedList) {
            const int openedList = units.Y(row.h) - widget->height();
            auto* list = static_cast<QComboBox*>(widget);
            list->setMaxVisibleItems(std::max(1, openedList / list->fontMetrics().height()));
            // Every list of a form follows the label of its row.
            QLabel* label = widgets.empty() ? nullptr : qobject_cast<QLabel*>(widgets.back());
            ConnectListAccessibility(list, label);
        }
        if (row.kind == ControlKind::HiddenPush) widget->setVisible(false);
        widgets.push_back(widget);
    }
    // Group boxes only frame the controls around them: keep them under
    // every other control, whatever their place in the template.
    for (QWidget* widget : widgets) {
        if (qobject_cast<QGroupBox*>(widget) != nullptr) widget->lower();
    }
    return widgets;
}
