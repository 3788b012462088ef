/*
 * Binds a line edit to one field of a record set through a FieldLink. Keys or committed
 * input-method text that would change the text first ask the link to begin a change, and a refusal
 * swallows them. Edits mark the link dirty, and the text reaches the field only on focus loss or
 * through writeToField. refresh reloads the text from the field and clears dirty.
 */
#include "DBEdit.h"

#include "BoundKeys.h"
#include "Guard.h"

#include <QFocusEvent>

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textEdited, this, &DBEdit::userEdited);
}

DBEdit::~DBEdit() = default;

void DBEdit::setDataSource(DataSource* ds) {
    link_.setDataSource(ds);
}

void DBEdit::setDataField(const QString& f) {
    link_.setField(f);
}

void DBEdit::refresh() {
    RecordSet* rs = link_.recordSet();
    if (rs && rs->table()) {
        const FieldDef* f = rs->table()->field(link_.field());
        // Text fields take at most their declared size; any other type, or an unknown field, gets
        // 32767, the line edit's default limit.
        setMaxLength(f && f->type == FieldType::Text ? f->size : 32767);
    }
    refreshing_ = true;
    setText(rs ? rs->asString(link_.field()) : QString());
    setCursorPosition(0);
    refreshing_ = false;
    link_.dirty = false;
}

void DBEdit::userEdited(const QString& text) {
    if (refreshing_)
        return;
    RecordSet* rs = link_.recordSet();
    if (rs && !rs->isEditing()) {
        // A change that did not come through a key (the context menu's paste): start the edit now and
        // keep what the user put in.
        const int pos = cursorPosition();
        if (!link_.beginChange(isReadOnly())) {
            refresh();
            return;
        }
        // The cursor was saved first because starting the edit may reload the field through the
        // link's refresh callback, so the pasted text and cursor are put back.
        refreshing_ = true;
        setText(text);
        setCursorPosition(pos);
        refreshing_ = false;
    }
    link_.dirty = true;
}

void DBEdit::keyPressEvent(QKeyEvent* e) {
    if (link_.recordSet()) {
        if (e->key() == Qt::Key_Escape && link_.dirty) {
            refresh(); // the first Esc takes back what was typed
            e->accept();
            return;
        }
        if (keyChangesText(e) && !link_.beginChange(isReadOnly())) {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void DBEdit::inputMethodEvent(QInputMethodEvent* e) {
    if (link_.recordSet() && !e->commitString().isEmpty() && !link_.beginChange(isReadOnly())) {
        e->accept();
        return;
    }
    QLineEdit::inputMethodEvent(e);
}

void DBEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (link_.dirty)
        guarded([&] { writeToField(); });
}

void DBEdit::writeToField() {
    RecordSet* rs = link_.recordSet();
    if (!link_.dirty || !rs)
        return;
    if (!rs->isEditing()) {
        // The record left edit state meanwhile, so the typed text is dropped rather than written.
        link_.dirty = false;
        return;
    }
    rs->setValue(link_.field(), text());
    link_.dirty = false;
}
