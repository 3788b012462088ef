#pragma once

#include "Backend.h"
#include "QueryText.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// What a record set reads with: its query text understood once, and the statements that read the
// result's keys a page at a time, its size and one record by key. The result is the rows the query
// selects whose Id is at most the largest Id stored when it was opened (other writers' later rows
// come with the next open). Statements stay prepared from open to open (a search keystroke parses no
// SQL) and are reset after each use, so no read snapshot is held between reads.
class KeyQuery {
public:
    // One key of the result with what orders it: the folded name for a prefix search, else the Id.
    struct Key {
        QString sort;
        qint64 id = 0;
    };

    // Understands text (again only when it changed); false with error() when it cannot.
    bool understand(const QString& text);
    const QString& error() const { return error_; }
    const QueryText& query() const { return parsed_; }

    // Checks the table's declared fields in the catalogue and prepares the statements, when the backend
    // or the table changed since the last time. Throws DatabaseError naming a missing table or field.
    void prepare(Backend& backend);
    // Gives the prepared statements back to the backend before it goes (Connection::onClose); until the
    // next prepare() every read throws DatabaseError.
    void release();

    // Fixes the result: the prefix searched (unused without a prefix filter) and the largest Id now
    // stored. Returns the number of rows in it, from the kept counts where they serve.
    qint64 start(const QString& prefix);
    // Up to limit keys in result order (reversed when !forward), after (before) from when given, skipping
    // skip keys first.
    std::vector<Key> page(bool forward, const Key* from, qint64 skip, int limit);
    // start(prefix) and the first limit keys (none when the result is empty).
    qint64 startPaged(const QString& prefix, int limit, std::vector<Key>& keys);
    // startPaged; on a server in one statement, the first key's record along with it: firstRecord is set
    // only when it came.
    qint64 startWithPage(const QString& prefix, int limit, std::vector<Key>& keys,
                         std::optional<QVariantList>& firstRecord);
    // The key of the row id when the result holds it; false when it does not (deleted, or no longer
    // matching the prefix).
    bool keyOf(qint64 id, Key& out);
    // How many keys of the result come before key.
    qint64 rank(const Key& key);
    // The first key of the result, in result order, whose field holds value; false when none.
    bool find(const QString& field, const QVariant& value, Key& out);
    // Of the given Ids (rows added after the result was fixed), the first whose field holds value.
    bool findAmong(const std::vector<qint64>& ids, const QString& field, const QVariant& value, qint64& out);
    // One record by key in declared field order; false when no such record is stored.
    bool readRecord(qint64 id, QVariantList& out);

private:
    bool prefixed() const { return !parsed_.prefixField.isEmpty(); }
    BackendStatement& statement(const QString& sql); // prepared once per text and backend
    // The statements every keystroke runs, by kind: their text is built once per query and backend, not
    // at each keystroke. build() gives the text.
    enum Hot {
        StartKept,
        StartCounted,
        PageForward,
        PageBackward,
        PageForwardFrom,
        PageBackwardFrom,
        OpenKept,
        OpenCounted,
        HotKinds
    };
    template <class Build> BackendStatement& hotStatement(Hot kind, const Build& build);
    void checkPrepared() const;
    void bindRange(BackendStatement& s); // ?1 bound, ?2 and ?3 the prefix range
    // Folds prefix into the range searched (from_, to_); true when the catalogue keeps that range's count.
    bool foldPrefix(const QString& prefix);
    QString largestId() const; // the largest Id stored, as a subquery
    // The kept count of the range as a subquery, its key (table, field, folded prefix) in ?first on,
    // bound by bindCountKey().
    QString keptCount(int first) const;
    void bindCountKey(BackendStatement& s, int first) const;
    QString q(const QString& name) const { return backend_->quote(name); }

    bool parsedOnce_ = false;
    QString text_;
    bool understood_ = false;
    QString error_;
    QueryText parsed_;

    Backend* backend_ = nullptr;                // the backend the statements below belong to
    quint64 serial_ = 0;                        // and its serial, as a closed backend's address may be reused
    const TableDef* checked_ = nullptr;         // their table, whose fields were found in the catalogue
    bool counts_ = false;                       // the catalogue keeps result counts (ResultCounts)
    std::unique_ptr<BackendStatement> readRow_; // all declared fields of one record, by Id
    std::map<QString, std::unique_ptr<BackendStatement>> statements_;
    std::array<BackendStatement*, HotKinds> hot_{}; // into statements_

    qint64 bound_ = 0;  // the largest Id in the result
    QString from_, to_; // the folded prefix range
};
