// kelvora-fuzz: mutates the seed pictures and templates in fuzz/seeds and runs them through the real
// picture decoder and report layout for a bounded time. A supervisor runs the inputs in a worker process
// and restarts it after a crash (the input is written to the output folder) or a hang (no progress for
// --hang-ms); it reports inputs run, crashes, hangs and the worker's memory peak, and exits 1 on any
// crash or hang. scripts/fuzz runs the long pass on a sanitizer build.
#include "FuzzWorker.h"
#include "Mutator.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <cstdio>

namespace {
// Counters across all worker restarts. peakInput is the input first credited with peakKb, and -1
// means none yet.
struct Totals {
    qint64 inputs = 0, crashes = 0, hangs = 0, peakKb = 0, peakInput = -1;
    qint64 pictures = 0, templates = 0;
};

// Rebuilds input n from the Mutator instead of receiving bytes from the worker, which works
// because make(n) is deterministic. The file name is, for example, fuzz-findings/crash-1234.frf.
void save(const Mutator& mutator, quint64 n, const QString& outDir, const QString& what, QTextStream& log) {
    const Mutator::Input in = mutator.make(n);
    QDir().mkpath(outDir);
    const QString name =
        QStringLiteral("%1/%2-%3.%4")
            .arg(outDir, what)
            .arg(n)
            .arg(in.kind == Mutator::Kind::Picture ? QStringLiteral("img") : QStringLiteral("frf"));
    QFile f(name);
    if (f.open(QIODevice::WriteOnly))
        f.write(in.bytes);
    log << what << ": input " << n << " -> " << name << Qt::endl;
}

// Starts a worker at input n, follows its progress lines, and on a crash or hang saves the current
// input and restarts a new worker just after it. This repeats until the time or input budget runs
// out.
int supervise(const QCommandLineParser& args, const Mutator& mutator) {
    QTextStream log(stdout);
    const qint64 seconds = args.value(QStringLiteral("seconds")).toLongLong();
    const qint64 maxInputs = args.value(QStringLiteral("inputs")).toLongLong();
    const int hangMs = args.value(QStringLiteral("hang-ms")).toInt();
    const QString outDir = args.value(QStringLiteral("out"));
    QElapsedTimer clock;
    clock.start();
    Totals t;
    quint64 n = 0;
    while (clock.elapsed() < seconds * 1000 && (maxInputs <= 0 || t.inputs < maxInputs)) {
        QProcess worker;
        // The worker's stderr passes straight to this terminal, while its stdout is read below as
        // progress.
        worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList wargs{QStringLiteral("--worker"), QStringLiteral("--from"), QString::number(n)};
        // The worker gets the same seed, seed folder and memory limit, so its Mutator makes the
        // same inputs as this one. The output folder, hang time and budgets stay in the
        // supervisor.
        for (const QString& o : {QStringLiteral("seed"), QStringLiteral("seeds"), QStringLiteral("mem-mb")})
            wargs << QStringLiteral("--") + o << args.value(o);
        worker.start(QCoreApplication::applicationFilePath(), wargs);
        if (!worker.waitForStarted()) {
            log << "kelvora-fuzz: the worker would not start" << Qt::endl;
            return 2;
        }
        // This stays -1 until the worker's first line arrives.
        qint64 current = -1; // the input the worker is on
        QElapsedTimer quiet;
        quiet.start();
        bool hung = false, stopped = false;
        while (true) {
            // Polls every 50 ms, so output, the budgets and the hang timer are all checked at that
            // rate.
            const bool finished = worker.waitForFinished(50);
            while (worker.canReadLine()) {
                // "n kind peakKb": input n starts; the worker's memory peak so far.
                const QList<QByteArray> f = worker.readLine().trimmed().split(' ');
                if (f.size() < 3)
                    continue;
                // A line's peak was measured before its own input ran, so it is credited to the
                // previous input. For example, "7 t 90000" rising above 80000 goes to input 6, and
                // current then becomes 7.
                const qint64 kb = f[2].toLongLong();
                if (kb > t.peakKb) {
                    t.peakKb = kb;
                    t.peakInput = current;
                }
                current = f[0].toLongLong();
                ++t.inputs;
                (f[1] == "p" ? t.pictures : t.templates)++;
                quiet.restart();
            }
            if (finished)
                break;
            // A budget reached while a worker is running ends the run without counting that worker
            // as hung.
            stopped = clock.elapsed() >= seconds * 1000 || (maxInputs > 0 && t.inputs >= maxInputs);
            if (stopped || quiet.elapsed() > hangMs) {
                hung = !stopped;
                worker.kill();
                worker.waitForFinished();
                break;
            }
        }
        if (stopped)
            break;
        // A worker that exits before naming any input has no input to blame, so the run ends with
        // 2.
        if (current < 0) {
            log << "kelvora-fuzz: the worker stopped before its first input" << Qt::endl;
            return 2;
        }
        if (hung) {
            ++t.hangs;
            save(mutator, quint64(current), outDir, QStringLiteral("hang"), log);
        } else {
            ++t.crashes; // a worker only ends by itself when something went wrong
            save(mutator, quint64(current), outDir, QStringLiteral("crash"), log);
        }
        // The next worker starts after the failing input, so that input is not run again. It was
        // already counted in t.inputs when its line arrived.
        n = quint64(current) + 1;
    }
    log << QStringLiteral(
               "kelvora-fuzz: %1 inputs (%2 pictures, %3 templates) in %4 s, %5 crashes, %6 hangs, "
               "worker memory peak %7 MB (first reached by input %8)")
               .arg(t.inputs)
               .arg(t.pictures)
               .arg(t.templates)
               .arg(clock.elapsed() / 1000)
               .arg(t.crashes)
               .arg(t.hangs)
               .arg(t.peakKb / 1024)
               .arg(t.peakInput)
        << Qt::endl;
    // Returns 1 on any crash or hang and 0 otherwise; 2 is used only for setup failures.
    return t.crashes || t.hangs ? 1 : 0;
}
} // namespace

int main(int argc, char** argv) {
    // This must be set before QApplication is constructed, because the constructor reads it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser args;
    args.addHelpOption();
    args.addOptions({
        {QStringLiteral("seconds"), QStringLiteral("how long to run"), QStringLiteral("s"),
         QStringLiteral("60")},
        {QStringLiteral("inputs"), QStringLiteral("stop after this many inputs (0: no limit)"),
         QStringLiteral("n"), QStringLiteral("0")},
        {QStringLiteral("seed"), QStringLiteral("run seed"), QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("seeds"), QStringLiteral("seed folder"), QStringLiteral("dir"),
         QStringLiteral(KELVORA_FUZZ_SEEDS)},
        {QStringLiteral("out"), QStringLiteral("where crashing and hanging inputs go"), QStringLiteral("dir"),
         QStringLiteral("fuzz-findings")},
        {QStringLiteral("hang-ms"), QStringLiteral("no progress for this long is a hang"),
         QStringLiteral("ms"), QStringLiteral("10000")},
        {QStringLiteral("mem-mb"), QStringLiteral("address-space limit of the worker (0: none)"),
         QStringLiteral("mb"), QStringLiteral("4096")},
        {QStringLiteral("worker"), QStringLiteral("internal: run inputs")},
        {QStringLiteral("from"), QStringLiteral("internal: first input"), QStringLiteral("n"),
         QStringLiteral("0")},
    });
    args.process(app);
    const QDir seeds(args.value(QStringLiteral("seeds")));
    QList<QByteArray> pictures, templates;
    for (const QString& sub : {QStringLiteral("pictures"), QStringLiteral("templates")}) {
        const QDir d(seeds.filePath(sub));
        // The supervisor and the worker both load the folders in name order, so their seed lists
        // and seed indexes agree.
        for (const QString& f : d.entryList(QDir::Files, QDir::Name)) {
            QFile file(d.filePath(f));
            if (file.open(QIODevice::ReadOnly))
                (sub == QLatin1String("pictures") ? pictures : templates) << file.readAll();
        }
    }
    // Both kinds of seed are required; a run with an empty list stops here with 2.
    if (pictures.isEmpty() || templates.isEmpty()) {
        std::fprintf(stderr, "kelvora-fuzz: no seeds in %s\n", qPrintable(seeds.path()));
        return 2;
    }
    // The same Mutator is built in both processes. The supervisor uses it only to write out
    // failing inputs.
    const Mutator mutator(pictures, templates, args.value(QStringLiteral("seed")).toULongLong());
    if (args.isSet(QStringLiteral("worker")))
        return FuzzWorker::run(mutator, pictures, args.value(QStringLiteral("from")).toULongLong(),
                               args.value(QStringLiteral("mem-mb")).toLongLong());
    return supervise(args, mutator);
}
