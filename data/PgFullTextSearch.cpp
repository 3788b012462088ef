#include "PgFullTextSearch.h"

#include "Backend.h"
#include "DatabaseError.h"
#include "FullTextSearch.h"
#include "PgFullTextIndex.h"
#include "Schema.h"

#include <algorithm>

namespace {
using Hit = FullTextIndex::Hit;

// A record's score is the sum of its rows' ts_rank, a name's row counted ten times (as bm25's weights
// count the name columns on DATA.tnv).
QString rowScore() {
    return QStringLiteral("ts_rank(metin, CAST(?1 AS tsquery)) * CASE WHEN rowid % %1 = 0 THEN 10 ELSE 1 END")
        .arg(FullTextIndex::Slots);
}

// Negative as bm25 is, and before every named record listed unranked whatever ts_rank gave.
double rankOf(double score) {
    return std::min(-score, 2 * FullTextSearch::UnrankedName);
}

QString joined(const QStringList& phrases, const char* op) {
    return QStringLiteral("(") + phrases.join(QStringLiteral(") %1 (").arg(QLatin1String(op))) +
           QStringLiteral(")");
}

void requireIndex(Backend& b) {
    if (!PgFullTextIndex::exists(b))
        throw DatabaseError(QStringLiteral(
            "Sunucudaki katalogda metin dizini yok; bu katalog dizinden önce oluşturulmuş ve dizini eklemeye "
            "yetkiniz yok. Kataloğun sahibi olan kullanıcıyla \"kelvora-db check --repair\" çalıştırın"));
}
} // namespace

BackendStatement& PgFullTextSearch::statement(const QString& sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end())
        it = statements_.emplace(sql, backend_.prepare(sql)).first;
    it->second->reset();
    return *it->second;
}

QString PgFullTextSearch::having(int phrases, int& next) {
    next = 2;
    if (phrases < 2)
        return {};
    QStringList each;
    for (; next <= phrases + 1; ++next)
        each << QStringLiteral("bool_or(metin @@ CAST(?%1 AS tsquery))").arg(next);
    return QStringLiteral(" HAVING ") + each.join(QStringLiteral(" AND "));
}

QString PgFullTextSearch::matching(const TableDef& t, int phrases, int& next, bool inOrder) const {
    const QString index = backend_.quote(FullTextIndex::tableName(t));
    if (phrases < 2 && inOrder) {
        next = 2;
        // A record's rows are neighbours in rowid order, so its first row stands for it: read in rowid
        // order, a LIMIT stops the server after that many records instead of grouping every match first
        // (a word in every record of 100,000: about 120 ms against 290).
        return QStringLiteral(
                   "SELECT id FROM (SELECT rowid, rowid / %1 AS id, lag(rowid / %1) OVER (ORDER BY "
                   "rowid) AS prev FROM %2 WHERE metin @@ CAST(?1 AS tsquery)) r WHERE prev IS "
                   "DISTINCT FROM id ORDER BY rowid")
            .arg(FullTextIndex::Slots)
            .arg(index);
    }
    return QStringLiteral("SELECT rowid / %1 AS id FROM %2 WHERE metin @@ CAST(?1 AS tsquery) GROUP BY 1")
               .arg(FullTextIndex::Slots)
               .arg(index) +
           having(phrases, next) + (inOrder ? QStringLiteral(" ORDER BY 1") : QString());
}

void PgFullTextSearch::bindPhrases(BackendStatement& s, const QStringList& phrases) {
    s.bindText(1, phrases.size() == 1 ? phrases.first() : joined(phrases, "|"));
    if (phrases.size() > 1)
        for (int i = 0; i < phrases.size(); ++i)
            s.bindText(i + 2, phrases[i]);
}

QList<Hit> PgFullTextSearch::search(const QString& typed, FullTextIndex::Catalogue catalogue, int limit,
                                    int rankedMatches, int rankedNames) {
    const FullTextQuery query(typed);
    const QStringList phrases = query.serverPhrases();
    QList<Hit> hits;
    matchesSeen_ = 0;
    sawAll_ = true;
    if (phrases.isEmpty() || limit <= 0)
        return hits;
    requireIndex(backend_);
    const int n = int(phrases.size());
    const QList<const TableDef*> tables = FullTextIndex::catalogues(catalogue);
    const QString named =
        QStringLiteral("rowid % %1 = 0 AND metin @@ CAST(?1 AS tsquery)").arg(FullTextIndex::Slots);
    const QString all = n == 1 ? phrases.first() : joined(phrases, "&");
    for (const TableDef* t : tables) {
        const QString index = backend_.quote(FullTextIndex::tableName(*t));
        // As on DATA.tnv (FullTextSearch::search). The records whose names hold every phrase, in catalogue
        // order, up to the names' ranking bound: past both bounds with a page of them, they are the page.
        // Ordered by the record rather than the rowid, so the server reads the names' own index instead of
        // walking the whole table in rowid order (400 ms against 12 for a common word in 100,000 plants).
        BackendStatement& walk =
            statement(QStringLiteral("SELECT rowid / %1, count(*) OVER () FROM (SELECT rowid "
                                     "FROM %2 WHERE %3 ORDER BY rowid / %1 LIMIT ?2) m ORDER BY "
                                     "rowid LIMIT ?3")
                          .arg(FullTextIndex::Slots)
                          .arg(index, named));
        walk.bindText(1, all);
        walk.bindInt(2, qint64(rankedNames) + 1);
        walk.bindInt(3, limit);
        std::vector<qint64> namedFirst;
        qint64 namedCount = 0;
        while (walk.step()) {
            namedFirst.push_back(walk.columnInt(0));
            namedCount = walk.columnInt(1);
        }
        if (FullTextSearch::pageFromNames(namedCount, namedFirst.size(), limit, rankedMatches, rankedNames)) {
            FullTextSearch::appendUnranked(t, namedFirst, hits);
            matchesSeen_ += namedCount;
            sawAll_ = false;
            continue;
        }
        // One pass counts the matches up to the ranking bound and keeps the first ones; few enough are
        // ranked, else the names are.
        const qint64 scanned = std::max<qint64>(qint64(rankedMatches) + 1, 2 * qint64(limit));
        const qint64 rankable =
            n > 1 ? std::min(rankedMatches, FullTextSearch::ScoredMatches) : rankedMatches;
        int next = 0;
        const QString match = matching(*t, n, next);
        BackendStatement& first =
            statement(QStringLiteral("SELECT id, count(*) OVER () FROM (%1 LIMIT ?%2) m ORDER BY id "
                                     "LIMIT ?%3")
                          .arg(match)
                          .arg(next)
                          .arg(next + 1));
        bindPhrases(first, phrases);
        first.bindInt(next, scanned);
        first.bindInt(next + 1, 2 * qint64(limit));
        std::vector<qint64> firstIds;
        qint64 matches = 0;
        while (first.step()) {
            firstIds.push_back(first.columnInt(0));
            matches = first.columnInt(1);
        }
        matchesSeen_ += matches;
        sawAll_ = sawAll_ && matches < scanned;
        if (matches == 0)
            continue;
        if (matches <= rankable) {
            BackendStatement& rank =
                statement(QStringLiteral("SELECT rowid / %1, sum(%2), bit_or(1 << CAST(rowid % %1 AS "
                                         "integer)) FROM %3 WHERE metin @@ "
                                         "CAST(?1 AS tsquery) GROUP BY 1%4 ORDER BY 2 DESC, 1 LIMIT ?%5")
                              .arg(FullTextIndex::Slots)
                              .arg(rowScore(), index, having(n, next))
                              .arg(next));
            bindPhrases(rank, phrases);
            rank.bindInt(next, limit);
            while (rank.step())
                hits.append({t,
                             rank.columnInt(0),
                             {},
                             rankOf(rank.column(1, false).toDouble()),
                             {},
                             quint32(rank.columnInt(2))});
            continue;
        }
        // A word in most records: ranked among the records it names (all the phrases in the names' row),
        // the others after them in catalogue order; past rankedNames names, those too in catalogue order.
        const qsizetype before = hits.size();
        if (namedCount > rankedNames) {
            FullTextSearch::appendUnranked(t, namedFirst, hits);
        } else if (namedCount > 0) {
            BackendStatement& names =
                statement(QStringLiteral("SELECT rowid / %1, %2 FROM %3 WHERE %4 ORDER BY 2 DESC, 1 LIMIT ?2")
                              .arg(FullTextIndex::Slots)
                              .arg(rowScore(), index, named));
            names.bindText(1, all);
            names.bindInt(2, limit);
            while (names.step())
                hits.append({t, names.columnInt(0), {}, rankOf(names.column(1, false).toDouble()), {}});
        }
        FullTextSearch::appendOthers(t, firstIds, before, limit, hits);
    }
    FullTextSearch::order(hits, limit);
    for (const TableDef* t : tables)
        readTexts(query, *t, hits);
    hits.removeIf([](const Hit& h) { return h.table == nullptr; });
    return hits;
}

// Names and snippets of the shown results, from the records themselves, in one statement a catalogue.
void PgFullTextSearch::readTexts(const FullTextQuery& query, const TableDef& t, QList<Hit>& hits) {
    QStringList ids;
    for (const Hit& h : hits)
        if (h.table == &t)
            ids << QString::number(h.id);
    if (ids.isEmpty())
        return;
    const QStringList fields = FullTextIndex::textFields(t);
    QStringList cols{QStringLiteral("Id")};
    for (const QString& f : fields)
        cols << backend_.quote(f);
    BackendStatement& read =
        statement(QStringLiteral("SELECT %1 FROM %2 WHERE Id = ANY (CAST(?1 AS bigint[]))")
                      .arg(cols.join(QLatin1Char(',')), backend_.quote(t.name)));
    read.bindText(1, QLatin1Char('{') + ids.join(QLatin1Char(',')) + QLatin1Char('}'));
    std::map<qint64, QStringList> texts;
    while (read.step()) {
        QStringList& row = texts[read.columnInt(0)];
        for (int i = 0; i < fields.size(); ++i)
            row << read.column(i + 1, true).toString();
    }
    read.reset();
    for (Hit& h : hits) {
        if (h.table != &t)
            continue;
        const auto it = texts.find(h.id);
        if (it == texts.end()) {
            h.table = nullptr; // deleted since the index was read: dropped
            continue;
        }
        FullTextSearch::describe(query, t, h, it->second);
    }
}

qint64 PgFullTextSearch::count(const QString& typed, FullTextIndex::Catalogue catalogue, qint64 cap) {
    const QStringList phrases = FullTextQuery(typed).serverPhrases();
    if (phrases.isEmpty())
        return 0;
    requireIndex(backend_);
    qint64 n = 0;
    for (const TableDef* t : FullTextIndex::catalogues(catalogue)) {
        int next = 0;
        // Counted to the end, every match is read anyway: grouped, not walked in order.
        const QString match = matching(*t, int(phrases.size()), next, cap >= 0);
        BackendStatement& s =
            statement(QStringLiteral("SELECT count(*) FROM (%1 LIMIT ?%2) m").arg(match).arg(next));
        bindPhrases(s, phrases);
        if (cap >= 0)
            s.bindInt(next, cap + 1 - n); // LIMIT NULL: all of them
        else
            s.bind(next, QVariant());
        if (s.step())
            n += s.columnInt(0);
        s.reset();
        if (cap >= 0 && n > cap)
            break;
    }
    return n;
}
