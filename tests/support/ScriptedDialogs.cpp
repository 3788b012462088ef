/*
 * Records each dialog request in a public list, then answers from the matching queue: a message
 * box gets the next queued button or else its own default, and a file or password dialog gets the
 * next queued entry or else a cancel. Construction installs the object as the dialog seam;
 * destruction installs null.
 */
#include "ScriptedDialogs.h"

ScriptedDialogs::ScriptedDialogs() {
    Dialogs::install(this);
}

ScriptedDialogs::~ScriptedDialogs() {
    Dialogs::install(nullptr);
}

Dialogs::Button ScriptedDialogs::message(QWidget*, const Message& m) {
    shown.append(m);
    return answers.isEmpty() ? m.defaultButton : answers.dequeue();
}

QString ScriptedDialogs::openFile(QWidget*, const FileRequest& r) {
    fileRequests.append(r);
    return files.isEmpty() ? QString() : files.dequeue();
}

QString ScriptedDialogs::saveFile(QWidget*, const FileRequest& r) {
    fileRequests.append(r);
    return files.isEmpty() ? QString() : files.dequeue();
}

std::optional<QString> ScriptedDialogs::password(QWidget*, const PasswordRequest& r) {
    passwordRequests.append(r);
    return passwords.isEmpty() ? std::nullopt : passwords.dequeue();
}

QStringList ScriptedDialogs::texts() const {
    QStringList t;
    for (const auto& m : shown)
        t << m.text;
    return t;
}

// Empties the answer queues and the records alike.
void ScriptedDialogs::clear() {
    answers.clear();
    files.clear();
    shown.clear();
    fileRequests.clear();
    passwords.clear();
    passwordRequests.clear();
}
