// Start-up and the empty-text keystroke, on the demo catalogue and on a large one, measured in the same
// run through the real windows (offscreen):
//   start-up   the nine windows created (connection, the three record sets opened, each index window on
//              its first record with its counter written) and the login window shown
//   keystroke  the plant search's text emptied (after a one-letter search, untimed): the whole catalogue
//              listed again; and a one-letter against a selective keystroke on the large catalogue.
// The goals: on the large catalogue each costs at most 1.5 times what it costs on the demo, and a
// one-letter keystroke at most 1.5 times a selective one. KELVORA_BENCH_PLANTS sets the large size.
#include "Bbul.h"
#include "BenchSupport.h"
#include "DemoCatalogue.h"
#include "Forms.h"
#include "RecordSet.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {
QString demoFolder, largeFolder;
QString selective, oneLetter; // prefixes picked from the large catalogue

QString folderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

void startUp(benchmark::State& state, const QString* folder) {
    QDir::setCurrent(*folder);
    for (auto _ : state) {
        Forms::create();
        Forms::showMainWindow();
        QCoreApplication::processEvents();
        state.PauseTiming();
        Forms::destroy();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// Types into the plant search: before untimed, then text timed.
void keystroke(benchmark::State& state, const QString* folder, const QString* before, const QString* text) {
    QDir::setCurrent(*folder);
    Forms::create();
    QLineEdit* edit = BBul1->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    if (!edit) {
        state.SkipWithError("the plant search has no Edit1");
        Forms::destroy();
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        edit->setText(*before);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        edit->setText(*text);
        QCoreApplication::processEvents(); // what the keystroke left queued (the grid's scroll bar)
    }
    Forms::destroy();
}

// The same emptied text at the record set alone: what the data layer costs, without the grid's header
// (Qt's QHeaderView lays out every row it is given, a few nanoseconds each).
void recordSetEmptyText(benchmark::State& state, const QString* folder) {
    Connection connection(QStringLiteral("ADOConnection1"), *folder + QStringLiteral("/DATA.tnv"));
    RecordSet rs(connection);
    for (auto _ : state) {
        rs.setSql(QStringLiteral("Select * From Bitkiler "));
        rs.open();
        benchmark::DoNotOptimize(rs.asString(QStringLiteral("GenelAdi")));
        benchmark::DoNotOptimize(rs.recNo());
        benchmark::DoNotOptimize(rs.recordCount());
    }
}

const QString Empty, ALetter = QStringLiteral("a");

void summary(const BenchSupport::SummaryReporter& r) {
    std::printf("\nSummary, %lld plants against the demo catalogue, same run:\n",
                static_cast<long long>(BenchSupport::plantCount()));
    r.ratio("start-up, large / demo", "StartUp/large", "StartUp/demo", 1.5);
    r.ratio("empty text, large / demo", "EmptyText/large", "EmptyText/demo", 1.5);
    r.ratio("record set alone, large / demo", "RecordSetEmptyText/large", "RecordSetEmptyText/demo", 1.5);
    r.ratio("one letter / selective (large)", "Keystroke/large/one letter", "Keystroke/large/selective", 1.5);
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return BenchSupport::run(
        argc, argv,
        [] {
            demoFolder = folderOf(BenchSupport::catalogue(QStringLiteral("demo"),
                                                          [](QSqlDatabase& db) { DemoCatalogue::fill(db); }));
            largeFolder = folderOf(BenchSupport::largeCatalogue());
            // A selective prefix: the first six letters of a name from the middle; a one-letter one: the
            // first letter of the first plant.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pick"));
            db.setDatabaseName(largeFolder + QStringLiteral("/DATA.tnv"));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            db.open();
            QSqlQuery q(db);
            q.exec(
                QStringLiteral("SELECT GenelAdi FROM Bitkiler WHERE Id >= (SELECT max(Id) / 2 FROM Bitkiler) "
                               "ORDER BY Id LIMIT 1"));
            selective = q.next() ? q.value(0).toString().left(6) : QStringLiteral("a");
            q.exec(QStringLiteral("SELECT GenelAdi FROM Bitkiler ORDER BY Id LIMIT 1"));
            oneLetter = q.next() ? q.value(0).toString().left(1) : QStringLiteral("a");
            q.finish();
            db.close();
            benchmark::RegisterBenchmark("StartUp/demo", startUp, &demoFolder)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("StartUp/large", startUp, &largeFolder)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("EmptyText/demo", keystroke, &demoFolder, &ALetter, &Empty)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("EmptyText/large", keystroke, &largeFolder, &ALetter, &Empty)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("RecordSetEmptyText/demo", recordSetEmptyText, &demoFolder)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("RecordSetEmptyText/large", recordSetEmptyText, &largeFolder)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("Keystroke/large/selective", keystroke, &largeFolder, &Empty,
                                         &selective)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("Keystroke/large/one letter", keystroke, &largeFolder, &Empty,
                                         &oneLetter)
                ->Unit(benchmark::kMicrosecond);
        },
        summary);
}
