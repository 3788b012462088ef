#include "FullTextSearch.h"

#include "FullTextRank.h"
#include "PgFullTextSearch.h"
#include "RecordValues.h"
#include "SqliteBackend.h"

#include <algorithm>
#include <sqlite3.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using RecordValues::quoted;
using Hit = FullTextIndex::Hit;

namespace {
// A search's own tables beside an index (temp schema): the listed rows as their records have them now
// ("Gecici"), and as FTS5 still holds them ("Eski").
QString twinName(const QString& index) {
    return index + QStringLiteral("Gecici");
}
QString staleName(const QString& index) {
    return index + QStringLiteral("Eski");
}

// One read transaction over a search's statements, unless the caller already holds one.
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* db) : db_(sqlite3_get_autocommit(db) ? db : nullptr) {
        if (db_)
            SqliteStatement::exec(db_, "BEGIN");
    }
    ~ReadTransaction() {
        if (db_)
            sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); // read only: nothing to lose
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* db_;
};

// The records one phrase matches, in Id order: its rows in rowid order, a record's rows taken as one. A
// near target is reached by stepping, a far one by running the statement again from the target's first row
// (the index seeks there), so a rare word leads a common one through the index cheaply. With rows listed
// by saves (FullTextIndex::QueuedRows), FTS5's rows of them are passed over and the twin's merged in.
class RecordCursor {
public:
    // listed: sorted; twin and listed null when nothing is listed.
    RecordCursor(SqliteStatement& index, SqliteStatement* twin, const std::vector<qint64>* listed,
                 const QString& phrase)
        : index_{&index}, twin_{twin}, listed_(listed), phrase_(phrase) {}

    // Moves to the first record at or after target; false when there is none.
    bool seek(qint64 target) {
        if (started_) {
            for (int i = 0; i < NearSteps && !done_ && record_ < target; ++i)
                next();
            if (done_ || record_ >= target)
                return !done_;
        }
        started_ = true;
        for (Source* src : {&index_, &twin_}) {
            if (!src->s)
                continue;
            src->s->reset();
            src->s->bindText(1, phrase_);
            src->s->bindInt(2, target * FullTextIndex::Slots);
            advance(*src);
        }
        pick();
        return !done_;
    }
    qint64 record() const { return record_; }

private:
    static constexpr int NearSteps = 32;
    struct Source {
        SqliteStatement* s = nullptr;
        qint64 rowid = 0;
        bool done = true;
    };
    void advance(Source& src) {
        do {
            src.done = !src.s->step();
            if (!src.done)
                src.rowid = src.s->columnInt(0);
        } while (!src.done && &src == &index_ && listed_ &&
                 std::binary_search(listed_->begin(), listed_->end(), src.rowid));
    }
    // The lower of the two rows is the cursor's.
    void pick() {
        done_ = index_.done && twin_.done;
        if (done_)
            return;
        current_ = twin_.done || (!index_.done && index_.rowid < twin_.rowid) ? &index_ : &twin_;
        record_ = FullTextIndex::recordOf(current_->rowid);
    }
    void next() {
        for (const qint64 r = record_; !done_ && record_ == r;) {
            advance(*current_);
            pick();
        }
    }

    Source index_, twin_;
    Source* current_ = nullptr;
    const std::vector<qint64>* listed_;
    QString phrase_;
    qint64 record_ = -1;
    bool started_ = false;
    bool done_ = false;
};
} // namespace

SqliteStatement& FullTextSearch::statement(const QString& sql, int copy) {
    auto it = statements_.find({sql, copy});
    if (it == statements_.end())
        it = statements_.emplace(std::pair{sql, copy}, SqliteStatement(db_, sql)).first;
    it->second.reset();
    return it->second;
}

void FullTextSearch::resetAll() {
    for (auto& [sql, s] : statements_)
        s.reset();
}

QString FullTextSearch::rows(const TableDef& table, bool names, bool queued, const QString& columns,
                             const QString& where, const QString& tail) {
    const QString index = names ? FullTextIndex::namesTableName(table) : FullTextIndex::tableName(table);
    if (!queued)
        return QStringLiteral("SELECT %1 FROM %2 WHERE %2 MATCH ?1 %3%4")
            .arg(QString(columns).replace(QLatin1String("RANK"), QLatin1String("rank")), quoted(index), where,
                 tail);
    // FTS5's row of a listed rowid is stale: the twin holds it as its record has it now. Both are scored
    // with the statistics of ?9, those of the index once the listed rows are written.
    const QString list = quoted(FullTextIndex::queueTableName(table));
    const QString stale =
        names ? QStringLiteral("SELECT rowid / %2 FROM %1 WHERE rowid > 0 AND rowid %3 %2 = 0")
                    .arg(list)
                    .arg(FullTextIndex::Slots)
                    .arg(QLatin1Char('%'))
              : QStringLiteral("SELECT rowid FROM %1 WHERE rowid > 0").arg(list);
    const QString weights =
        names ? QString() : QStringLiteral(", ") + QLatin1String(FullTextIndex::rankWeights());
    const auto arm = [&](const QString& schema, const QString& name, const QString& only) {
        const QString rank = QStringLiteral("kelvora_bm25(%1, ?9%2)").arg(name, weights);
        return QStringLiteral("SELECT %1 FROM %2%3 WHERE %3 MATCH ?1 %4%5")
            .arg(QString(columns).replace(QLatin1String("RANK"), rank), schema, name, where, only);
    };
    return arm({}, quoted(index), QStringLiteral("AND rowid NOT IN (%1) ").arg(stale)) +
           QStringLiteral("UNION ALL ") + arm(QStringLiteral("temp."), quoted(twinName(index)), {}) + tail;
}

QVariant FullTextSearch::rankStats(const TableDef& table, bool names, const QString& expression) {
    const QString index = names ? FullTextIndex::namesTableName(table) : FullTextIndex::tableName(table);
    // The index once the listed rows are written: FTS5's, less the stale rows, plus the twin's.
    double rows = 0, words = 0;
    std::vector<double> hits;
    const auto add = [&](const QString& schema, const QString& name, double sign) {
        // On a row matching the expression; when none does, on any row, for the table's totals.
        QStringList counts;
        for (const QString& where : {QStringLiteral("WHERE %1 MATCH ?1 ").arg(quoted(name)), QString()}) {
            SqliteStatement& s = statement(QStringLiteral("SELECT kelvora_hits(%1) FROM %2%1 %3LIMIT 1")
                                               .arg(quoted(name), schema, where));
            if (!where.isEmpty())
                s.bindText(1, expression);
            if (s.step())
                counts = s.column(0, true).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            s.reset();
            if (!counts.isEmpty())
                break;
        }
        rows += sign * counts.value(0).toDouble();
        words += sign * counts.value(1).toDouble();
        if (hits.size() + 2 < size_t(counts.size()))
            hits.resize(size_t(counts.size()) - 2, 0);
        for (qsizetype i = 2; i < counts.size(); ++i)
            hits[size_t(i - 2)] += sign * counts[i].toDouble();
    };
    add({}, index, 1);
    add(QStringLiteral("temp."), staleName(index), -1);
    add(QStringLiteral("temp."), twinName(index), 1);
    // Whole numbers, every digit of them (a row count in the millions must not be rounded to six).
    QString stats = QString::number(std::max(rows, 1.0), 'f', 0) + QLatin1Char(' ') +
                    QString::number(std::max(words, 0.0), 'f', 0);
    for (double h : hits)
        stats += QLatin1Char(' ') + QString::number(std::max(h, 0.0), 'f', 0);
    return stats;
}

bool FullTextSearch::queued(const TableDef& table) {
    const QString list = quoted(FullTextIndex::queueTableName(table));
    qint64 changes = 0, listed = 0;
    try {
        SqliteStatement& s = statement(
            QStringLiteral("SELECT n, (SELECT count(*) FROM %1 WHERE rowid > 0) FROM %1 WHERE rowid = 0")
                .arg(list));
        if (s.step()) {
            changes = s.columnInt(0);
            listed = s.columnInt(1);
        }
        s.reset();
    } catch (const DatabaseError&) { // a catalogue of an older version, read only: no list
        return false;
    }
    if (listed == 0)
        return false;
    const QString index = FullTextIndex::tableName(table), names = FullTextIndex::namesTableName(table);
    // What the twins of this connection hold, kept beside them in its temp schema (every search of the
    // connection shares them): per catalogue, the list's count of changes they were brought to (row 0),
    // and each listed rowid with the change it was listed at.
    std::map<qint64, qint64> copied; // rowid -> change (-1: not known)
    try {
        SqliteStatement& held =
            statement(QStringLiteral("SELECT satir, n FROM temp.\"MetinKopyasi\" WHERE tablo = ?1"));
        held.bindText(1, table.name);
        while (held.step())
            copied[held.columnInt(0)] = held.column(1, false).isNull() ? -1 : held.columnInt(1);
        held.reset();
    } catch (const DatabaseError&) { // the connection's first search with rows listed
        FullTextRank::install(db_);
        SqliteStatement::exec(db_, "CREATE TABLE IF NOT EXISTS temp.\"MetinKopyasi\" (tablo TEXT, satir "
                                   "INTEGER, n INTEGER, PRIMARY KEY (tablo, satir))");
    }
    if (!copied.count(0)) // the catalogue's first copy on this connection: its twins are made
        for (const auto& [name, isNames] :
             {std::pair{twinName(index), false}, std::pair{staleName(index), false},
              std::pair{twinName(names), true}, std::pair{staleName(names), true}})
            SqliteStatement::exec(db_,
                                  QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS temp.%1 USING fts5(%2)")
                                      .arg(quoted(name), FullTextIndex::definition(isNames))
                                      .toUtf8()
                                      .constData());
    std::vector<qint64>& rowids = listed_[&table];
    if (copied.count(0) && copied[0] == changes) {
        rowids.clear();
        for (const auto& [rowid, n] : copied)
            if (rowid > 0)
                rowids.push_back(rowid);
        return true;
    }
    // The list now: each rowid with the change it was listed at (unknown: -1, copied again).
    std::map<qint64, qint64> now;
    SqliteStatement& all = statement(QStringLiteral("SELECT rowid, n FROM %1 WHERE rowid > 0").arg(list));
    while (all.step())
        now[all.columnInt(0)] = all.column(1, false).isNull() ? -1 : all.columnInt(1);
    all.reset();
    const auto run = [&](const QString& sql, qint64 value) {
        SqliteStatement& s = statement(sql);
        s.bindInt(1, value);
        s.run();
        s.reset();
    };
    const QString drop = QStringLiteral("DELETE FROM temp.%1 WHERE rowid = ?1");
    // A row no longer listed leaves both copies; one listed again since (saved again) leaves the twin.
    for (const auto& [rowid, n] : copied) {
        if (rowid == 0)
            continue;
        const auto it = now.find(rowid);
        const bool gone = it == now.end();
        if (!gone && n >= 0 && it->second == n)
            continue;
        for (const QString& t :
             gone ? QStringList{twinName(index), staleName(index)} : QStringList{twinName(index)})
            run(drop.arg(quoted(t)), rowid);
        if (FullTextIndex::slotOfRow(rowid) == 0)
            for (const QString& t :
                 gone ? QStringList{twinName(names), staleName(names)} : QStringList{twinName(names)})
                run(drop.arg(quoted(t)), FullTextIndex::recordOf(rowid));
    }
    // Unqualified: no table of the catalogue has their names.
    FullTextIndex::Writer twins(db_, table, twinName(index), twinName(names));
    for (const auto& [rowid, n] : now) {
        const auto it = copied.find(rowid);
        const bool fresh = it == copied.end();
        if (!fresh && n >= 0 && it->second == n)
            continue;
        if (fresh) { // the row as FTS5 holds it, for its statistics to be taken back
            run(QStringLiteral(
                    "INSERT INTO temp.%1 (rowid, ad, metin, ad_a, metin_a) SELECT rowid, ad, metin, "
                    "ad_a, metin_a FROM %2 WHERE rowid = ?1")
                    .arg(quoted(staleName(index)), quoted(index)),
                rowid);
            if (FullTextIndex::slotOfRow(rowid) == 0)
                run(QStringLiteral(
                        "INSERT INTO temp.%1 (rowid, ad, ad_a) SELECT rowid, ad, ad_a FROM %2 WHERE "
                        "rowid = ?1")
                        .arg(quoted(staleName(names)), quoted(names)),
                    FullTextIndex::recordOf(rowid));
        }
        twins.writeFromRecord(rowid, false); // a record deleted since has no row
    }
    SqliteStatement& clear = statement(QStringLiteral("DELETE FROM temp.\"MetinKopyasi\" WHERE tablo = ?1"));
    clear.bindText(1, table.name);
    clear.run();
    clear.reset();
    now[0] = changes;
    SqliteStatement& keep =
        statement(QStringLiteral("INSERT INTO temp.\"MetinKopyasi\" VALUES (?1, ?2, ?3)"));
    rowids.clear();
    for (const auto& [rowid, n] : now) {
        keep.reset();
        keep.bindText(1, table.name);
        keep.bindInt(2, rowid);
        keep.bindInt(3, n);
        keep.run();
        if (rowid > 0)
            rowids.push_back(rowid);
    }
    keep.reset();
    return true;
}

void FullTextSearch::matches(const TableDef& table, bool queued, const QStringList& phrases,
                             const std::function<bool(qint64)>& found) {
    std::vector<RecordCursor> cursors; // never moved once a cursor points into itself
    cursors.reserve(size_t(phrases.size()));
    // Two statements merged by the cursor rather than one compound: a common word's walk passes millions
    // of rows, which the compound's merge and exclusion made half as slow again.
    const QString index = quoted(FullTextIndex::tableName(table));
    const QString twin = quoted(twinName(FullTextIndex::tableName(table)));
    const QString sql =
        QStringLiteral("SELECT rowid FROM %1%2 WHERE %2 MATCH ?1 AND rowid >= ?2 ORDER BY rowid");
    const std::vector<qint64>* listed = queued ? &listed_[&table] : nullptr;
    for (int i = 0; i < phrases.size(); ++i)
        cursors.emplace_back(statement(sql.arg(QString(), index), i),
                             queued ? &statement(sql.arg(QStringLiteral("temp."), twin), i) : nullptr, listed,
                             phrases[i]);
    // Each cursor in turn goes to the furthest record any of them is on; where all agree, it matches.
    for (qint64 target = 0;;) {
        qint64 top = target;
        for (RecordCursor& c : cursors) {
            if (!c.seek(top))
                return;
            top = std::max(top, c.record());
        }
        const bool agree = std::all_of(cursors.begin(), cursors.end(),
                                       [&](const RecordCursor& c) { return c.record() == top; });
        if (agree && !found(top))
            return;
        target = agree ? top + 1 : top;
    }
}

void FullTextSearch::rank(const TableDef& table, bool queued, const QStringList& phrases,
                          const std::vector<qint64>& found, int limit, QList<FullTextIndex::Hit>& hits) {
    // A record's score is the sum of its rows' (bm25 of the words each holds): a word in the name and in a
    // memo counts twice, as it did when the record was one row.
    struct Score {
        double sum = 0;
        quint32 slots = 0;
        void add(qint64 rowid, double rank) {
            sum += rank;
            slots |= 1u << FullTextIndex::slotOfRow(rowid);
        }
    };
    std::unordered_map<qint64, Score> score;
    score.reserve(found.size());
    if (phrases.size() == 1) { // every row the word is in belongs to a record found
        const QVariant stats = queued ? rankStats(table, false, phrases.first()) : QVariant();
        SqliteStatement& s = statement(rows(table, false, queued, QStringLiteral("rowid, RANK"), {}, {}));
        s.bindText(1, phrases.first());
        if (queued)
            s.bind(9, stats);
        while (s.step())
            score[FullTextIndex::recordOf(s.columnInt(0))].add(s.columnInt(0), s.column(1, false).toDouble());
    } else { // a row may hold some of the words only: each record's rows are scored on their own
        SqliteStatement& s = statement(rows(table, false, queued, QStringLiteral("rowid, RANK"),
                                            QStringLiteral("AND rowid BETWEEN ?2 AND ?3 "), {}));
        const QString any =
            QStringLiteral("(") + phrases.join(QStringLiteral(") OR (")) + QStringLiteral(")");
        const QVariant stats = queued ? rankStats(table, false, any) : QVariant();
        for (qint64 id : found) {
            s.reset();
            s.bindText(1, any);
            if (queued)
                s.bind(9, stats);
            s.bindInt(2, id * FullTextIndex::Slots);
            s.bindInt(3, id * FullTextIndex::Slots + FullTextIndex::Slots - 1);
            Score& sc = score[id];
            while (s.step())
                sc.add(s.columnInt(0), s.column(1, false).toDouble());
        }
    }
    std::vector<std::pair<double, qint64>> best;
    best.reserve(score.size());
    for (const auto& [id, sc] : score)
        best.emplace_back(sc.sum, id);
    const auto end = best.begin() + std::min<qsizetype>(limit, qsizetype(best.size()));
    std::partial_sort(best.begin(), end, best.end());
    for (auto it = best.begin(); it != end; ++it)
        hits.append({&table, it->second, {}, it->first, {}, score[it->second].slots});
}

FullTextSearch::FullTextSearch(sqlite3* db) : db_(db) {}

FullTextSearch::FullTextSearch(Backend& backend)
    : db_(SqliteBackend::handleOf(backend)), serial_(backend.serial()) {
    if (!db_)
        server_ = std::make_unique<PgFullTextSearch>(backend);
}

FullTextSearch::~FullTextSearch() = default;

QList<FullTextIndex::Hit> FullTextSearch::search(const QString& typed, FullTextIndex::Catalogue catalogue,
                                                 int limit, int rankedMatches, int rankedNames) {
    if (server_) {
        QList<Hit> hits = server_->search(typed, catalogue, limit, rankedMatches, rankedNames);
        matchesSeen_ = server_->matchesSeen();
        sawAll_ = server_->sawAllMatches();
        return hits;
    }
    const FullTextQuery query(typed);
    QList<Hit> hits;
    matchesSeen_ = 0;
    sawAll_ = true;
    if (query.isEmpty() || limit <= 0 || !db_)
        return hits;
    // Statements are reset before the transaction ends, also when a step throws.
    struct Reset {
        FullTextSearch* s;
        ~Reset() { s->resetAll(); }
    };
    ReadTransaction transaction(db_);
    Reset reset{this};
    const QStringList phrases = query.phraseExpressions();
    const QList<const TableDef*> tables = FullTextIndex::catalogues(catalogue);
    for (const TableDef* t : tables) {
        const bool listed = queued(*t);
        // A word in more names than can be ranked is in at least as many records: the page is its first
        // named records in catalogue order, found in the small index of the names alone. Looked up first,
        // since a word being typed (a prefix) makes the main index merge the places of every word it begins
        // before giving the first, which for "küçük" on a large catalogue costs more than the whole page.
        std::vector<qint64> namedFirst;
        qint64 namedCount = -1; // not walked yet
        const auto walkNames = [&] {
            SqliteStatement& walk = statement(rows(*t, true, listed, QStringLiteral("rowid"), {},
                                                   QStringLiteral("ORDER BY rowid LIMIT ?2")));
            walk.bindText(1, query.matchExpression(true));
            walk.bindInt(2, qint64(rankedNames) + 1);
            namedCount = 0;
            while (walk.step()) {
                if (namedFirst.size() < size_t(limit))
                    namedFirst.push_back(walk.columnInt(0));
                ++namedCount;
            }
            walk.reset();
        };
        // Typing on narrows the matches: once a text was found in few names, the texts that extend it are
        // too, and the lookup is left to the path below that needs it (a stale guess costs time, not
        // results).
        const QString bounds = QStringLiteral("%1 %2 %3 ").arg(rankedNames).arg(rankedMatches).arg(limit);
        QString& fewNames = fewNames_[t];
        const bool narrowed = !fewNames.isEmpty() && (bounds + typed).startsWith(fewNames);
        if (!narrowed)
            walkNames();
        if (pageFromNames(namedCount, namedFirst.size(), limit, rankedMatches, rankedNames)) {
            appendUnranked(t, namedFirst, hits);
            matchesSeen_ += namedCount;
            sawAll_ = false;
            fewNames.clear();
            continue;
        }
        if (!narrowed)
            fewNames = bounds + typed;
        // Ranking scores every match: bounded only while the matches are few. A word in most records is
        // ranked among the records it names, in the index of the names; the other places follow in
        // catalogue order. One pass tells which, and keeps those first places: for a word being typed
        // (a prefix), each pass over the index merges the places of every word it begins.
        const qint64 scanned = std::max<qint64>(qint64(rankedMatches) + 1, 2 * qint64(limit));
        const bool scoredEach = phrases.size() > 1;
        const qint64 rankable = scoredEach ? std::min(rankedMatches, ScoredMatches) : rankedMatches;
        std::vector<qint64> first; // enough to fill a page beside every named one (at most limit)
        std::vector<qint64> found; // every match while they can still be ranked one by one
        qint64 matches = 0;
        this->matches(*t, listed, phrases, [&](qint64 id) {
            if (first.size() < size_t(2 * limit))
                first.push_back(id);
            if (scoredEach && matches < rankable)
                found.push_back(id);
            return ++matches < scanned;
        });
        matchesSeen_ += matches;
        sawAll_ = sawAll_ && matches < scanned;
        if (matches <= rankable) {
            rank(*t, listed, phrases, found, limit, hits);
            continue;
        }
        const qsizetype before = hits.size();
        // A word in very many names too ("küçük") would make ranking them score every one: past
        // rankedNames names the named records come first in catalogue order, unranked.
        if (namedCount < 0)
            walkNames();
        if (namedCount > rankedNames) {
            appendUnranked(t, namedFirst, hits);
        } else {
            const QVariant stats = listed ? rankStats(*t, true, query.matchExpression(true)) : QVariant();
            SqliteStatement& names = statement(rows(*t, true, listed, QStringLiteral("rowid, RANK AS r"), {},
                                                    listed ? QStringLiteral("ORDER BY r LIMIT ?2")
                                                           : QStringLiteral("ORDER BY rank LIMIT ?2")));
            names.bindText(1, query.matchExpression(true));
            names.bindInt(2, limit);
            if (listed)
                names.bind(9, stats);
            while (names.step())
                hits.append({t, names.columnInt(0), {}, names.column(1, false).toDouble(), {}});
        }
        appendOthers(t, first, before, limit, hits);
    }
    order(hits, limit);
    // Names and snippets for the shown results only, from the records themselves (not the folded index).
    for (const TableDef* t : tables) {
        const QStringList fields = FullTextIndex::textFields(*t);
        QStringList cols;
        for (const QString& f : fields)
            cols << quoted(f);
        SqliteStatement& read = statement(QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?1")
                                              .arg(cols.join(QLatin1Char(',')), quoted(t->name)));
        QStringList texts;
        for (Hit& h : hits) {
            if (h.table != t)
                continue;
            read.reset();
            read.bindInt(1, h.id);
            if (!read.step()) {
                h.table = nullptr; // removed by a tool that bypassed the trigger: dropped below
                continue;
            }
            texts.clear();
            for (int i = 0; i < fields.size(); ++i) // a field it does not show is not even decoded
                texts << (shows(*t, h, i) ? read.column(i, true).toString() : QString());
            describe(query, *t, h, texts);
        }
    }
    hits.removeIf([](const Hit& h) { return h.table == nullptr; });
    return hits;
}

bool FullTextSearch::pageFromNames(qint64 namedCount, size_t shown, int limit, int rankedMatches,
                                   int rankedNames) {
    return namedCount > std::max(rankedNames, rankedMatches) && shown == size_t(limit);
}

void FullTextSearch::appendUnranked(const TableDef* table, const std::vector<qint64>& ids, QList<Hit>& hits) {
    for (qint64 id : ids)
        hits.append({table, id, {}, UnrankedName, {}});
}

void FullTextSearch::appendOthers(const TableDef* table, const std::vector<qint64>& first, qsizetype before,
                                  int limit, QList<Hit>& hits) {
    std::unordered_set<qint64> named;
    for (qsizetype i = before; i < hits.size(); ++i)
        named.insert(hits[i].id);
    for (qint64 id : first)
        if (hits.size() - before < limit && !named.count(id))
            hits.append({table, id, {}, 0.0, {}}); // after every ranked one (bm25 < 0) and every named one
}

void FullTextSearch::order(QList<Hit>& hits, int limit) {
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.rank < b.rank; });
    if (hits.size() > limit)
        hits.resize(limit);
}

bool FullTextSearch::shows(const TableDef& table, const Hit& hit, int field) {
    return field == 0 || hit.slots >> FullTextIndex::slotOf(table, field) & 1;
}

void FullTextSearch::describe(const FullTextQuery& query, const TableDef& table, Hit& hit,
                              QStringList& texts) {
    for (int i = 0; i < texts.size(); ++i)
        if (!shows(table, hit, i))
            texts[i].clear();
    hit.name = texts.value(0);
    hit.snippet = query.snippet(texts, int(table.searchFields.size()));
}

qint64 FullTextSearch::count(const QString& typed, FullTextIndex::Catalogue catalogue, qint64 cap) {
    if (server_)
        return server_->count(typed, catalogue, cap);
    const FullTextQuery query(typed);
    if (query.isEmpty() || !db_)
        return 0;
    struct Reset {
        FullTextSearch* s;
        ~Reset() { s->resetAll(); }
    };
    ReadTransaction transaction(db_);
    Reset reset{this};
    const QStringList phrases = query.phraseExpressions();
    qint64 n = 0;
    for (const TableDef* t : FullTextIndex::catalogues(catalogue)) {
        matches(*t, queued(*t), phrases, [&](qint64) { return ++n <= cap || cap < 0; });
        if (cap >= 0 && n > cap)
            break;
    }
    return n;
}
