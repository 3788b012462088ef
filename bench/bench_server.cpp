// Many workstations on one catalogue on a local throwaway PostgreSQL server.
//
// Writers: 8 processes (tests/support/pgdesk.cpp), each a connection and record set of its own, make
// 1,000 saves each on the same 100 plants, each save appending a token of its own to a memo as read.
// A save that lands leaves its token in the stored text for good (every later save read it first), so
// after the run every landed token must be there: tokens missing = lost updates. Conflicts are counted.
//
// Keystroke: a prefix search through the record set on the server against the raw libpq range query
// (every matching key, as bench_search's SQLite baseline) plus one row read, in the same run, on a
// generated catalogue pushed to the server (KELVORA_BENCH_PLANTS, 100,000 by default here).
// Open and move: as bench_recordset, on the same pushed catalogue.
//
//   bench_server [benchmark options]     KELVORA_BENCH_SAVES: saves per writer (1,000)
#include "BenchSupport.h"
#include "Connection.h"
#include "PgBackend.h"
#include "PgCluster.h"
#include "PgSchema.h"
#include "RecordSet.h"
#include "ServerCopy.h"
#include "SqliteStatement.h"
#include "TurkishText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {
constexpr int Writers = 8;
constexpr int Records = 100;
int savesEach = 1000;

QString keystrokeServer; // conninfo of the pushed catalogue
QString selective, oneLetter;

// state.range(0): milliseconds each writer waits between reading a record and saving it.
void writers(benchmark::State& state) {
    const QString conninfo = PgCluster::shared().freshDatabase();
    qint64 first = 0;
    {
        PgBackend b(conninfo);
        b.open();
        PgSchema::create(b);
        for (int i = 0; i < Records; ++i)
            b.exec(QStringLiteral("INSERT INTO Bitkiler (GenelAdi, Bilesenleri) VALUES ('Bitki %1', '')")
                       .arg(i));
        auto s = b.prepare(QStringLiteral("SELECT min(Id) FROM Bitkiler"));
        first = s->step() ? s->columnInt(0) : 0;
    }
    qint64 landed = 0, conflicts = 0, errors = 0, found = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<QProcess>> desks;
        for (int w = 0; w < Writers; ++w) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral(KELVORA_PGDESK), {conninfo});
            p->waitForStarted();
            desks.push_back(std::move(p));
        }
        for (int w = 0; w < Writers; ++w)
            desks[size_t(w)]->write(QStringLiteral("hammer %1 w%2 %3 %4 Bilesenleri %5\nquit\n")
                                        .arg(savesEach)
                                        .arg(w)
                                        .arg(first)
                                        .arg(first + Records - 1)
                                        .arg(state.range(0))
                                        .toUtf8());
        for (auto& p : desks) // QProcess holds what is written until asked: all start now, together
            p->waitForBytesWritten(-1);
        static const QRegularExpression outcome(
            QStringLiteral("landed (\\d+) conflicts (\\d+) errors (\\d+)"));
        for (auto& p : desks) {
            p->waitForFinished(-1);
            const auto m = outcome.match(QString::fromUtf8(p->readAllStandardOutput()));
            if (!m.hasMatch()) {
                state.SkipWithError("a writer gave no outcome");
                return;
            }
            landed += m.captured(1).toLongLong();
            conflicts += m.captured(2).toLongLong();
            errors += m.captured(3).toLongLong();
        }
    }
    // Every landed token must be in the stored texts.
    PgBackend b(conninfo);
    b.open();
    auto s = b.prepare(QStringLiteral("SELECT Bilesenleri FROM Bitkiler"));
    while (s->step())
        found += s->column(0, true).toString().count(QLatin1Char(':'));
    const double saves = double(Writers) * savesEach;
    state.counters["saves"] = saves;
    state.counters["landed"] = double(landed);
    state.counters["conflicts"] = double(conflicts);
    state.counters["errors"] = double(errors);
    state.counters["lost"] = double(landed - found);
    state.counters["saves/s"] = benchmark::Counter(saves, benchmark::Counter::kIsRate);
}

// ---- keystroke ----------------------------------------------------------------------------------------

void pushCatalogue() {
    const QString file = BenchSupport::largeCatalogue();
    keystrokeServer = PgCluster::shared().freshDatabase();
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    SqliteStatement name(db,
                         QStringLiteral("SELECT GenelAdi FROM Bitkiler WHERE Id >= ? ORDER BY Id LIMIT 1"));
    name.bindInt(1, BenchSupport::plantCount() / 2);
    name.step();
    selective = name.column(0, true).toString().left(6);
    name.reset();
    name.bindInt(1, 1);
    name.step();
    oneLetter = name.column(0, true).toString().left(1);
    name = SqliteStatement();
    QElapsedTimer t;
    t.start();
    PgBackend server(keystrokeServer);
    server.open();
    ServerCopy::push(db, server);
    server.exec(QStringLiteral("ANALYZE"));
    std::fprintf(stderr, "Pushed %lld plants to the server in %.1f s\n",
                 static_cast<long long>(BenchSupport::plantCount()), t.elapsed() / 1000.0);
    sqlite3_close(db);
}

// The program's connection to the pushed catalogue.
std::unique_ptr<Connection> serverConnection() {
    auto connection = std::make_unique<Connection>();
    auto b = std::make_unique<PgBackend>(keystrokeServer);
    b->open();
    connection->open(std::move(b));
    return connection;
}

void recordSetKeystroke(benchmark::State& state, const QString* prefix) {
    auto connection = serverConnection();
    RecordSet rs(*connection);
    const QVariantList params{*prefix};
    for (auto _ : state) {
        rs.setSql(QStringLiteral("Select * From Bitkiler Where GenelAdi Like ? || '%'"), params);
        rs.open();
        benchmark::DoNotOptimize(rs.asString(QStringLiteral("GenelAdi")));
        benchmark::DoNotOptimize(rs.recordCount());
    }
    state.counters["matches"] = rs.recordCount();
}

// The raw baseline's read of one plant by key: every column, binary, as the record set reads it.
void prepareRowRead(PGconn* c) {
    PQclear(PQprepare(c, "row",
                      "SELECT id, tarih, geneladi, latinceadi, yereladi, bilesenleri, faydalari, kullanilis, "
                      "ohastalik, toplamayeri, resim, notlar FROM bitkiler WHERE id = $1",
                      1, nullptr));
}
void readRow(PGconn* c, const char* id) {
    const char* values[] = {id};
    PGresult* row = PQexecPrepared(c, "row", 1, values, nullptr, nullptr, 1);
    for (int col = 0; col < PQnfields(row); ++col)
        benchmark::DoNotOptimize(PQgetvalue(row, 0, col));
    PQclear(row);
}

void rawKeystroke(benchmark::State& state, const QString* prefix) {
    PGconn* c = PQconnectdb(keystrokeServer.toUtf8().constData());
    PQclear(
        PQprepare(c, "range",
                  "SELECT id FROM bitkilerarama WHERE geneladi >= $1 AND geneladi < $2 ORDER BY geneladi, id",
                  2, nullptr));
    prepareRowRead(c);
    int matches = 0;
    for (auto _ : state) {
        const QByteArray from = TurkishText::searchKey(*prefix).toUtf8();
        const QByteArray to = TurkishText::prefixUpperBound(TurkishText::searchKey(*prefix)).toUtf8();
        const char* range[] = {from.constData(), to.constData()};
        PGresult* keys = PQexecPrepared(c, "range", 2, range, nullptr, nullptr, 0);
        matches = PQntuples(keys);
        if (matches > 0)
            readRow(c, PQgetvalue(keys, 0, 0));
        PQclear(keys);
    }
    state.counters["matches"] = matches;
    PQfinish(c);
}

// Open and move, as bench_recordset measures them on DATA.tnv: the plant record set opened on the whole
// catalogue against the raw scan of every key, and one move (the record read in full) against one row
// read by key.
void serverOpen(benchmark::State& state) {
    auto connection = serverConnection();
    RecordSet rs(*connection);
    BenchSupport::openLoop(state, rs);
}

void rawKeyScan(benchmark::State& state) {
    PGconn* c = PQconnectdb(keystrokeServer.toUtf8().constData());
    PQclear(PQprepare(c, "keys", "SELECT id FROM bitkiler ORDER BY id", 0, nullptr));
    int rows = 0;
    for (auto _ : state) {
        PGresult* keys = PQexecPrepared(c, "keys", 0, nullptr, nullptr, nullptr, 0);
        rows = PQntuples(keys);
        PQclear(keys);
    }
    state.counters["rows"] = rows;
    PQfinish(c);
}

void serverNext(benchmark::State& state) {
    auto connection = serverConnection();
    RecordSet rs(*connection);
    BenchSupport::nextLoop(state, rs);
}

void rawRowRead(benchmark::State& state) {
    PGconn* c = PQconnectdb(keystrokeServer.toUtf8().constData());
    prepareRowRead(c);
    qint64 id = 0;
    const qint64 n = BenchSupport::plantCount();
    for (auto _ : state)
        readRow(c, QByteArray::number(id++ % n + 1).constData());
    PQfinish(c);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!PgCluster::binariesPresent()) {
        std::fprintf(stderr, "PostgreSQL server programs are not installed (scripts/install-deps)\n");
        return 1;
    }
    if (!PgCluster::shared().ok()) {
        std::fprintf(stderr, "No throwaway server: %s\n", qPrintable(PgCluster::shared().error()));
        return 1;
    }
    if (const int n = qEnvironmentVariableIntValue("KELVORA_BENCH_SAVES"); n > 0)
        savesEach = n;
    if (qEnvironmentVariableIsEmpty("KELVORA_BENCH_PLANTS"))
        qputenv("KELVORA_BENCH_PLANTS", "100000");
    // Back to back, then 5 ms between reading a record and saving it (a user typing): conflicts come.
    benchmark::RegisterBenchmark("BM_Writers8", writers)
        ->Arg(0)
        ->Arg(5)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_ServerKeystrokeSelective", recordSetKeystroke, &selective)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_RawLibpqSelective", rawKeystroke, &selective)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ServerKeystrokeOneLetter", recordSetKeystroke, &oneLetter)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_RawLibpqOneLetter", rawKeystroke, &oneLetter)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ServerOpen", serverOpen)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RawLibpqKeyScan", rawKeyScan)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ServerNext", serverNext)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_RawLibpqRowRead", rawRowRead)->Unit(benchmark::kMicrosecond);
    return BenchSupport::run(argc, argv, pushCatalogue, [](const BenchSupport::SummaryReporter& r) {
        std::printf(
            "\nServer catalogue, %lld plants (wall clock: the server's work is not this process's cpu)\n",
            static_cast<long long>(BenchSupport::plantCount()));
        r.ratio("keystroke, selective / raw", "BM_ServerKeystrokeSelective", "BM_RawLibpqSelective", 2);
        r.ratio("keystroke, one letter / raw", "BM_ServerKeystrokeOneLetter", "BM_RawLibpqOneLetter", 2);
        r.ratio("open / raw key scan", "BM_ServerOpen", "BM_RawLibpqKeyScan", 2);
        r.ratio("next / raw row read", "BM_ServerNext", "BM_RawLibpqRowRead", 3);
        for (const char* run : {"BM_Writers8/0", "BM_Writers8/5"})
            if (const double* lost = r.counter(std::string(run) + ".lost"))
                std::printf("  %s: %g lost updates (goal 0: %s)\n", run, *lost,
                            *lost == 0 ? "met" : "MISSED");
    });
}
