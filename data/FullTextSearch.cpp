#include "FullTextSearch.h"

#include "RecordValues.h"

#include <algorithm>
#include <sqlite3.h>
#include <unordered_set>

using RecordValues::quoted;

namespace {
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
} // namespace

SqliteStatement& FullTextSearch::statement(const QString& sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end())
        it = statements_.emplace(sql, SqliteStatement(db_, sql)).first;
    it->second.reset();
    return it->second;
}

void FullTextSearch::resetAll() {
    for (auto& [sql, s] : statements_)
        s.reset();
}

QList<FullTextIndex::Hit> FullTextSearch::search(const QString& typed, FullTextIndex::Catalogue catalogue,
                                                 int limit, int rankedMatches) {
    using Hit = FullTextIndex::Hit;
    const FullTextQuery query(typed);
    QList<Hit> hits;
    if (query.isEmpty() || limit <= 0 || !db_)
        return hits;
    // Statements are reset before the transaction ends, also when a step throws.
    struct Reset {
        FullTextSearch* s;
        ~Reset() { s->resetAll(); }
    };
    ReadTransaction transaction(db_);
    Reset reset{this};
    const QString expression = query.matchExpression();
    const QList<const TableDef*> tables = FullTextIndex::catalogues(catalogue);
    for (const TableDef* t : tables) {
        const QString fts = quoted(FullTextIndex::tableName(*t));
        const auto ranked = [&](const QString& index, const QString& match) {
            SqliteStatement& s = statement(
                QStringLiteral("SELECT rowid, rank FROM %1 WHERE %1 MATCH ?1 ORDER BY rank LIMIT ?2")
                    .arg(index));
            s.bindText(1, match);
            s.bindInt(2, limit);
            while (s.step())
                hits.append({t, s.columnInt(0), {}, s.column(1, false).toDouble(), {}});
        };
        // Ranking scores every match: bounded only while the matches are few. A word in most records is
        // ranked among the records it names, in the index of the names; the other places follow in
        // catalogue order.
        SqliteStatement& probe =
            statement(QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ?1 LIMIT 1 OFFSET ?2").arg(fts));
        probe.bindText(1, expression);
        probe.bindInt(2, rankedMatches);
        if (!probe.step()) {
            ranked(fts, expression);
            continue;
        }
        const qsizetype before = hits.size();
        ranked(quoted(FullTextIndex::namesTableName(*t)), query.matchExpression(true));
        std::unordered_set<qint64> named;
        for (qsizetype i = before; i < hits.size(); ++i)
            named.insert(hits[i].id);
        SqliteStatement& rest =
            statement(QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ?1 LIMIT ?2").arg(fts));
        rest.bindText(1, expression);
        rest.bindInt(2, limit + qint64(named.size()));
        while (rest.step() && hits.size() - before < limit)
            if (!named.count(rest.columnInt(0)))
                hits.append({t, rest.columnInt(0), {}, 0.0, {}}); // after every ranked one (bm25 < 0)
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.rank < b.rank; });
    if (hits.size() > limit)
        hits.resize(limit);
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
            for (int i = 0; i < fields.size(); ++i)
                texts << read.column(i, true).toString();
            h.name = texts.value(0);
            h.snippet = query.snippet(texts, int(t->searchFields.size()));
        }
    }
    hits.removeIf([](const Hit& h) { return h.table == nullptr; });
    return hits;
}

qint64 FullTextSearch::count(const QString& typed, FullTextIndex::Catalogue catalogue, qint64 cap) {
    const FullTextQuery query(typed);
    if (query.isEmpty() || !db_)
        return 0;
    struct Reset {
        FullTextSearch* s;
        ~Reset() { s->resetAll(); }
    };
    ReadTransaction transaction(db_);
    Reset reset{this};
    qint64 n = 0;
    for (const TableDef* t : FullTextIndex::catalogues(catalogue)) {
        const QString fts = quoted(FullTextIndex::tableName(*t));
        SqliteStatement& s = statement(
            cap < 0 ? QStringLiteral("SELECT count(*) FROM %1 WHERE %1 MATCH ?1").arg(fts)
                    : QStringLiteral("SELECT count(*) FROM (SELECT rowid FROM %1 WHERE %1 MATCH ?1 LIMIT ?2)")
                          .arg(fts));
        s.bindText(1, query.matchExpression());
        if (cap >= 0)
            s.bindInt(2, cap + 1 - n);
        if (s.step())
            n += s.columnInt(0);
        if (cap >= 0 && n > cap)
            break;
    }
    return n;
}
