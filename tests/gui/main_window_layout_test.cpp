// SPDX-License-Identifier: Apache-2.0
// Layout in the real font: every caption whole, nothing overlapping or
// leaving the window, and dialog units turned into pixels.
#include "tests/gui/main_window_fixture.h"

using namespace main_window_test;

namespace {

// Where a control draws: a label only as far as its wrapped text reaches.
QRect DrawnRect(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && !label->text().isEmpty()) {
        const QRect text = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000),
                                                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                                             label->text().trimmed());
        return text.translated(label->pos());
    }
    return widget->geometry();
}

// What a control needs to show its caption whole, or an empty string.
QString CaptionProblem(QWidget* widget) {
    const QFontMetrics metrics = widget->fontMetrics();
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty()) return {};
        const QRect needed = metrics.boundingRect(QRect(0, 0, label->width(), 10000),
                                                  Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                                  label->text().trimmed());
        if (needed.width() > label->width() || needed.height() > label->height()) {
            return QStringLiteral("label \"%1\" needs %2x%3 in %4x%5")
                .arg(label->text())
                .arg(needed.width())
                .arg(needed.height())
                .arg(label->width())
                .arg(label->height());
        }
        return {};
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        QSize needed(metrics.horizontalAdvance(button->text()), metrics.height());
        if (qobject_cast<QRadioButton*>(button) != nullptr) {
            const QStyle* style = button->style();
            needed.rwidth() += style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, button) +
                               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, button);
            needed.setHeight(
                std::max(needed.height(), style->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &option, button)));
        } else {
            needed.rwidth() += 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        }
        if (needed.width() > button->width() || needed.height() > button->height()) {
            return QStringLiteral("button \"%1\" needs %2x%3 in %4x%5")
                .arg(button->text())
                .arg(needed.width())
                .arg(needed.height())
                .arg(button->width())
                .arg(button->height());
        }
        return {};
    }
    if (auto* list = qobject_cast<QComboBox*>(widget)) {
        if (list->minimumSizeHint().width() > list->width()) {
            return QStringLiteral("list %1 needs width %2 in %3")
                .arg(list->accessibleName())
                .arg(list->minimumSizeHint().width())
                .arg(list->width());
        }
        return {};
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (edit->minimumSizeHint().height() > edit->height()) {
            return QStringLiteral("edit %1 needs height %2 in %3")
                .arg(edit->accessibleName())
                .arg(edit->minimumSizeHint().height())
                .arg(edit->height());
        }
    }
    return {};
}

QStringList LayoutProblems(QWidget* window, const std::vector<QWidget*>& controls) {
    QStringList problems;
    std::vector<QWidget*> drawn;
    for (QWidget* control : controls) {
        if (control->isHidden()) continue;
        if (const QString problem = CaptionProblem(control); !problem.isEmpty()) problems << problem;
        if (!window->rect().contains(control->geometry())) {
            problems << QStringLiteral("%1 leaves the window").arg(control->accessibleDescription());
        }
        // Group boxes frame their neighbours by design.
        if (qobject_cast<QGroupBox*>(control) == nullptr) drawn.push_back(control);
    }
    for (size_t i = 0; i < drawn.size(); ++i) {
        for (size_t j = i + 1; j < drawn.size(); ++j) {
            if (DrawnRect(drawn[i]).intersects(DrawnRect(drawn[j]))) {
                problems << QStringLiteral("\"%1\" (%2) overlaps \"%3\" (%4)")
                                .arg(drawn[i]->accessibleName(), drawn[i]->accessibleDescription(),
                                     drawn[j]->accessibleName(), drawn[j]->accessibleDescription());
            }
        }
    }
    return problems;
}

}  // namespace

class MainWindowLayoutTest : public MainWindowFixture {
    Q_OBJECT

private slots:
    void layoutShowsEveryCaptionWhole() {
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
        const QStringList problems = LayoutProblems(m_dlg.get(), m_dlg->Controls());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void aboutLayoutShowsEveryCaptionWhole() {
        CAboutDlg about(m_dlg.get());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        std::vector<QWidget*> controls;
        for (QWidget* child : about.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) controls.push_back(child);
        QCOMPARE(controls.size(), size_t{4});
        const QStringList problems = LayoutProblems(&about, controls);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void dialogUnits_data() {
        QTest::addColumn<double>("charWidth");
        QTest::addColumn<int>("charHeight");
        QTest::addColumn<QRect>("dlu");
        QTest::addColumn<QRect>("pixels");
        // The classic 8-point dialog font: 6 x 13 pixels.
        QTest::newRow("window, 6 x 13") << 6.0 << 13 << QRect(0, 0, 418, 426) << QRect(0, 0, 627, 692);
        QTest::newRow("Version, 6 x 13") << 6.0 << 13 << QRect(8, 6, 50, 14) << QRect(12, 10, 75, 23);
        QTest::newRow("fractional width") << 7.4 << 14 << QRect(68, 93, 24, 8) << QRect(126, 163, 44, 14);
    }

    void dialogUnits() {
        QFETCH(double, charWidth);
        QFETCH(int, charHeight);
        QFETCH(QRect, dlu);
        QFETCH(QRect, pixels);
        const DialogUnits units(charWidth, charHeight);
        QCOMPARE(units.Rect(dlu.x(), dlu.y(), dlu.width(), dlu.height()), pixels);
    }

    void neighboursTouchWithoutGap() {
        // Controls that touch in dialog units touch in pixels, whatever the
        // rounding: the EEPROM data edit ends where its hint begins.
        const DialogUnits units(7.37, 14);
        const QRect edit = units.Rect(129, 370, 78, 14);
        const QRect hint = units.Rect(109, 384, 95, 8);
        QCOMPARE(edit.bottom() + 1, hint.top());
    }
};

QTEST_MAIN(MainWindowLayoutTest)
#include "main_window_layout_test.moc"
