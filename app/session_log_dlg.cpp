// SPDX-License-Identifier: Apache-2.0
#include "app/session_log_dlg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>

CSessionLogDlg::CSessionLogDlg(QWidget* owner, script::RecordingReader& recorder)
    : QDialog(owner), m_recorder(recorder) {
    setWindowTitle(QStringLiteral("Session log"));
    setModal(false);
    m_log = new QPlainTextEdit(this);
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_log->setAccessibleName(QStringLiteral("Session log"));
    m_includeKeys = new QCheckBox(QStringLiteral("Include &keys"), this);
    m_includeKeys->setToolTip(QStringLiteral("Save the keys in the clear, so that the script replays as it is"));
    m_save = new QPushButton(QStringLiteral("&Save as script..."), this);
    m_clear = new QPushButton(QStringLiteral("C&lear"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    m_save->setAutoDefault(false);
    m_clear->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_includeKeys);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_clear);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_log);
    layout->addLayout(buttons);
    resize(720, 360);

    connect(m_save, &QPushButton::clicked, this, &CSessionLogDlg::OnSave);
    connect(m_clear, &QPushButton::clicked, this, &CSessionLogDlg::OnClear);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    for (const script::RecordedCall& call : m_recorder.Calls()) Append(call);
}

CSessionLogDlg::~CSessionLogDlg() = default;

void CSessionLogDlg::Append(const script::RecordedCall& call) {
    // A view on the newest line follows the calls; one the operator scrolled
    // elsewhere, or a selection, stays where it is.
    const QScrollBar* down = m_log->verticalScrollBar();
    const bool following = down->value() == down->maximum() && !m_log->textCursor().hasSelection();
    const int across = m_log->horizontalScrollBar()->value();
    // The view shows the keys masked; only a saved script may hold them.
    m_log->appendPlainText(QString::fromStdString(call.masked));
    if (following) {
        ShowNewestLine();
    } else {
        m_log->horizontalScrollBar()->setValue(across);
    }
}

void CSessionLogDlg::ShowNewestLine() {
    // The text cursor at the start of the newest line: whatever brings the
    // cursor into view (showing the window, a resize, the focus) then keeps
    // the start of the lines in sight, not the end of the last one.
    QTextCursor cursor = m_log->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock);
    m_log->setTextCursor(cursor);
    m_log->horizontalScrollBar()->setValue(0);
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
}

void CSessionLogDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ShowNewestLine();
}

bool CSessionLogDlg::SaveScript(const QString& path, QString& error) {
    const bool withKeys = m_includeKeys->isChecked();
    const std::string text = m_recorder.ScriptText(withKeys);
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, withKeys ? 0600 : 0666);
    bool written = fd >= 0;
    // An existing file keeps its mode on open: with keys, make it the owner's alone.
    if (written && withKeys) written = fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
    const int savedErrno = errno;
    if (fd >= 0 && ::close(fd) != 0 && written) written = false;
    if (!written) error = QStringLiteral("Cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(savedErrno)));
    return written;
}

void CSessionLogDlg::OnSave() {
    QFileDialog dialog(this, QStringLiteral("Save as script"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Telvorin scripts (*.tvs);;All files (*)"));
    dialog.setDefaultSuffix(QStringLiteral("tvs"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QString error;
    if (!SaveScript(dialog.selectedFiles().constFirst(), error)) {
        QMessageBox::warning(this, windowTitle(), error);
    }
}

void CSessionLogDlg::OnClear() {
    m_recorder.Clear();
    m_log->clear();
}
