#include "DBEdit.h"

#include "BoundKeys.h"
#include "Guard.h"

#include <QFocusEvent>

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textEdited, this, &DBEdit::userEdited);
}

DBEdit::~DBEdit() {
    if (ds_)
        ds_->removeEditor(this);
}

void DBEdit::setDataSource(DataSource* ds) {
    if (ds_) {
        ds_->removeEditor(this);
        disconnect(ds_, nullptr, this, nullptr);
    }
    ds_ = ds;
    if (ds_) {
        ds_->addEditor(this);
        connect(ds_, &DataSource::recordMoved, this, &DBEdit::refresh);
        connect(ds_, &DataSource::resultReset, this, &DBEdit::refresh);
        connect(ds_, &DataSource::dataSetChanged, this, &DBEdit::refresh);
        connect(ds_, &DataSource::fieldWritten, this, [this](const QString& f) {
            if (f.compare(field_, Qt::CaseInsensitive) == 0 && !dirty_)
                refresh();
        });
    }
    refresh();
}

void DBEdit::setDataField(const QString& f) {
    field_ = f;
    refresh();
}

void DBEdit::refresh() {
    RecordSet* rs = ds_ ? ds_->dataSet() : nullptr;
    if (rs && rs->table()) {
        const FieldDef* f = rs->table()->field(field_);
        setMaxLength(f && f->type == FieldType::Text ? f->size : 32767);
    }
    refreshing_ = true;
    setText(rs ? rs->asString(field_) : QString());
    setCursorPosition(0);
    refreshing_ = false;
    dirty_ = false;
}

bool DBEdit::beginChange() {
    RecordSet* rs = ds_ ? ds_->dataSet() : nullptr;
    if (!rs || field_.isEmpty() || isReadOnly() || !rs->active())
        return false;
    if (rs->isEditing())
        return true;
    return guarded([&] { rs->edit(); });
}

void DBEdit::userEdited(const QString& text) {
    if (refreshing_)
        return;
    RecordSet* rs = ds_ ? ds_->dataSet() : nullptr;
    if (rs && !rs->isEditing()) {
        // A change that did not come through a key (the context menu's paste): start the edit now and
        // keep what the user put in.
        const int pos = cursorPosition();
        if (!beginChange()) {
            refresh();
            return;
        }
        refreshing_ = true;
        setText(text);
        setCursorPosition(pos);
        refreshing_ = false;
    }
    dirty_ = true;
}

void DBEdit::keyPressEvent(QKeyEvent* e) {
    if (ds_ && ds_->dataSet()) {
        if (e->key() == Qt::Key_Escape && dirty_) {
            refresh(); // the first Esc takes back what was typed
            e->accept();
            return;
        }
        if (keyChangesText(e) && !beginChange()) {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void DBEdit::inputMethodEvent(QInputMethodEvent* e) {
    if (ds_ && ds_->dataSet() && !e->commitString().isEmpty() && !beginChange()) {
        e->accept();
        return;
    }
    QLineEdit::inputMethodEvent(e);
}

void DBEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (dirty_)
        guarded([&] { writeToField(); });
}

void DBEdit::writeToField() {
    RecordSet* rs = ds_ ? ds_->dataSet() : nullptr;
    if (!dirty_ || !rs)
        return;
    if (!rs->isEditing()) {
        dirty_ = false;
        return;
    }
    rs->setValue(field_, text());
    dirty_ = false;
}
