#pragma once

#include "ReportPages.h"

#include <functional>
#include <memory>

class RecordSet;
class ReportTemplate;

// Runs a report over a record set: the walk of the print flow, with the record set's ordinary moves.
// Opens it when closed, first(), then next() until eof(): a pending change is resolved by those moves,
// after-scroll fires on every step, and the cursor ends on the last record.
class ReportBuilder {
public:
    struct Result {
        std::unique_ptr<ReportPages> pages; // null when no page was built
        QString error;                      // the walk stopped on this error (pages: what was done)
        bool cancelled = false;             // stopped by the user: nothing to show
    };
    // Called after each record with (records done, records in the result); false stops the walk.
    using Progress = std::function<bool(int done, int total)>;

    // Template errors are thrown (DatabaseError) once the record set is open, before the first move.
    static Result run(const ReportTemplate& tmpl, RecordSet& rs, const QString& title,
                      const Progress& progress = {});

    // The current record alone, without moving (the designer's live preview). rs may be null or closed.
    static std::unique_ptr<ReportPages> currentRecord(const ReportTemplate& tmpl, RecordSet* rs,
                                                      const QString& title);

    static QList<ReportField> fieldsOf(const RecordSet* rs);
    // Values of the current record (or of none) for the slots a report reads.
    static ReportValues capture(const RecordSet& rs, const ReportSlots& slots);
    // Reads a picture again by the record's key, through the raw handle, when its page is painted.
    static ReportPages::PictureLoader pictureLoader(RecordSet& rs);
};
