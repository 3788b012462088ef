#pragma once

#include "Dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>

// Test double for the dialog seam: records every box and file dialog, answers from queues.
// Installed on construction, removed on destruction. An unscripted box is answered with its default
// button; an unscripted file or password dialog is cancelled.
class ScriptedDialogs : public Dialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    Button message(QWidget* parent, const Message& m) override;
    QString openFile(QWidget* parent, const FileRequest& r) override;
    QString saveFile(QWidget* parent, const FileRequest& r) override;
    std::optional<QString> password(QWidget* parent, const PasswordRequest& r) override;

    QQueue<Button> answers; // next answers to message boxes
    QQueue<QString> files;  // next answers to file dialogs ("" = cancelled)
    QList<Message> shown;   // every box shown, in order
    QList<FileRequest> fileRequests;
    QQueue<std::optional<QString>> passwords; // next answers to password dialogs (nullopt = cancelled)
    QList<PasswordRequest> passwordRequests;

    QStringList texts() const; // the texts of the boxes shown, in order
    void clear();
};
