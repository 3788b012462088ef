/*
 * Binds one text control to a field of a DataSource. It registers the control's editor with the
 * source, calls refresh when the source moves, resets, changes or writes this field, and starts an
 * edit on the first change. The QPointer makes a destroyed source read as null.
 */
#include "FieldLink.h"

#include "Guard.h"

#include <QWidget>

FieldLink::FieldLink(QWidget* owner, FieldEditor* editor, std::function<void()> refresh)
    : owner_(owner), editor_(editor), refresh_(std::move(refresh)) {}

FieldLink::~FieldLink() {
    if (ds_)
        ds_->removeEditor(editor_);
}

// The old source's connections to owner are dropped first, or each signal would refresh twice.
// Refresh also runs when ds is null, so the control clears.
void FieldLink::setDataSource(DataSource* ds) {
    if (ds_) {
        ds_->removeEditor(editor_);
        QObject::disconnect(ds_, nullptr, owner_, nullptr);
    }
    ds_ = ds;
    if (ds_) {
        ds_->addEditor(editor_);
        QObject::connect(ds_, &DataSource::recordMoved, owner_, [this] { refresh_(); });
        QObject::connect(ds_, &DataSource::resultReset, owner_, [this] { refresh_(); });
        QObject::connect(ds_, &DataSource::dataSetChanged, owner_, [this] { refresh_(); });
        // Skipped while the control holds unwritten text, which a refresh would overwrite.
        QObject::connect(ds_, &DataSource::fieldWritten, owner_, [this](const QString& f) {
            if (f.compare(field_, Qt::CaseInsensitive) == 0 && !dirty)
                refresh_();
        });
    }
    refresh_();
}

void FieldLink::setField(const QString& f) {
    field_ = f;
    refresh_();
}

// An edit() that throws is shown by guarded() and gives false.
bool FieldLink::beginChange(bool readOnly) {
    RecordSet* rs = recordSet();
    if (!rs || field_.isEmpty() || readOnly || !rs->active())
        return false;
    if (rs->isEditing())
        return true;
    return guarded([&] { rs->edit(); });
}
