#include "DBMemo.h"

#include "BoundKeys.h"
#include "Guard.h"

#include <QFocusEvent>
#include <QMimeData>
#include <QScrollBar>

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::userChanged);
}

DBMemo::~DBMemo() {
    if (ds_)
        ds_->removeEditor(this);
}

void DBMemo::setDataSource(DataSource* ds) {
    if (ds_) {
        ds_->removeEditor(this);
        disconnect(ds_, nullptr, this, nullptr);
    }
    ds_ = ds;
    if (ds_) {
        ds_->addEditor(this);
        connect(ds_, &DataSource::recordMoved, this, &DBMemo::refresh);
        connect(ds_, &DataSource::resultReset, this, &DBMemo::refresh);
        connect(ds_, &DataSource::dataSetChanged, this, &DBMemo::refresh);
        connect(ds_, &DataSource::fieldWritten, this, [this](const QString& f) {
            if (f.compare(field_, Qt::CaseInsensitive) == 0 && !dirty_)
                refresh();
        });
    }
    refresh();
}

void DBMemo::setDataField(const QString& f) {
    field_ = f;
    refresh();
}

void DBMemo::refresh() {
    RecordSet* rs = ds_ ? ds_->dataSet() : nullptr;
    const QString text = rs ? rs->asString(field_) : QString();
    refreshing_ = true;
    if (toPlainText() != text)
        setPlainText(text);
    refreshing_ = false;
    dirty_ = false;
}

bool DBMemo::beginChange() {
    RecordSet* rs = ds_ ? ds_->dataSet() : nullptr;
    if (!rs || field_.isEmpty() || isReadOnly() || !rs->active())
        return false;
    if (rs->isEditing())
        return true;
    return guarded([&] { rs->edit(); });
}

void DBMemo::userChanged() {
    if (refreshing_)
        return;
    RecordSet* rs = ds_ ? ds_->dataSet() : nullptr;
    if (rs && !rs->isEditing()) {
        const QString text = toPlainText();
        const int pos = textCursor().position();
        if (!beginChange()) {
            refresh();
            return;
        }
        refreshing_ = true;
        setPlainText(text);
        QTextCursor c = textCursor();
        c.setPosition(std::min(pos, static_cast<int>(text.size())));
        setTextCursor(c);
        refreshing_ = false;
    }
    dirty_ = true;
}

void DBMemo::keyPressEvent(QKeyEvent* e) {
    if (ds_ && ds_->dataSet()) {
        if (e->key() == Qt::Key_Escape && dirty_) {
            refresh();
            e->accept();
            return;
        }
        const bool newline = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        if ((keyChangesText(e) || newline) && !beginChange()) {
            e->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

void DBMemo::inputMethodEvent(QInputMethodEvent* e) {
    if (ds_ && ds_->dataSet() && !e->commitString().isEmpty() && !beginChange()) {
        e->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

void DBMemo::insertFromMimeData(const QMimeData* source) {
    if (ds_ && ds_->dataSet() && !beginChange())
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

void DBMemo::focusOutEvent(QFocusEvent* e) {
    QPlainTextEdit::focusOutEvent(e);
    if (dirty_)
        guarded([&] { writeToField(); });
}

void DBMemo::writeToField() {
    RecordSet* rs = ds_ ? ds_->dataSet() : nullptr;
    if (!dirty_ || !rs)
        return;
    if (!rs->isEditing()) {
        dirty_ = false;
        return;
    }
    rs->setValue(field_, toPlainText());
    dirty_ = false;
}
