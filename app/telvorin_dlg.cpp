// SPDX-License-Identifier: Apache-2.0
#include "app/telvorin_dlg.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <array>

#include "app/about_dlg.h"
#include "app/session_log_dlg.h"
#include "app/session_origin.h"
#include "app/app_icon.h"
#include "console/control_ids.h"
#include "console/form_controls.h"
#include "res/main_form.h"
#include "app/main_form_template.h"
#include "app/resource.h"

namespace {

namespace id = console::ids;
using Console = console::TelvorinConsole;

enum class Event { Clicked, SelectionChanged };

struct Route {
    int id;
    Event event;
    void (Console::*handler)();
};

// Every control event the window answers, and the handler it runs. No other
// control raises a command: the other lists, the edits and the radio buttons
// only change what the next pull reads.
const std::array<Route, 27> kRoutes = {{
    {id::kRequest, Event::Clicked, &Console::OnBnClickedRequest},
    {id::kSelect, Event::Clicked, &Console::OnBnClickedSelect},
    {id::kHalt, Event::Clicked, &Console::OnBnClickedHalt},
    {id::kSectorList, Event::SelectionChanged, &Console::OnCbnSelchangeSector},
    {id::kLogin, Event::Clicked, &Console::OnBnClickedLogin},
    {id::kChangeKey, Event::Clicked, &Console::OnBnClickedChangeKey},
    {id::kRead, Event::Clicked, &Console::OnBnClickedRead},
    {id::kWrite, Event::Clicked, &Console::OnBnClickedWrite},
    {id::kReadValue, Event::Clicked, &Console::OnBnClickedReadValue},
    {id::kWriteValue, Event::Clicked, &Console::OnBnClickedWriteValue},
    {id::kIncrement, Event::Clicked, &Console::OnBnClickedIncrement},
    {id::kDecrement, Event::Clicked, &Console::OnBnClickedDecrement},
    {id::kGetAts, Event::Clicked, &Console::OnBnClickedGetAts},
    {id::kSend, Event::Clicked, &Console::OnBnClickedSend},
    {id::kDeselect, Event::Clicked, &Console::OnBnClickedDeselect},
    {id::kVersion, Event::Clicked, &Console::OnBnClickedVersion},
    {id::kPowerUp, Event::Clicked, &Console::OnBnClickedPowerUp},
    {id::kPowerDown, Event::Clicked, &Console::OnBnClickedPowerDown},
    {id::kBeep, Event::Clicked, &Console::OnBnClickedBeep},
    {id::kRepeatBeep, Event::Clicked, &Console::OnBnClickedRepeatBeep},
    {id::kLed, Event::Clicked, &Console::OnBnClickedLed},
    {id::kEepromRead, Event::Clicked, &Console::OnBnClickedEepromRead},
    {id::kEepromWrite, Event::Clicked, &Console::OnBnClickedEepromWrite},
    {id::kVesk, Event::Clicked, &Console::OnBnClickedVesk},
    {id::kVesk2, Event::Clicked, &Console::OnBnClickedVesk2},
    {id::kNoReply, Event::Clicked, &Console::OnBnClickedNoReply},
    {id::kTest, Event::Clicked, &Console::OnBnClickedTest},
}};

// The string table.
QString LoadResourceString(int resourceId) {
    return resourceId == IDS_ABOUTBOX ? QStringLiteral("&About Telvorin...") : QString();
}

}  // namespace

QPoint MinimizedIconOrigin(QSize client, QSize icon) {
    return QPoint((client.width() - icon.width() + 1) / 2, (client.height() - icon.height() + 1) / 2);
}

CTelvorinDlg::CTelvorinDlg(reader::ReaderApi& reader, console::TickSource ticks, std::filesystem::path logFolder)
    : QDialog(nullptr),
      m_qtForm(this),
      m_sessionRecorder(reader),
      m_console(m_sessionRecorder, m_qtForm, std::move(ticks), std::move(logFolder)),
      m_hIcon(LoadApplicationIcon()) {
    setWindowTitle(QString::fromLatin1(console::kMainFormCaption));
    // A caption with the window menu and the close box; no minimise or
    // maximise box, no sizing border.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    const DialogUnits units(QApplication::font());
    setFixedSize(units.Size(kMainFormWidth, kMainFormHeight));

    // What opening a dialog from its template does: the controls in template
    // order, the lists' initial items, a push of the record as constructed;
    // then the window's own initialisation.
    CreateFormControls();
    AddInitialListItems();
    ConnectRoutes();
    UpdateData(false);
    OnInitDialog();
    // Alt+Space opens the window menu, as a window manager's does; on a
    // desktop without one the key would otherwise reach the focused button
    // as a Space and press it again.
    auto* windowMenuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(windowMenuKey, &QShortcut::activated, this, [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
    // The session log's header names the library, reader and card.
    m_sessionRecorder.SetOrigin(ThisSessionOrigin());
    m_sessionRecorder.SetListener([this](const script::RecordedCall& call) {
        if (m_sessionLog) m_sessionLog->Append(call);
    });
}

// The log window goes first: it refers to the recorder, a member.
CTelvorinDlg::~CTelvorinDlg() { delete m_sessionLog; }

void CTelvorinDlg::CreateFormControls() {
    m_controls = CreateControls(this, MainFormTemplate(), DialogUnits(QApplication::font()));
    m_qtForm.Attach(MainFormTemplate(), m_controls);
}

void CTelvorinDlg::AddInitialListItems() {
    for (const console::InitialListItems& list : console::MainFormInitialListItems()) {
        for (const std::string& item : list.items) m_qtForm.AddListItem(list.id, item);
    }
}

void CTelvorinDlg::ConnectRoutes() {
    for (const Route& route : kRoutes) {
        const auto handler = route.handler;
        if (route.event == Event::Clicked) {
            auto* button = qobject_cast<QPushButton*>(GetDlgItem(route.id));
            connect(button, &QPushButton::clicked, this, [this, handler] { (m_console.*handler)(); });
        } else {
            // Sent when the operator picks an entry, not when the program
            // selects one.
            auto* list = qobject_cast<QComboBox*>(GetDlgItem(route.id));
            connect(list, &QComboBox::activated, this, [this, handler] { (m_console.*handler)(); });
        }
    }
    connect(qobject_cast<QPushButton*>(GetDlgItem(id::kOk)), &QPushButton::clicked, this, &CTelvorinDlg::accept);
}

bool CTelvorinDlg::OnInitDialog() {
    // The window menu of the X11 window managers cannot be extended, so the
    // window keeps its own: Close, a separator, the session log, and last a
    // separator followed by the About entry, as the form ends it.
    m_systemMenu = new QMenu(this);
    m_systemMenu->addAction(QStringLiteral("&Close\tAlt+F4"))->setData(SC_CLOSE);
    m_systemMenu->addSeparator();
    m_systemMenu->addAction(QStringLiteral("&Session log..."))->setData(IDM_SESSIONLOG);
    const QString about = LoadResourceString(IDS_ABOUTBOX);
    if (!about.isEmpty()) {
        m_systemMenu->addSeparator();
        m_systemMenu->addAction(about)->setData(IDM_ABOUTBOX);
    }

    // One icon serves as the big and the small icon.
    setWindowIcon(m_hIcon);

    m_console.ApplyOpenedDefaultsAndPush();
    // The first control in tab order, "OK", takes the focus.
    GetDlgItem(id::kOk)->setFocus(Qt::OtherFocusReason);
    return true;
}

void CTelvorinDlg::OnSysCommand(unsigned nID, std::intptr_t /*lParam*/) {
    if ((nID & kSysCommandMask) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.exec();
    } else if ((nID & kSysCommandMask) == IDM_SESSIONLOG) {
        ShowSessionLog();
    } else if ((nID & kSysCommandMask) == SC_CLOSE) {
        reject();
    }
}

void CTelvorinDlg::ShowSessionLog() {
    if (!m_sessionLog) m_sessionLog = new CSessionLogDlg(this, m_sessionRecorder);
    m_sessionLog->show();
    m_sessionLog->raise();
    m_sessionLog->activateWindow();
}

void CTelvorinDlg::contextMenuEvent(QContextMenuEvent* event) {
    ShowSystemMenu(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : mapToGlobal(QPoint(0, 0)));
}

void CTelvorinDlg::keyPressEvent(QKeyEvent* event) {
    // The Menu key arrives as a context menu event; Shift+F10 does not.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        ShowSystemMenu(mapToGlobal(QPoint(0, 0)));
        return;
    }
    QDialog::keyPressEvent(event);
}

void CTelvorinDlg::ShowSystemMenu(const QPoint& where) {
    if (const QAction* chosen = m_systemMenu->exec(where)) OnSysCommand(chosen->data().toUInt());
}

void CTelvorinDlg::accept() {
    if (UpdateData(true)) QDialog::accept();
}

void CTelvorinDlg::paintEvent(QPaintEvent* event) { OnPaint(event); }

void CTelvorinDlg::OnPaint(QPaintEvent* event) {
    if (!isMinimized()) {
        QDialog::paintEvent(event);
        return;
    }
    // Window managers that still draw a minimised window get the icon in the
    // middle of the erased client area.
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const int extent = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
    const QSize icon(extent, extent);
    painter.drawPixmap(QRect(MinimizedIconOrigin(size(), icon), icon), m_hIcon.pixmap(icon));
}
