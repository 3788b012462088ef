#pragma once

#include "DataSource.h"

#include <QPointer>
#include <functional>

class QWidget;

// What a bound text control (DBEdit, DBMemo) shares: its data source and field, whether it holds typed
// text not yet written, and starting an edit on the first change.
class FieldLink {
public:
    FieldLink(QWidget* owner, FieldEditor* editor, std::function<void()> refresh);
    ~FieldLink();
    FieldLink(const FieldLink&) = delete;
    FieldLink& operator=(const FieldLink&) = delete;

    void setDataSource(DataSource* ds);
    DataSource* dataSource() const { return ds_; }
    RecordSet* recordSet() const { return ds_ ? ds_->dataSet() : nullptr; }
    const QString& field() const { return field_; }
    void setField(const QString& f);

    // Puts the record set into edit state (insert on an empty result); false when it could not.
    bool beginChange(bool readOnly);
    bool dirty = false;

private:
    QWidget* owner_;
    FieldEditor* editor_;
    std::function<void()> refresh_;
    QPointer<DataSource> ds_;
    QString field_;
};
