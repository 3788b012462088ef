/*
 * Observes one record set at a time, re-emits its notifications as signals, and on updateRecord
 * asks each registered editor to write its pending text before emitting updateRequested.
 */
#include "DataSource.h"

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::~DataSource() {
    // Unregisters so the record set keeps no pointer to a destroyed observer.
    if (rs_)
        rs_->removeObserver(this);
}

void DataSource::setDataSet(RecordSet* rs) {
    if (rs_ == rs)
        return;
    if (rs_)
        rs_->removeObserver(this);
    rs_ = rs;
    if (rs_)
        rs_->addObserver(this);
    // Controls are told of a new set, a new result and a moved record, so they reload as after any
    // move.
    Q_EMIT dataSetChanged();
    Q_EMIT resultReset();
    Q_EMIT recordMoved();
}

void DataSource::updateRecord() {
    // The loop runs over a copy, so an editor that registers or unregisters during its write does
    // not disturb it; an exception stops the loop and updateRequested is not emitted.
    const auto copy = editors_;
    for (FieldEditor* e : copy)
        e->writeToField();
    Q_EMIT updateRequested();
}

void DataSource::addEditor(FieldEditor* e) {
    // Duplicates are ignored, so each editor writes once per update.
    if (!editors_.contains(e))
        editors_.append(e);
}

void DataSource::removeEditor(FieldEditor* e) {
    editors_.removeAll(e);
}
