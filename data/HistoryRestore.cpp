/*
 * Writes earlier states of a record back through RecordWriter, so each write is checked and
 * recorded like any save. undoLast takes the session's newest undoable entry, rebuilds its
 * version, reads the stored record and dispatches on the step: a change goes back field by field
 * through updateResolving, a delete is reinserted, and an insert or restore is removed through
 * removeResolving. Every write first passes writable, which refuses while the record set has
 * unsaved edits and ends its read snapshot. showRecord then reopens the set on the record.
 */
#include "HistoryRestore.h"

#include "Backend.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "ReadSnapshot.h"
#include "RecordSet.h"
#include "RecordValues.h"
#include "RecordWriter.h"
#include "SaveConflict.h"

namespace {
int fieldIndex(const TableDef& t, const QString& name) {
    for (int i = 0; i < t.fields.size(); ++i)
        if (t.fields[i].name == name)
            return i;
    return -1;
}

const TableDef& tableOf(RecordSet& records) {
    if (!records.table())
        throw DatabaseError(QStringLiteral("Kayıt kümesi açık değil"));
    return *records.table();
}

// Throws before anything is written when the record set is mid-edit, so an edit is never lost
// under a restore.
Backend& writable(RecordSet& records) {
    if (records.isEditing())
        throw DatabaseError(
            QStringLiteral("Kaydedilmemiş bir değişiklik var. Önce \"Kaydet\" ya da \"İptal\" "
                           "ile bitirin, sonra yeniden deneyin"));
    ReadSnapshot::end(records.connection());
    records.connection().ensureLogFilesOnDisk();
    return records.connection().backend();
}

// An update under the save rules, asking the resolver about each conflict until it is written or given up.
void updateResolving(RecordSet& records, ConflictResolver* resolver, qint64 id, QVariantList original,
                     QVariantList mine, bool undo) {
    const TableDef& t = tableOf(records);
    Backend& db = writable(records);
    // Each resolver answer adjusts original or mine and retries; the loop ends only on a write, a
    // reinsert, an unchanged entry or a throw.
    for (;;) {
        try {
            bool differs = false;
            // Starts at 1: field 0 holds the Id, which is not compared.
            for (int i = 1; i < t.fields.size(); ++i)
                differs = differs || !RecordValues::same(original.value(i), mine.value(i));
            if (!differs && undo) { // all taken back from the other writer: the undo is done all the same
                WriteTransaction transaction(db);
                History(db, t).unchanged(id);
                transaction.commit();
                return;
            }
            RecordWriter(db, t).update(id, original, mine);
            return;
        } catch (const SaveConflict& conflict) {
            if (!resolver)
                throw;
            switch (resolver->resolve(records, conflict)) {
            case ConflictResolver::Answer::KeepMine:
                // The other writer's values become the expected ones, so the retry overwrites
                // them: original "C", mine "B" and theirs "C" writes "B" where "C" stands.
                for (const auto& f : conflict.fields())
                    original[fieldIndex(t, f.field)] = f.theirs;
                break;
            case ConflictResolver::Answer::TakeTheirs:
                // Both sides take the other writer's value, so those fields stay as they are; an
                // undo left with no difference ends as an unchanged entry.
                for (const auto& f : conflict.fields()) {
                    const int i = fieldIndex(t, f.field);
                    original[i] = mine[i] = f.theirs;
                }
                break;
            case ConflictResolver::Answer::SaveAsNew: // deleted meanwhile: back under its own Id
                RecordWriter(db, t).reinsert(id, mine);
                return;
            case ConflictResolver::Answer::GoOnEditing:
                throw AbortError();
            }
        }
    }
}

// Undoing an insert deletes the record; where another writer changed it since, the resolver is asked as
// for a save (keeping "mine" deletes it, anything else leaves it).
void removeResolving(RecordSet& records, ConflictResolver* resolver, qint64 id, const QVariantList& made,
                     const QVariantList& now) {
    const TableDef& t = tableOf(records);
    Backend& db = writable(records);
    QList<FieldConflict> fields;
    for (int i = 1; i < t.fields.size(); ++i)
        if (!RecordValues::same(made.value(i), now.value(i)))
            fields << FieldConflict{
                t.fields[i].name, t.fields[i].shownName(), made.value(i), now.value(i), {}};
    // With no resolver, or with no field changed since the insert, the record is deleted without
    // asking.
    if (!fields.isEmpty() && resolver &&
        resolver->resolve(records, SaveConflict(SaveConflict::Kind::Changed, fields)) !=
            ConflictResolver::Answer::KeepMine)
        throw AbortError();
    RecordWriter(db, t).remove(id);
}

// An empty list with found false when no row has this Id.
QVariantList stored(Backend& db, const TableDef& t, qint64 id, bool& found) {
    const auto s = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?")
                                  .arg(RecordValues::columnList(db, t), db.quote(t.name)));
    s->bindInt(1, id);
    found = s->step();
    return found ? RecordValues::read(*s, t) : QVariantList();
}

// Reopening reads the set again, so the record just written shows before locate stands on it.
void showRecord(RecordSet& records, qint64 id) {
    records.close();
    records.open();
    records.locate(QStringLiteral("Id"), id);
}
} // namespace

qint64 HistoryRestore::undoLast(RecordSet& records, ConflictResolver* resolver) {
    const TableDef& t = tableOf(records);
    Backend& db = writable(records);
    History history(db, t);
    const qint64 entry = history.lastUndoable();
    if (entry == 0)
        return 0;
    const History::Version v = history.version(entry);
    // This first call, with no current record, only learns which record the entry touched.
    const qint64 id = history.written(entry, {}).id;
    bool found = false;
    const QVariantList current = stored(db, t, id, found);
    // What the entry wrote, where it is still there; what another writer changed since shows as a conflict.
    const History::Written w = history.written(entry, current);
    // Covers every write below, the reinsert and the unchanged entry too, so each records the
    // entry it undoes.
    History::UndoScope scope(entry);
    switch (v.step) {
    case History::Step::Change: {
        if (!found) { // deleted since: asked as a save of a deleted record is
            if (!resolver)
                throw SaveConflict(SaveConflict::Kind::Deleted, {});
            // Only SaveAsNew brings the record back, with the values it held before the change.
            if (resolver->resolve(records, SaveConflict(SaveConflict::Kind::Deleted, {})) !=
                ConflictResolver::Answer::SaveAsNew)
                throw AbortError();
            RecordWriter(db, t).reinsert(id, v.before);
            break;
        }
        // Starts from the stored record so fields the entry did not write keep later changes; the
        // expected values are what the entry wrote, so a field changed since shows as a conflict.
        QVariantList mine = current;
        for (int i : w.fields)
            mine[i] = v.before.value(i);
        updateResolving(records, resolver, id, w.values, mine, true);
        break;
    }
    case History::Step::Delete:
        // Stored again as it was when deleted.
        RecordWriter(db, t).reinsert(id, v.before);
        break;
    case History::Step::Insert:
    case History::Step::Restore:
        if (found)
            removeResolving(records, resolver, id, w.values, current);
        else
            History(db, t).unchanged(id); // gone already: nothing left to undo
        break;
    }
    showRecord(records, id);
    return id;
}

void HistoryRestore::restoreVersion(RecordSet& records, ConflictResolver* resolver, qint64 id,
                                    const QVariantList& read, const QVariantList& version) {
    // The version's Id is replaced by the record's own; undo is false, so even identical values go
    // through an update.
    QVariantList mine = version;
    mine[0] = id;
    updateResolving(records, resolver, id, read, mine, false);
    showRecord(records, id);
}

void HistoryRestore::bringBack(RecordSet& records, const History::Deleted& deleted) {
    // No resolver here: the reinsert is not asked about.
    RecordWriter(writable(records), tableOf(records)).reinsert(deleted.id, deleted.values);
    showRecord(records, deleted.id);
}
