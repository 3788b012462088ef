/*
 * Turns a record set into captured report values and page content. run walks the record set from
 * first() to eof(), capturing header, each record and footer into a new ReportPages while
 * reporting progress, and keeps what was captured when the walk fails midway. currentRecord
 * captures the current row alone without moving, with picture bytes frozen as they are. Pictures
 * are not kept in the captures: only their probed size and the record key are, and a picture
 * loader reads the bytes again by key when a page is painted, through statements prepared once per
 * field.
 */
#include "ReportBuilder.h"

#include "Backend.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "RecordSet.h"
#include "ReportPicture.h"

#include <QDateTime>
#include <map>
#include <memory>

namespace {
// The field whose value is stored as a picture's key, later bound to the loader's "WHERE Id = ?".
const QString KeyField = QStringLiteral("Id");

// DateTime fields arrive as ISO text: a value at exactly 00:00 prints as day.month.year, any other
// time adds hours and minutes; unparsable text and other types pass through unchanged.
QString displayValue(const RecordSet& rs, const QString& field) {
    const FieldDef* def = rs.table() ? rs.table()->field(field) : nullptr;
    const QString text = rs.asString(field);
    if (def && def->type == FieldType::DateTime && !text.isEmpty()) {
        const QDateTime when = QDateTime::fromString(text, Qt::ISODate);
        if (when.isValid())
            return when.time() == QTime(0, 0) ? when.toString(QStringLiteral("dd.MM.yyyy"))
                                              : when.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    }
    return text; // cleaned when printed: capturing stays a shallow copy of the record's value
}
} // namespace

QList<ReportField> ReportBuilder::fieldsOf(const RecordSet* rs) {
    // No record set or no table: an empty field list.
    QList<ReportField> fields;
    if (rs && rs->table())
        for (const FieldDef& f : rs->table()->fields)
            fields << ReportField{f.name, f.type == FieldType::Blob};
    return fields;
}

ReportValues ReportBuilder::capture(const RecordSet& rs, const ReportSlots& slots) {
    ReportValues v;
    for (const QString& f : slots.texts)
        v.texts << displayValue(rs, f);
    // Every picture slot adds one entry, empty by default, so pictures stays index-aligned with
    // slots.pictures as texts does with slots.texts.
    for (const QString& f : slots.pictures) {
        ReportPictureValue p;
        const QByteArray bytes = rs.asBytes(f);
        if (!bytes.isEmpty()) {
            // Only the probe's size and problem and the key are kept; the bytes themselves are
            // dropped here and fetched again by the loader.
            const ReportPicture::Probe probe = ReportPicture::probe(bytes);
            p.empty = false;
            p.natural = probe.size;
            p.problem = probe.problem;
            p.key = rs.value(KeyField);
        }
        v.pictures << p;
    }
    return v;
}

ReportPages::PictureLoader ReportBuilder::pictureLoader(RecordSet& rs) {
    Connection* connection = &rs.connection();
    const QString table = rs.table() ? rs.table()->name : QString();
    // Prepared once per field, for as long as the connection's backend stays the same one.
    struct Prepared {
        quint64 serial = 0;
        std::map<QString, std::unique_ptr<BackendStatement>> byField;
    };
    // Shared, so every copy of the returned function uses and refreshes the same statement cache.
    auto prepared = std::make_shared<Prepared>();
    return [connection, table, prepared](const QString& field, const QVariant& key) -> QByteArray {
        // A closed connection or a record set without a table yields no bytes.
        if (!connection->isOpen() || table.isEmpty())
            return {};
        Backend& db = connection->backend();
        // A changed backend serial means the cached statements belong to another backend: all are
        // dropped and prepared again on demand.
        if (prepared->serial != db.serial()) {
            prepared->byField.clear();
            prepared->serial = db.serial();
        }
        auto it = prepared->byField.find(field);
        // The first request for a field prepares its SELECT, with the field and table names quoted
        // by the backend.
        if (it == prepared->byField.end())
            it = prepared->byField
                     .emplace(field, db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?")
                                                    .arg(db.quote(field), db.quote(table))))
                     .first;
        BackendStatement& s = *it->second;
        // Reset before binding and again after reading, so the statement is idle between calls.
        s.reset();
        s.bindInt(1, key.toLongLong());
        QByteArray bytes;
        // No matching row: empty bytes.
        if (s.step())
            bytes = s.column(0, false).toByteArray();
        s.reset();
        return bytes;
    };
}

ReportBuilder::Result ReportBuilder::run(const ReportTemplate& tmpl, RecordSet& rs, const QString& title,
                                         const Progress& progress) {
    Result result;
    // An open failure returns a result with only the error and no pages.
    try {
        rs.open(); // does nothing when open
    } catch (const std::exception& e) {
        result.error = exceptionMessage(e);
        return result;
    }
    auto pages = std::make_unique<ReportPages>(tmpl, fieldsOf(&rs), title);
    pages->setPictureLoader(pictureLoader(rs));
    try {
        // The window's controls show the record the walk ends on, not each one it passes.
        const RecordSet::HeldMoves held(rs);
        rs.first(); // resolves a pending change before the walk's snapshot is taken
        const RecordSet::ReadBatch batch(rs);
        // Captured after first(), so the header sees the first record's values.
        pages->captureHeader(capture(rs, pages->slots()));
        const int total = rs.recordCount();
        int done = 0;
        while (!rs.eof()) {
            pages->captureRecord(capture(rs, pages->slots()));
            ++done;
            // A false answer stops the walk; the partly built pages are discarded with the result
            // left without them.
            if (progress && !progress(done, total)) {
                result.cancelled = true;
                return result;
            }
            rs.next();
        }
        // Captured once the walk reached eof.
        pages->captureFooter(capture(rs, pages->slots()));
    } catch (const std::exception& e) {
        result.error = exceptionMessage(e);
        // With at least one record captured, the error is kept and the partial pages are finished
        // and returned.
        if (pages->recordCount() == 0)
            return result; // nothing was built
    }
    // Ends capture only after the walk, whether it finished or failed midway.
    pages->endCapture();
    result.pages = std::move(pages);
    return result;
}

std::unique_ptr<ReportPages> ReportBuilder::currentRecord(const ReportTemplate& tmpl, RecordSet* rs,
                                                          const QString& title) {
    auto pages = std::make_unique<ReportPages>(tmpl, fieldsOf(rs), title);
    // Without a record set the pages hold only the template, with no values captured.
    if (!rs) {
        pages->endCapture();
        return pages;
    }
    // The record may be in edit with a picture not saved yet: paint from the bytes as they are now.
    std::map<QString, QByteArray> bytes;
    // The bytes are read now, and the loader ignores the key, so an unsaved picture in the edited
    // record is shown.
    for (const QString& f : pages->slots().pictures)
        bytes[f] = rs->asBytes(f);
    pages->setPictureLoader([bytes](const QString& field, const QVariant&) {
        const auto it = bytes.find(field);
        return it == bytes.end() ? QByteArray() : it->second;
    });
    const ReportValues values = capture(*rs, pages->slots());
    pages->captureHeader(values);
    // The record section is captured only on an active set positioned on a row or inserting a new
    // one; header and footer always get the same values.
    if (rs->active() && (rs->currentIndex() >= 0 || rs->state() == DataSetState::Insert))
        pages->captureRecord(values);
    pages->captureFooter(values);
    pages->endCapture();
    return pages;
}
