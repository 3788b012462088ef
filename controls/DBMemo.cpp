/*
 * Binds a plain-text editor to one field of the data source's record set through link_. refresh
 * copies the field's text in and clears the dirty flag. userChanged marks the link dirty after a
 * user edit, and writeToField copies the text back to the field when focus leaves. Keys,
 * input-method commits and pastes that would change the text first ask link_.beginChange, and are
 * swallowed when it refuses. The refreshing_ flag tells text set by the code apart from user
 * edits, so only user edits make the link dirty.
 */
#include "DBMemo.h"

#include "BoundKeys.h"
#include "Guard.h"

#include <QFocusEvent>
#include <QMimeData>
#include <QScrollBar>

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Every text change, typed or set by the code, reaches userChanged, which ignores those made
    // while refreshing_ is set.
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::userChanged);
}

DBMemo::~DBMemo() = default;

void DBMemo::setDataSource(DataSource* ds) {
    link_.setDataSource(ds);
}

void DBMemo::setDataField(const QString& f) {
    link_.setField(f);
}

void DBMemo::refresh() {
    RecordSet* rs = link_.recordSet();
    const QString text = rs ? rs->asString(link_.field()) : QString();
    refreshing_ = true;
    // setPlainText resets the cursor and the undo history, so it is skipped when the shown text
    // already matches the field.
    if (toPlainText() != text)
        setPlainText(text);
    refreshing_ = false;
    link_.dirty = false;
}

void DBMemo::userChanged() {
    if (refreshing_)
        return;
    RecordSet* rs = link_.recordSet();
    // Only the first edit of a record that is not yet editing goes through beginChange; later
    // edits just keep the link dirty.
    if (rs && !rs->isEditing()) {
        const QString text = toPlainText();
        const int pos = textCursor().position();
        if (!link_.beginChange(isReadOnly())) {
            // A refused change puts the field's text back over what the user typed.
            refresh();
            return;
        }
        // The text and cursor are captured before beginChange and put back after it, with
        // refreshing_ set so the restore is not taken as a second user edit.
        refreshing_ = true;
        setPlainText(text);
        QTextCursor c = textCursor();
        c.setPosition(std::min(pos, static_cast<int>(text.size())));
        setTextCursor(c);
        refreshing_ = false;
    }
    link_.dirty = true;
}

void DBMemo::keyPressEvent(QKeyEvent* e) {
    if (link_.recordSet()) {
        // Esc reverts only unsaved typing; with nothing dirty it goes on to the base class.
        if (e->key() == Qt::Key_Escape && link_.dirty) {
            refresh();
            e->accept();
            return;
        }
        // Return and Enter insert a line break in a memo, so they count as changing the text.
        const bool newline = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if ((keyChangesText(e) || newline) && !link_.beginChange(isReadOnly())) {
            e->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

void DBMemo::inputMethodEvent(QInputMethodEvent* e) {
    // Only committed input needs permission; a composition still in progress passes through
    // untouched.
    if (link_.recordSet() && !e->commitString().isEmpty() && !link_.beginChange(isReadOnly())) {
        e->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

void DBMemo::insertFromMimeData(const QMimeData* source) {
    if (link_.recordSet() && !link_.beginChange(isReadOnly()))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

void DBMemo::focusOutEvent(QFocusEvent* e) {
    QPlainTextEdit::focusOutEvent(e);
    // writeToField may throw, so it runs inside guarded.
    if (link_.dirty)
        guarded([&] { writeToField(); });
}

void DBMemo::writeToField() {
    RecordSet* rs = link_.recordSet();
    if (!link_.dirty || !rs)
        return;
    // Outside edit state the typed text is dropped from the pending state without being written,
    // though it stays on screen.
    if (!rs->isEditing()) {
        link_.dirty = false;
        return;
    }
    rs->setValue(link_.field(), toPlainText());
    link_.dirty = false;
}
