// SPDX-License-Identifier: Apache-2.0
// The session log: a window beside the main one (not modal) listing this
// session's calls to the reader library and their outcomes as they happen,
// in the script format telvorin-run replays. "Save as script..." writes them
// with the keys masked unless "Include keys" is ticked; "Clear" forgets them.
#pragma once

#include <QDialog>

#include "session_script/recording_reader.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class CSessionLogDlg : public QDialog {
    Q_OBJECT
public:
    // Shows every call the recorder holds; the owner passes on each new one
    // to Append.
    CSessionLogDlg(QWidget* owner, script::RecordingReader& recorder);
    ~CSessionLogDlg() override;

    void Append(const script::RecordedCall& call);

    // Writes the session to path (keys as the box says); with keys the file
    // is made readable by its owner only. False with error on failure.
    bool SaveScript(const QString& path, QString& error);

    QPlainTextEdit* Log() const { return m_log; }
    QCheckBox* IncludeKeys() const { return m_includeKeys; }
    QPushButton* SaveButton() const { return m_save; }
    QPushButton* ClearButton() const { return m_clear; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The view on the newest line, at the start of the lines.
    void ShowNewestLine();
    void OnSave();
    void OnClear();

    script::RecordingReader& m_recorder;
    QPlainTextEdit* m_log = nullptr;
    QCheckBox* m_includeKeys = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_clear = nullptr;
};
