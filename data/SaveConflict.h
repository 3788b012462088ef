#pragma once

#include "DatabaseError.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

class RecordSet;

// One field that both this window and another writer changed since the record was read.
struct FieldConflict {
    QString field;
    QString label;     // as the windows name it
    QVariant original; // as read when the record became current
    QVariant theirs;   // as the other writer stored it
    QVariant mine;     // as typed here
};

// A save that would overwrite another writer's change, or that finds its record deleted. Nothing was
// written; the record set stays in edit state with everything typed. The message is what a window without
// a conflict resolver shows.
class SaveConflict : public DatabaseError {
public:
    enum class Kind { Changed, Deleted };

    SaveConflict(Kind kind, QList<FieldConflict> fields);

    Kind kind() const { return kind_; }
    const QList<FieldConflict>& fields() const { return fields_; }

private:
    Kind kind_;
    QList<FieldConflict> fields_;
};

// Asks the user what to do about a conflict: the record set calls it from every save (a "Kaydet", a move
// that resolves a pending change, a navigator or grid save) and acts on the answer. The question itself
// belongs to the layer that owns dialogs.
class ConflictResolver {
public:
    enum class Answer {
        KeepMine,    // write the typed values over the other writer's (Changed)
        TakeTheirs,  // take the other writer's values for the conflicting fields, save the rest (Changed)
        SaveAsNew,   // store the typed values as a new record (Deleted)
        GoOnEditing, // write nothing; the record stays in edit state as typed
    };
    virtual ~ConflictResolver() = default;
    virtual Answer resolve(const RecordSet& records, const SaveConflict& conflict) = 0;
};
