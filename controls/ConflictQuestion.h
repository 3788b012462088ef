#pragma once

#include "SaveConflict.h"

#include <QString>

// The question a save asks when another writer got there first, through the dialog seam. For a field both
// changed it shows the other writer's value beside the user's and offers "Benimki kalsın" (Yes),
// "Onunki kalsın" (No) and "Düzenlemeye dön" (Cancel, the default: nothing is overwritten without an
// answer). For a record deleted meanwhile it offers to save the typed values as a new record (Yes) or to
// go on editing (No, the default). Every window that owns a record set installs it.
class ConflictQuestion : public ConflictResolver {
public:
    Answer resolve(const RecordSet& records, const SaveConflict& conflict) override;

    static ConflictQuestion& instance();
    static QString text(const RecordSet& records, const SaveConflict& conflict);
    static QString changedCaption() { return QStringLiteral("Kayıt başka yerde değişti"); }
    static QString deletedCaption() { return QStringLiteral("Kayıt başka yerde silindi"); }
};
