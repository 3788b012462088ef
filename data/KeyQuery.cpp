#include "KeyQuery.h"

#include "DatabaseError.h"
#include "RecordValues.h"
#include "ResultCounts.h"
#include "Schema.h"
#include "TurkishText.h"

bool KeyQuery::understand(const QString& text) {
    if (!parsedOnce_ || text != text_) {
        parsedOnce_ = true;
        text_ = text;
        error_.clear();
        understood_ = QueryText::parse(text, parsed_, error_);
        hot_.fill(nullptr);
    }
    return understood_;
}

void KeyQuery::prepare(Backend& backend) {
    const TableDef* table = parsed_.table;
    if (&backend == backend_ && backend.serial() == serial_ && table == checked_)
        return;
    release();

    // A table or declared field missing from the file makes the open fail, with a message that names it.
    const QStringList present = backend.columns(table->name);
    if (present.isEmpty())
        throw DatabaseError(QStringLiteral("Veritabanında %1 tablosu yok. DATA.tnv bir Kelvora kataloğu "
                                           "olmayabilir")
                                .arg(table->name));
    for (const auto& f : table->fields)
        if (!present.contains(f.name, Qt::CaseInsensitive))
            throw DatabaseError(QStringLiteral("%1 tablosunda %2 alanı yok").arg(table->name, f.name));

    counts_ = backend.hasTable(ResultCounts::tableName());
    readRow_ =
        backend.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?")
                            .arg(RecordValues::columnList(backend, *table), backend.quote(table->name)));
    backend_ = &backend;
    serial_ = backend.serial();
    checked_ = table;
}

void KeyQuery::release() {
    readRow_.reset();
    hot_.fill(nullptr);
    statements_.clear();
    backend_ = nullptr; // the next prepare() checks the table again, on whatever engine is there then
    checked_ = nullptr;
}

void KeyQuery::checkPrepared() const {
    if (!backend_ || !readRow_)
        throw DatabaseError(QStringLiteral("Katalog kapatıldı; kayıtlar yeniden açılınca okunabilir"));
}

BackendStatement& KeyQuery::statement(const QString& sql) {
    checkPrepared();
    auto it = statements_.find(sql);
    if (it == statements_.end())
        it = statements_.emplace(sql, backend_->prepare(sql)).first;
    it->second->reset();
    return *it->second;
}

template <class Build> BackendStatement& KeyQuery::hotStatement(Hot kind, const Build& build) {
    BackendStatement*& s = hot_[kind];
    if (!s)
        return *(s = &statement(build()));
    s->reset();
    return *s;
}

void KeyQuery::bindRange(BackendStatement& s) {
    s.bindInt(1, bound_);
    if (prefixed()) {
        s.bindText(2, from_);
        s.bindText(3, to_);
    }
}

// The rows of the result: the whole table by Id, or a range on the folded key's index; up to bound (the
// largest Id when the result was made: ?1).
static QString source(const Backend& b, const QueryText& q, const QString& bound = QStringLiteral("?1")) {
    if (q.prefixField.isEmpty())
        return QStringLiteral("FROM %1 WHERE Id <= %2").arg(b.quote(q.table->name), bound);
    return QStringLiteral("FROM %1 WHERE %2 >= ?2 AND %2 < ?3 AND Id <= %3")
        .arg(b.quote(q.table->searchTable()), b.quote(q.prefixField), bound);
}

bool KeyQuery::foldPrefix(const QString& prefix) {
    from_ = TurkishText::searchKey(prefix);
    to_ = TurkishText::prefixUpperBound(from_);
    return counts_ && (!prefixed() || ResultCounts::counted(from_));
}

QString KeyQuery::largestId() const {
    return QStringLiteral("(SELECT max(Id) FROM %1)").arg(q(parsed_.table->name));
}

// Kept by triggers: no walk over the rows, whatever the table's size or the prefix's hits.
QString KeyQuery::keptCount(int first) const {
    return QStringLiteral("(SELECT Sayi FROM %1 WHERE Tablo = ?%2 AND Alan = ?%3 AND Onek = ?%4)")
        .arg(q(ResultCounts::tableName()))
        .arg(first)
        .arg(first + 1)
        .arg(first + 2);
}

void KeyQuery::bindCountKey(BackendStatement& s, int first) const {
    s.bindText(first, parsed_.table->name);
    s.bindText(first + 1, prefixed() ? parsed_.prefixField : QStringLiteral(""));
    s.bindText(first + 2, prefixed() ? from_ : QStringLiteral(""));
}

// The largest Id fixes the result (rows added later are not in it) and comes back with the count in one
// statement: on a server each statement is a round trip.
qint64 KeyQuery::start(const QString& prefix) {
    const bool kept = foldPrefix(prefix);
    BackendStatement* s = nullptr;
    if (kept) {
        s = &hotStatement(StartKept,
                          [&] { return QStringLiteral("SELECT %1, %2").arg(largestId(), keptCount(1)); });
        bindCountKey(*s, 1);
    } else { // a longer prefix matches few keys: counted on the index
        s = &hotStatement(StartCounted, [&] {
            return QStringLiteral("SELECT %1, (SELECT count(*) %2)")
                .arg(largestId(), source(*backend_, parsed_, largestId()));
        });
        if (prefixed()) {
            s->bindText(2, from_);
            s->bindText(3, to_);
        }
    }
    qint64 count = 0;
    bound_ = 0;
    if (s->step()) {
        bound_ = s->columnInt(0);
        count = s->columnInt(1);
    }
    s->reset();
    return count;
}

std::vector<KeyQuery::Key> KeyQuery::page(bool forward, const Key* from, qint64 skip, int limit) {
    const Hot kind =
        from ? (forward ? PageForwardFrom : PageBackwardFrom) : (forward ? PageForward : PageBackward);
    BackendStatement& s = hotStatement(kind, [&] {
        const QString f = q(parsed_.prefixField);
        const QLatin1StringView dir = forward ? QLatin1StringView("") : QLatin1StringView(" DESC");
        const QLatin1StringView beyond = forward ? QLatin1StringView(">") : QLatin1StringView("<");
        QString sql = (prefixed() ? QStringLiteral("SELECT %1, Id ").arg(f) : QStringLiteral("SELECT Id ")) +
                      source(*backend_, parsed_);
        if (from)
            sql += prefixed() ? QStringLiteral(" AND (%1, Id) %2 (?5, ?4)").arg(f, beyond)
                              : QStringLiteral(" AND Id %1 ?4").arg(beyond);
        sql += prefixed() ? QStringLiteral(" ORDER BY %1%2, Id%2").arg(f, dir)
                          : QStringLiteral(" ORDER BY Id%1").arg(dir);
        return sql + QStringLiteral(" LIMIT ?6 OFFSET ?7");
    });
    bindRange(s);
    if (from) {
        s.bindInt(4, from->id);
        if (prefixed())
            s.bindText(5, from->sort);
    }
    s.bindInt(6, limit);
    s.bindInt(7, skip);
    std::vector<Key> keys;
    keys.reserve(static_cast<size_t>(limit));
    while (s.step()) // a failing step resets the statement itself
        keys.push_back(prefixed() ? Key{s.column(0, true).toString(), s.columnInt(1)}
                                  : Key{{}, s.columnInt(0)});
    s.reset();
    return keys;
}

qint64 KeyQuery::startPaged(const QString& prefix, int limit, std::vector<Key>& keys) {
    const qint64 count = start(prefix);
    keys = count > 0 ? page(true, nullptr, 0, limit) : std::vector<Key>{};
    return count;
}

// On a server each statement is a round trip, so there the count, the largest Id, the first keys and the
// first key's record come in one statement: a keystroke waits for one answer, as a bare range query does.
qint64 KeyQuery::startWithPage(const QString& prefix, int limit, std::vector<Key>& keys,
                               std::optional<QVariantList>& firstRecord) {
    firstRecord.reset();
    keys.clear();
    if (backend_->engine() == Backend::Engine::Sqlite) // no round trips to save
        return startPaged(prefix, limit, keys);
    const bool kept = foldPrefix(prefix);
    const int keyColumns = prefixed() ? 2 : 1;
    BackendStatement& s = hotStatement(kept ? OpenKept : OpenCounted, [&] {
        // Every row this one statement sees has an Id up to the largest it sees: no bound on Id, which
        // also leaves the server one plan whatever the prefix.
        const QString rows = prefixed() ? QStringLiteral("FROM %1 WHERE %2 >= ?2 AND %2 < ?3")
                                              .arg(q(parsed_.table->searchTable()), q(parsed_.prefixField))
                                        : QStringLiteral("FROM %1").arg(q(parsed_.table->name));
        const QString count = kept ? keptCount(7) : QStringLiteral("(SELECT count(*) %1)").arg(rows);
        const QString f = q(parsed_.prefixField);
        const QString order = prefixed() ? QStringLiteral("%1, Id").arg(f) : QStringLiteral("Id");
        const QString keyList =
            prefixed() ? QStringLiteral("%1 AS s, Id AS i").arg(f) : QStringLiteral("Id AS i");
        // k.n numbers the keys in result order: only the first is joined to its row (the others look up
        // NULL, which costs no read). With no key at all, one row still brings the count and the Id.
        const QString sql =
            QStringLiteral(
                "SELECT h.top, h.cnt, %1, %2 FROM (SELECT %3 AS top, %4 AS cnt) h LEFT JOIN (SELECT "
                "%5, row_number() OVER (ORDER BY %6) AS n %7 ORDER BY %6 LIMIT ?6) k ON true LEFT "
                "JOIN %8 t ON t.Id = CASE WHEN k.n = 1 THEN k.i END ORDER BY k.n")
                .arg(prefixed() ? QStringLiteral("k.s, k.i") : QStringLiteral("k.i"),
                     RecordValues::columnList(*backend_, *checked_, QStringLiteral("t.")), largestId(), count,
                     keyList, order, rows, q(parsed_.table->name));
        // Planning it costs the server more than running it, at every keystroke.
        backend_->planOnce(sql);
        return sql;
    });
    if (prefixed()) {
        s.bindText(2, from_);
        s.bindText(3, to_);
    }
    s.bindInt(6, limit);
    if (kept)
        bindCountKey(s, 7);
    qint64 count = 0;
    bound_ = 0;
    while (s.step()) {
        bound_ = s.columnInt(0);
        count = s.columnInt(1);
        if (s.column(2 + keyColumns - 1, false).isNull()) // no key: the result is empty
            break;
        keys.push_back(prefixed() ? Key{s.column(2, true).toString(), s.columnInt(3)}
                                  : Key{{}, s.columnInt(2)});
        if (keys.size() == 1 && !s.column(2 + keyColumns, false).isNull()) // the row's Id
            firstRecord = RecordValues::read(s, *checked_, 2 + keyColumns);
    }
    s.reset();
    return count;
}

bool KeyQuery::keyOf(qint64 id, Key& out) {
    BackendStatement& s = statement((prefixed() ? QStringLiteral("SELECT %1, Id ").arg(q(parsed_.prefixField))
                                                : QStringLiteral("SELECT Id ")) +
                                    source(*backend_, parsed_) + QStringLiteral(" AND Id = ?4"));
    bindRange(s);
    s.bindInt(4, id);
    const bool found = s.step();
    if (found)
        out = prefixed() ? Key{s.column(0, true).toString(), s.columnInt(1)} : Key{{}, s.columnInt(0)};
    s.reset();
    return found;
}

qint64 KeyQuery::rank(const Key& key) {
    const QString f = q(parsed_.prefixField);
    BackendStatement& s = statement(
        QStringLiteral("SELECT count(*) ") + source(*backend_, parsed_) +
        (prefixed() ? QStringLiteral(" AND (%1, Id) < (?5, ?4)").arg(f) : QStringLiteral(" AND Id < ?4")));
    bindRange(s);
    s.bindInt(4, key.id);
    if (prefixed())
        s.bindText(5, key.sort);
    const qint64 n = s.step() ? s.columnInt(0) : 0;
    s.reset();
    return n;
}

bool KeyQuery::find(const QString& field, const QVariant& value, Key& out) {
    const QString f = q(parsed_.prefixField);
    const QString sql =
        prefixed()
            ? QStringLiteral(
                  "SELECT k.%1, k.Id FROM %2 k JOIN %3 t ON t.Id = k.Id WHERE t.%4 = ?4 AND k.%1 >= ?2 "
                  "AND k.%1 < ?3 AND k.Id <= ?1 ORDER BY k.%1, k.Id LIMIT 1")
                  .arg(f, q(parsed_.table->searchTable()), q(parsed_.table->name), q(field))
            : QStringLiteral("SELECT Id %1 AND %2 = ?4 ORDER BY Id LIMIT 1")
                  .arg(source(*backend_, parsed_), q(field));
    BackendStatement& s = statement(sql);
    bindRange(s);
    s.bind(4, value);
    const bool found = s.step();
    if (found)
        out = prefixed() ? Key{s.column(0, true).toString(), s.columnInt(1)} : Key{{}, s.columnInt(0)};
    s.reset();
    return found;
}

bool KeyQuery::findAmong(const std::vector<qint64>& ids, const QString& field, const QVariant& value,
                         qint64& out) {
    BackendStatement& s = statement(
        QStringLiteral("SELECT 1 FROM %1 WHERE Id = ?1 AND %2 = ?2").arg(q(parsed_.table->name), q(field)));
    for (const qint64 id : ids) {
        s.reset();
        s.bindInt(1, id);
        s.bind(2, value);
        if (s.step()) {
            s.reset();
            out = id;
            return true;
        }
    }
    s.reset();
    return false;
}

bool KeyQuery::readRecord(qint64 id, QVariantList& out) {
    checkPrepared();
    readRow_->reset();
    readRow_->bindInt(1, id);
    const bool found = readRow_->step();
    if (found)
        out = RecordValues::read(*readRow_, *checked_);
    readRow_->reset();
    return found;
}
