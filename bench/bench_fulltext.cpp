// The full-text search on a catalogue of plants with memos, against raw FTS5 and a LIKE scan measured in
// the same run:
//   search, a selective word      vs  the raw FTS5 query: same match, ORDER BY rank LIMIT 50, snippet()
//   search, a common word         vs  the same; goal: the first 50 results in 50 ms
//   search, a selective word      vs  LIKE '%word%' over every text field (what there was before)
//   a save with the index         vs  the same save (record set) without the index's rows; and the same
//                                     for a one-word field, the least a save with the index pays
//   the index's size against the size of the texts it holds.
// And the same catalogue pushed to a local throwaway PostgreSQL server (where its programs are installed):
//   search on the server, selective and common  vs  the raw SQL query: same tsquery, ts_rank summed over a
//                                                   record's rows, LIMIT 50, the plants' texts joined
// The catalogue is generated once into the cache folder (KELVORA_BENCH_CACHE, default bench-data beside
// this program); KELVORA_BENCH_PLANTS sets its size (default 1000000) for quicker runs.
#include "BenchSupport.h"
#include "Connection.h"
#include "DerivedKeys.h"
#include "FullTextIndex.h"
#include "FullTextSearch.h"
#include "PgBackend.h"
#include "PgCluster.h"
#include "RecordSet.h"
#include "ServerCopy.h"
#include "SqliteStatement.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {
constexpr int Limit = 50;

qint64 plantCount() {
    bool ok = false;
    const qint64 n = qEnvironmentVariable("KELVORA_BENCH_PLANTS").toLongLong(&ok);
    return ok && n > 0 ? n : 1'000'000;
}

QString cataloguePath;
QString commonWord, selectiveWord;
qint64 commonDocs = 0, selectiveDocs = 0;
double indexMb = 0, textMb = 0, fileMb = 0;

sqlite3* openRaw(int flags = SQLITE_OPEN_READWRITE) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(cataloguePath.toUtf8().constData(), &db, flags, nullptr);
    sqlite3_busy_timeout(db, 5000);
    return db;
}

double scalar(sqlite3* db, const QString& sql) {
    SqliteStatement s(db, sql);
    return s.step() ? s.column(0, false).toDouble() : 0;
}

// The words searched come from the index's own vocabulary, so any generator's texts do: the word (of four
// letters or more, typed without Turkish letters) in most plants, and one in a few dozen.
void prepare() {
    SyntheticCatalogue::Options o;
    o.plants = plantCount();
    cataloguePath = BenchSupport::catalogue(QStringLiteral("metin-%1").arg(plantCount()), o);
    // Opened once as the program opens it: a catalogue cached with an older index gets the present one.
    Connection(QStringLiteral("bench-prepare"), cataloguePath).open();
    sqlite3* db = openRaw();
    SqliteStatement::exec(db, "CREATE VIRTUAL TABLE IF NOT EXISTS temp.kelimeler USING "
                              "fts5vocab(main, 'BitkilerAlanMetin', 'row')");
    SqliteStatement common(db, QStringLiteral("SELECT term, doc FROM temp.kelimeler WHERE length(term) >= 4 "
                                              "AND term NOT GLOB '*[^a-z]*' ORDER BY doc DESC LIMIT 1"));
    if (common.step()) {
        commonWord = common.column(0, true).toString();
        commonDocs = common.columnInt(1);
    }
    SqliteStatement rare(db,
                         QStringLiteral("SELECT term, doc FROM temp.kelimeler WHERE length(term) >= 5 AND "
                                        "term NOT GLOB '*[^a-z]*' AND doc BETWEEN 10 AND 60 LIMIT 1"));
    if (rare.step()) {
        selectiveWord = rare.column(0, true).toString();
        selectiveDocs = rare.columnInt(1);
    }
    indexMb =
        scalar(db, QStringLiteral("SELECT sum(pgsize) FROM dbstat WHERE name LIKE 'BitkilerAlanMetin%' OR "
                                  "name LIKE 'BitkilerAdMetin%'")) /
        1048576.0;
    QStringList lengths;
    for (const QString& f : FullTextIndex::textFields(Schema::plants()))
        lengths << QStringLiteral("coalesce(length(CAST(\"%1\" AS BLOB)), 0)").arg(f);
    textMb = scalar(db, QStringLiteral("SELECT sum(%1) FROM Bitkiler").arg(lengths.join(QLatin1Char('+')))) /
             1048576.0;
    fileMb =
        scalar(db, QStringLiteral("SELECT page_count * page_size FROM pragma_page_count, pragma_page_size")) /
        1048576.0;
    sqlite3_close(db);
}

// ---- search --------------------------------------------------------------------------------------------

// As the window searches: one searcher for the keystrokes, its statements kept prepared.
void searchPages(benchmark::State& state, FullTextSearch& searcher, const QString& word) {
    qsizetype found = 0;
    for (auto _ : state)
        found = searcher.search(word, FullTextIndex::Catalogue::Plants, Limit).size();
    state.counters["results"] = double(found);
}

void search(benchmark::State& state, const QString* word) {
    Connection connection(QStringLiteral("ADOConnection1"), cataloguePath);
    connection.open();
    FullTextSearch searcher(connection.handle());
    searchPages(state, searcher, *word);
}

void count(benchmark::State& state, const QString* word) {
    Connection connection(QStringLiteral("ADOConnection1"), cataloguePath);
    connection.open();
    FullTextSearch searcher(connection.handle());
    qint64 n = 0;
    for (auto _ : state)
        n = searcher.count(*word, FullTextIndex::Catalogue::Plants);
    state.counters["matches"] = double(n);
}

// The raw FTS5 query a developer would write for the same page: the same match expression, bm25 order,
// FTS5's own snippet, and the plant's name (a row's record is its rowid / Slots).
void rawFts(benchmark::State& state, const QString* word) {
    sqlite3* db = openRaw();
    const QByteArray match = FullTextQuery(*word).matchExpression().toUtf8();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT m.rowid, b.GenelAdi, m.s FROM (SELECT rowid, rank, snippet(BitkilerAlanMetin, -1, "
        "'<b>', '</b>', '…', 20) AS s FROM BitkilerAlanMetin WHERE BitkilerAlanMetin MATCH ?1 "
        "ORDER BY rank LIMIT ?2) AS m JOIN Bitkiler AS b ON b.Id = m.rowid / 16 ORDER BY m.rank",
        -1, &s, nullptr);
    int found = 0;
    for (auto _ : state) {
        sqlite3_bind_text(s, 1, match.constData(), int(match.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 2, Limit);
        found = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(s, 1));
            benchmark::DoNotOptimize(sqlite3_column_text(s, 2));
            ++found;
        }
        sqlite3_reset(s);
    }
    state.counters["results"] = found;
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// Without the index: LIKE '%word%' over every text field; a selective word reads the whole table.
void likeScan(benchmark::State& state, const QString* word) {
    sqlite3* db = openRaw();
    QStringList conditions;
    for (const QString& f : FullTextIndex::textFields(Schema::plants()))
        conditions << QStringLiteral("\"%1\" LIKE ?1").arg(f);
    const QByteArray sql = QStringLiteral("SELECT Id, GenelAdi FROM Bitkiler WHERE %1 LIMIT %2")
                               .arg(conditions.join(QStringLiteral(" OR ")))
                               .arg(Limit)
                               .toUtf8();
    const QByteArray pattern = (QLatin1Char('%') + *word + QLatin1Char('%')).toUtf8();
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
    int found = 0;
    for (auto _ : state) {
        sqlite3_bind_text(s, 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
        found = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            ++found;
        sqlite3_reset(s);
    }
    state.counters["results"] = found;
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// ---- on a server ---------------------------------------------------------------------------------------

QString serverCatalogue; // conninfo of the pushed catalogue; empty: no server programs

// Pushing a catalogue with memos takes about a minute per 100,000 plants: larger ones only when asked
// (KELVORA_BENCH_SERVER=1; =0 leaves the server out at any size).
bool serverCases() {
    const QByteArray asked = qgetenv("KELVORA_BENCH_SERVER");
    return asked.isEmpty() ? plantCount() <= 100'000 : asked != "0";
}

void pushToServer() {
    if (!serverCases()) {
        std::fprintf(stderr, "No server cases at this size (KELVORA_BENCH_SERVER=1 to push it)\n");
        return;
    }
    if (!PgCluster::binariesPresent() || !PgCluster::shared().ok()) {
        std::fprintf(stderr, "No server cases: %s\n",
                     PgCluster::binariesPresent() ? qPrintable(PgCluster::shared().error())
                                                  : "the PostgreSQL server programs are not installed");
        return;
    }
    serverCatalogue = PgCluster::shared().freshDatabase();
    sqlite3* db = openRaw(SQLITE_OPEN_READONLY);
    QElapsedTimer t;
    t.start();
    PgBackend server(serverCatalogue);
    server.open();
    ServerCopy::push(db, server); // the full-text index made from the copied texts
    server.exec(QStringLiteral("ANALYZE"));
    sqlite3_close(db);
    auto size = server.prepare(QStringLiteral("SELECT pg_total_relation_size('bitkileralanmetin')"));
    std::fprintf(stderr, "Pushed %lld plants to the server in %.1f s; its full-text index %.1f MB\n",
                 static_cast<long long>(plantCount()), t.elapsed() / 1000.0,
                 size->step() ? double(size->columnInt(0)) / 1048576.0 : 0.0);
}

// As the window searches a server catalogue: one searcher for the keystrokes.
void serverSearch(benchmark::State& state, const QString* word) {
    Connection connection;
    auto backend = std::make_unique<PgBackend>(serverCatalogue);
    backend->open();
    connection.open(std::move(backend));
    FullTextSearch searcher(connection.backend());
    searchPages(state, searcher, *word);
}

// The raw query a developer would write for the same page through libpq: the same tsquery, each plant
// scored by its rows' ts_rank (names ten times), the best 50 with their texts for the snippets.
void serverRaw(benchmark::State& state, const QString* word) {
    PGconn* c = PQconnectdb(serverCatalogue.toUtf8().constData());
    QStringList texts;
    for (const QString& f : FullTextIndex::textFields(Schema::plants()))
        texts << QStringLiteral("b.") + f.toLower();
    const QByteArray sql =
        QStringLiteral(
            "SELECT b.id, %1 FROM (SELECT rowid / 16 AS id, sum(ts_rank(metin, $1::tsquery) * CASE "
            "WHEN rowid % 16 = 0 THEN 10 ELSE 1 END) AS r FROM bitkileralanmetin WHERE metin @@ "
            "$1::tsquery GROUP BY 1 ORDER BY 2 DESC LIMIT %2) m JOIN bitkiler b ON b.id = m.id ORDER "
            "BY m.r DESC")
            .arg(texts.join(QLatin1Char(',')))
            .arg(Limit)
            .toUtf8();
    PQclear(PQprepare(c, "page", sql.constData(), 1, nullptr));
    const QByteArray query = FullTextQuery(*word).serverPhrases().value(0).toUtf8();
    const char* params[] = {query.constData()};
    int found = 0;
    for (auto _ : state) {
        PGresult* r = PQexecPrepared(c, "page", 1, params, nullptr, nullptr, 0);
        found = PQntuples(r);
        for (int row = 0; row < found; ++row)
            benchmark::DoNotOptimize(PQgetvalue(r, row, 1));
        PQclear(r);
    }
    state.counters["results"] = found;
    PQfinish(c);
}

// ---- save ----------------------------------------------------------------------------------------------

// Pages each commit adds to the WAL (what a sync writes), counted by the WAL hook, which then checkpoints
// as the engine's own hook would (replacing it).
struct WalPages {
    qint64 total = 0;
    int last = 0;
    static int hook(void* self, sqlite3* db, const char*, int pages) {
        auto* w = static_cast<WalPages*>(self);
        w->total += pages >= w->last ? pages - w->last : pages; // after a checkpoint the log starts again
        w->last = pages;
        if (pages >= 1000)
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }
};

// Pages read from outside the connection's cache since the last call.
qint64 cacheMisses(sqlite3* db) {
    int misses = 0, highest = 0;
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 1);
    return misses;
}

// A memo as the generator writes them.
constexpr const char* SavedMemo =
    "Haricen küçük yaraların bakımında kompres olarak uygulanır. Hafif yatıştırıcı etkisiyle "
    "uykuya dalmayı kolaylaştırdığı bilinir. Bu kullanımları destekleyen klinik kanıt "
    "sınırlıdır. İştah açıcı ve gaz giderici olarak bilinir. Geleneksel olarak hazımsızlık ve "
    "şişkinlikte kullanılır.";

// One plant's memo changed and saved through the record set, as "Kaydet" saves it (synchronous=FULL, the
// history entry, the changed field only): with the index's row of that memo, and the same save with the
// index's rows not written (DerivedKeys::setFullTextWrites). Plants taken in strides across the catalogue.
// oneWord: the note (Notlar) set to one word instead, so the index's row is as small as a row can be.
void save(benchmark::State& state, bool withIndex, bool oneWord) {
    DerivedKeys::setFullTextWrites(withIndex);
    Connection connection(QStringLiteral("ADOConnection1"), cataloguePath);
    connection.open();
    if (qEnvironmentVariableIsSet("KELVORA_BENCH_CACHE_KB"))
        SqliteStatement::exec(
            connection.handle(),
            QByteArray("PRAGMA cache_size=-" + qgetenv("KELVORA_BENCH_CACHE_KB")).constData());
    RecordSet rs(connection);
    rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
    rs.open();
    WalPages wal;
    sqlite3_wal_hook(connection.handle(), WalPages::hook, &wal);
    qint64 id = 1;
    int round = 0;
    const qint64 runStamp = QDateTime::currentMSecsSinceEpoch();
    qint64 misses = 0;
    for (auto _ : state) {
        state.PauseTiming();                // the move is not part of the save
        id = (id + 997) % plantCount() + 1; // forward: a far jump would read every key before it
        rs.moveTo(int(id));
        // A memo of the generator's length behind a first sentence of its own: always a change (a later
        // run over the same plants saves other words, never the value already there), the same size
        // run after run.
        const QString stamp = QStringLiteral("%1x%2").arg(runStamp).arg(++round);
        const QString memo =
            oneWord ? QStringLiteral("not") + stamp
                    : QStringLiteral("Kaydedilen yeni metin %1: ").arg(stamp) + QString::fromUtf8(SavedMemo);
        cacheMisses(connection.handle()); // the move's are not the save's
        state.ResumeTiming();
        rs.edit();
        rs.setValue(oneWord ? QStringLiteral("Notlar") : QStringLiteral("Faydalari"), memo);
        rs.post();
        misses += cacheMisses(connection.handle());
    }
    state.counters["misses"] = double(misses) / double(state.iterations());
    state.counters["pages"] = double(wal.total) / double(state.iterations());
    sqlite3_wal_hook(connection.handle(), nullptr, nullptr);
    DerivedKeys::setFullTextWrites(true);
}

void BM_SaveWithIndex(benchmark::State& state) {
    save(state, true, false);
}
void BM_SaveWithoutIndex(benchmark::State& state) {
    save(state, false, false);
}
void BM_SaveWordWithIndex(benchmark::State& state) {
    save(state, true, true);
}
void BM_SaveWordWithoutIndex(benchmark::State& state) {
    save(state, false, true);
}

void summary(const BenchSupport::SummaryReporter& r) {
    std::printf("\nSummary, %lld plants with memos, same run:\n", static_cast<long long>(plantCount()));
    std::printf("  common word '%s' in %lld plants, selective word '%s' in %lld\n", qPrintable(commonWord),
                static_cast<long long>(commonDocs), qPrintable(selectiveWord),
                static_cast<long long>(selectiveDocs));
    r.ratio("search / raw FTS5, selective", "BM_Search_Selective", "BM_RawFts_Selective", 1.5);
    r.ratio("search / raw FTS5, common", "BM_Search_Common", "BM_RawFts_Common", 1.5);
    r.ratio("LIKE scan / search, selective", "BM_LikeScan_Selective", "BM_Search_Selective", 0);
    r.ratio("save with / without index", "BM_SaveWithIndex", "BM_SaveWithoutIndex", 1.5);
    r.ratio("  a one-word field", "BM_SaveWordWithIndex", "BM_SaveWordWithoutIndex", 0);
    std::printf("  index %.1f MB for %.1f MB of text (%.2fx); catalogue file %.1f MB\n", indexMb, textMb,
                textMb > 0 ? indexMb / textMb : 0.0, fileMb);
    if (serverCatalogue.isEmpty())
        return;
    std::printf("Server catalogue (wall clock: the server's work is not this process's cpu):\n");
    r.ratio("server search / raw, selective", "BM_ServerSearch_Selective", "BM_ServerRaw_Selective", 0);
    r.ratio("server search / raw, common", "BM_ServerSearch_Common", "BM_ServerRaw_Common", 0);
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return BenchSupport::run(
        argc, argv,
        [] {
            prepare();
            benchmark::RegisterBenchmark("BM_Search_Selective", search, &selectiveWord)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_RawFts_Selective", rawFts, &selectiveWord)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_Search_Common", search, &commonWord)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_RawFts_Common", rawFts, &commonWord)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_Count_Common", count, &commonWord)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_LikeScan_Selective", likeScan, &selectiveWord)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2);
            benchmark::RegisterBenchmark("BM_SaveWithIndex", BM_SaveWithIndex)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_SaveWithoutIndex", BM_SaveWithoutIndex)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_SaveWordWithIndex", BM_SaveWordWithIndex)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_SaveWordWithoutIndex", BM_SaveWordWithoutIndex)
                ->Unit(benchmark::kMillisecond);
            pushToServer();
            if (serverCatalogue.isEmpty())
                return;
            for (const auto& [name, word] :
                 {std::pair{"Selective", &selectiveWord}, {"Common", &commonWord}}) {
                benchmark::RegisterBenchmark((std::string("BM_ServerSearch_") + name).c_str(), serverSearch,
                                             word)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
                benchmark::RegisterBenchmark((std::string("BM_ServerRaw_") + name).c_str(), serverRaw, word)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        },
        summary);
}
