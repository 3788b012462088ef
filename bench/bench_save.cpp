// A save ("Kaydet" after changing one name) against a raw UPDATE of the same field in the same run, both
// in WAL with the same synchronous setting, both in a transaction of their own:
//   record set save   edit, set GenelAdi, post: changed field only, optimistic check, search key, read back
//   raw update        BEGIN IMMEDIATE; UPDATE Bitkiler SET GenelAdi = ? WHERE Id = ?; COMMIT
//   without history   the same save with the history entry switched off (History::setRecording), so
//                     "with / without" is what keeping the earlier values costs (goal <= 1.3)
//   without index     the same save with the full-text rows not written (DerivedKeys::setFullTextWrites):
//                     "with / without" is what keeping the index costs (goal <= 1.5)
//   bare              both off: what the record set itself adds to the raw update (changed fields only,
//                     the optimistic check, the name keys and kept counts, the read back; goal <= 2)
// Run once with synchronous=FULL (what the program uses: each returned save is on disk) and once with
// NORMAL, to show what FULL costs. The catalogue is a copy of a generated one (KELVORA_BENCH_PLANTS plants,
// default 100000) in a temporary folder on the same disk as the cache.
#include "BenchSupport.h"
#include "Connection.h"
#include "DerivedKeys.h"
#include "History.h"
#include "RecordSet.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {
qint64 plantCount() {
    bool ok = false;
    const qint64 n = qEnvironmentVariable("KELVORA_BENCH_PLANTS").toLongLong(&ok);
    return ok && n > 0 ? n : 100'000;
}

QString source() {
    SyntheticCatalogue::Options o;
    o.plants = plantCount();
    const QString path = BenchSupport::catalogue(QStringLiteral("bitkiler-%1-full").arg(plantCount()), o);
    // Opened once before the copies: a catalogue cached by an older build gets what the program adds to it
    // on its first open (a newer full-text index) here, not in every copy's timed open.
    Connection(QStringLiteral("bench-prepare"), path).open();
    return path;
}

// A private copy, so the saves leave the cached catalogue as generated.
struct Copy {
    QTemporaryDir dir{BenchSupport::cacheFolder() + QStringLiteral("/save-XXXXXX")};
    QString path = dir.filePath(QStringLiteral("DATA.tnv"));
    Copy() { QFile::copy(source(), path); }
};

const char* syncName(bool full) {
    return full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
}

void rawUpdate(benchmark::State& state, bool full) {
    Copy copy;
    sqlite3* db = nullptr;
    sqlite3_open(copy.path.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, syncName(full), nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "UPDATE Bitkiler SET GenelAdi = ?1 WHERE Id = ?2", -1, &s, nullptr);
    qint64 n = 0;
    for (auto _ : state) {
        const QByteArray name = "Ad " + QByteArray::number(++n);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 2, 1 + n % plantCount());
        sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
}

void recordSetSave(benchmark::State& state, bool full, bool history = true, bool index = true) {
    History::setRecording(history);
    DerivedKeys::setFullTextWrites(index);
    Copy copy;
    Connection connection(QStringLiteral("ADOConnection1"), copy.path);
    connection.open();
    sqlite3_exec(connection.handle(), syncName(full), nullptr, nullptr, nullptr);
    RecordSet rs(connection);
    rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
    rs.open();
    qint64 n = 0;
    for (auto _ : state) {
        state.PauseTiming(); // the move is not part of the save
        rs.moveTo(int(1 + ++n % plantCount()));
        state.ResumeTiming();
        rs.edit();
        rs.setValue(QStringLiteral("GenelAdi"), QStringLiteral("Ad %1").arg(n));
        rs.post();
    }
    History::setRecording(true);
    DerivedKeys::setFullTextWrites(true);
}

void BM_RawUpdate_Full(benchmark::State& s) {
    rawUpdate(s, true);
}
void BM_RecordSetSave_Full(benchmark::State& s) {
    recordSetSave(s, true);
}
void BM_RecordSetSave_NoHistory_Full(benchmark::State& s) {
    recordSetSave(s, true, false);
}
void BM_RecordSetSave_NoHistory_Normal(benchmark::State& s) {
    recordSetSave(s, false, false);
}
void BM_RecordSetSave_NoIndex_Full(benchmark::State& s) {
    recordSetSave(s, true, true, false);
}
void BM_RecordSetSave_Bare_Full(benchmark::State& s) {
    recordSetSave(s, true, false, false);
}
void BM_RecordSetSave_NoIndex_Normal(benchmark::State& s) {
    recordSetSave(s, false, true, false);
}
void BM_RecordSetSave_Bare_Normal(benchmark::State& s) {
    recordSetSave(s, false, false, false);
}
void BM_RawUpdate_Normal(benchmark::State& s) {
    rawUpdate(s, false);
}
void BM_RecordSetSave_Normal(benchmark::State& s) {
    recordSetSave(s, false);
}

BENCHMARK(BM_RawUpdate_Full)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_RecordSetSave_Full)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_RecordSetSave_NoHistory_Full)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_RecordSetSave_NoIndex_Full)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_RecordSetSave_Bare_Full)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_RawUpdate_Normal)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_RecordSetSave_Normal)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_RecordSetSave_NoHistory_Normal)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_RecordSetSave_NoIndex_Normal)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_RecordSetSave_Bare_Normal)->Unit(benchmark::kMicrosecond)->MinTime(2);

void summary(const BenchSupport::SummaryReporter& r) {
    std::printf("\nSummary, %lld plants, same run:\n", static_cast<long long>(plantCount()));
    r.ratio("bare save / raw update (FULL)", "BM_RecordSetSave_Bare_Full", "BM_RawUpdate_Full", 2);
    r.ratio("bare save / raw update (NORMAL)", "BM_RecordSetSave_Bare_Normal", "BM_RawUpdate_Normal", 2);
    r.ratio("index / none (FULL)", "BM_RecordSetSave_Full", "BM_RecordSetSave_NoIndex_Full", 1.5);
    r.ratio("index / none (NORMAL)", "BM_RecordSetSave_Normal", "BM_RecordSetSave_NoIndex_Normal", 1.5);
    r.ratio("whole save / raw update (FULL)", "BM_RecordSetSave_Full", "BM_RawUpdate_Full", 0);
    r.ratio("whole save / raw update (NORMAL)", "BM_RecordSetSave_Normal", "BM_RawUpdate_Normal", 0);
    r.ratio("FULL / NORMAL (save)", "BM_RecordSetSave_Full", "BM_RecordSetSave_Normal", 0);
    r.ratio("history / none (FULL)", "BM_RecordSetSave_Full", "BM_RecordSetSave_NoHistory_Full", 1.3);
    r.ratio("history / none (NORMAL)", "BM_RecordSetSave_Normal", "BM_RecordSetSave_NoHistory_Normal", 1.3);
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the generator draws its pictures with QPainter
    return BenchSupport::run(
        argc, argv, [] { source(); }, summary);
}
