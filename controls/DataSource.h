#pragma once

#include "RecordSet.h"

#include <QObject>

// A control that holds typed text not yet written into its field.
class FieldEditor {
public:
    virtual ~FieldEditor() = default;
    virtual void writeToField() = 0; // writes pending text; may throw (the save or move then stops)
};

// Links data-aware controls to a record set. Relays the record set's notifications as Qt signals, whose
// slots must never throw, and asks the registered editors to write their typed text, through plain calls,
// when the record set saves or moves (their errors then reach the operation's caller).
class DataSource : public QObject, public RecordSetObserver {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    ~DataSource() override;

    void setDataSet(RecordSet* rs);
    RecordSet* dataSet() const { return rs_; }

    void resultChanged() override { Q_EMIT resultReset(); }
    void recordChanged() override { Q_EMIT recordMoved(); }
    void fieldChanged(const QString& f) override { Q_EMIT fieldWritten(f); }
    void stateChanged() override { Q_EMIT stateSwitched(); }
    void updateRecord() override;

    void addEditor(FieldEditor* e);
    void removeEditor(FieldEditor* e);

Q_SIGNALS:
    void resultReset();
    void recordMoved();
    void fieldWritten(const QString& field);
    void stateSwitched();
    void updateRequested();
    void dataSetChanged();

private:
    RecordSet* rs_ = nullptr;
    QList<FieldEditor*> editors_;
};
