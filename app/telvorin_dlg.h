// SPDX-License-Identifier: Apache-2.0
// The main window: the form of 89 controls over the console. The window owns
// its form and its console (and with it the state record and every command
// handler); a control's event calls the console's handler named after it.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/qt_form.h"
#include "reader/reader_api.h"
#include "app/session_log_dlg.h"
#include "console/telvorin_console.h"
#include "session_script/recording_reader.h"

class QMenu;

// Where the icon of a minimised window is drawn: centred in the client area,
// the halves rounded as integer division rounds, toward zero.
QPoint MinimizedIconOrigin(QSize client, QSize icon);

class CTelvorinDlg : public QDialog {
    Q_OBJECT
public:
    // Builds the form, fills its lists, shows the record's values and runs
    // OnInitDialog. The window is shown by exec() or show(). The soak test
    // writes its log into logFolder; empty means the working directory.
    explicit CTelvorinDlg(reader::ReaderApi& reader, console::TickSource ticks = console::SteadyTickCount,
                          std::filesystem::path logFolder = {});
    ~CTelvorinDlg() override;

    QtForm& Form() { return m_qtForm; }
    console::TelvorinConsole& Console() { return m_console; }
    // true pulls the form into the record, false pushes the record.
    bool UpdateData(bool saveAndValidate = true) { return m_console.UpdateData(saveAndValidate); }
    // The control with an ID, or nullptr.
    QWidget* GetDlgItem(int id) const { return m_qtForm.Control(id); }
    // The controls in template order: Controls()[n - 1] is the control # n.
    const std::vector<QWidget*>& Controls() const { return m_controls; }

    // The window menu: Close, a separator, the Session log entry, then a
    // separator and the About entry, the last. It opens on a right click on the form, Shift+F10
    // or the Menu key.
    QMenu* GetSystemMenu() const { return m_systemMenu; }
    // A command of the window menu. Its low four bits belong to the window
    // manager and are ignored, as is everything above the low sixteen.
    void OnSysCommand(unsigned nID, std::intptr_t lParam = 0);
    QIcon OnQueryDragIcon() const { return m_hIcon; }

    // Every call the console made in this session, as script lines.
    script::RecordingReader& SessionRecorder() { return m_sessionRecorder; }
    // The session log window, once "Session log..." opened it; nullptr before.
    CSessionLogDlg* SessionLog() const { return m_sessionLog; }

    // OK and Enter: pull the form, and close only when every field is valid.
    void accept() override;

protected:
    bool OnInitDialog();
    void OnPaint(QPaintEvent* event);

    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateFormControls();
    void AddInitialListItems();
    void ConnectRoutes();
    void ShowSystemMenu(const QPoint& where);
    void ShowSessionLog();

    // The form and the recorder before the console, which keeps references
    // to them: the console calls the reader through the recorder.
    QtForm m_qtForm;
    script::RecordingReader m_sessionRecorder;
    console::TelvorinConsole m_console;
    QIcon m_hIcon;
    std::vector<QWidget*> m_controls;
    QMenu* m_systemMenu = nullptr;
    QPointer<CSessionLogDlg> m_sessionLog;
};
