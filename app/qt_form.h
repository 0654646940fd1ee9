// SPDX-License-Identifier: Apache-2.0
// The console's form drawn with Qt widgets: controls are found by their ID,
// and reports are modal message boxes owned by the window.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/dialog_template.h"
#include "console/form.h"

class QWidget;

// The application's title: the executable's file name without its extension.
// It captions every report.
QString ApplicationTitle();

// Shows one report: a modal box owned by owner, with the text, a single OK
// button, the warning icon or none, captioned with the application's title;
// a detail behind the box's "Show Details..." button when there is one.
// Returns when the operator closes it.
void ShowReportBox(QWidget* owner, const QString& text, console::ReportIcon icon, const QString& detail = {});

class QtForm final : public console::Form {
public:
    // Receives every report in place of the message box (tests); the detail
    // is the box's alone.
    using ReportSink = std::function<void(const std::string& text, console::ReportIcon icon)>;

    explicit QtForm(QWidget* owner);

    // Takes the controls created from a template; rows and widgets match.
    void Attach(std::span<const ControlTemplate> rows, const std::vector<QWidget*>& widgets);
    QWidget* Control(int id) const;

    // An empty sink restores the message box.
    void SetReportSink(ReportSink sink) { m_reportSink = std::move(sink); }

    std::string GetText(int id) const override;
    void SetText(int id, const std::string& text) override;
    int GetListIndex(int id) const override;
    void SetListIndex(int id, int index) override;
    void ClearList(int id) override;
    void AddListItem(int id, const std::string& text) override;
    int GetRadioIndex(int firstId) const override;
    void SetRadioIndex(int firstId, int index) override;
    void FocusAndSelect(int id) override;
    void EnableControl(int id, bool enabled) override;
    void Report(const std::string& text, console::ReportIcon icon = console::ReportIcon::Warning,
                const std::string& detail = {}) override;

private:
    template <typename Widget>
    Widget* As(int id) const;

    QWidget* m_owner;
    std::map<int, QWidget*> m_controls;
    std::set<int> m_sortedLists;
    ReportSink m_reportSink;
};
