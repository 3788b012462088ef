#pragma once

#include "History.h"

#include <QVariantList>

class ConflictResolver;
class RecordSet;

// Writes an earlier state of a record back, through RecordWriter and so under the same rules as any
// save: an update checks the values it expects to replace, and where another writer changed them since,
// the resolver asks what to do (the window's conflict question). Each write is itself an entry of the
// history, so it can be undone in turn. Afterwards the record set is read again and stands on the record.
namespace HistoryRestore {

// Undoes the newest save or delete this program made in the record set's table and has not undone yet
// (History::lastUndoable). Returns the record's Id, or 0 when there was nothing to undo. Throws
// AbortError when the user chose to leave the record as the other writer made it.
qint64 undoLast(RecordSet& records, ConflictResolver* resolver);

// Makes the record hold version's values again, as a new save. read is the record as it was shown when
// the version was chosen: another writer's change since then is asked about.
void restoreVersion(RecordSet& records, ConflictResolver* resolver, qint64 id, const QVariantList& read,
                    const QVariantList& version);

// Stores a deleted record again under its Id, with its picture.
void bringBack(RecordSet& records, const History::Deleted& deleted);

} // namespace HistoryRestore
