#pragma once

#include <QVariantList>

class Backend;
struct TableDef;

// Writes one record at a time, each in its own write transaction together with its derived keys
// (DerivedKeys) and, for the catalogues, its history entry with the values it replaces (History). An update
// writes only the fields that differ from the record as read, and only where the stored record still holds
// the read values of those fields: two writers who changed different fields both land; where another writer
// changed the same field, or deleted the record, nothing is written and SaveConflict says so.
class RecordWriter {
public:
    RecordWriter(Backend& backend, const TableDef& table);

    // Inserts record (declared order, Id ignored); returns the record as stored, with its new Id.
    QVariantList insert(const QVariantList& record);
    // Writes the fields of mine that differ from original; returns the record as stored afterwards
    // (other writers' changes to other fields included). Throws SaveConflict or DatabaseError.
    QVariantList update(qint64 id, const QVariantList& original, const QVariantList& mine);
    // Deletes the record (nothing when it is gone already).
    void remove(qint64 id);
    // Stores a deleted record again under its own Id (history's "bring back"); throws when the Id is taken.
    QVariantList reinsert(qint64 id, const QVariantList& record);

private:
    QVariantList readStored(qint64 id, bool& found);
    QVariantList runUpdate(qint64 id, const QList<int>& changed, const QVariantList& original,
                           const QVariantList& mine, bool& matched);

    QString q(const QString& name) const; // quoted for the backend

    Backend& backend_;
    const TableDef& table_;
};
