// Catalogue files under kills and other programs: import-jet --replace never leaves the folder without a
// DATA.tnv and never replaces one that is in use; a killed command's temporary file goes on the next run.
#include "Connection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>

namespace {
QString kelvoraDb() {
    return QStringLiteral(KELVORA_BINARY_DIR "/tools/kelvora-db");
}
QString jetFixture() {
    return QStringLiteral(KELVORA_FIXTURES_DIR "/jet/DATA.tnv");
}
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

struct Run {
    int code = -1;
    QString out, err;
};
Run run(const QStringList& args, const QString& cwd, const QProcessEnvironment& env = {}) {
    QProcess p;
    p.setWorkingDirectory(cwd);
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(kelvoraDb(), args);
    Run r;
    if (!p.waitForFinished(120000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Waits until pred holds (polling), at most ms.
template <class Pred> bool waitFor(Pred pred, int ms) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(10);
    }
    return true;
}

bool hasHidden(const QString& dir) {
    for (const QString& e : entries(dir))
        if (e.startsWith(QLatin1Char('.')))
            return true;
    return false;
}
} // namespace

class TestCatalogueFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QFile::exists(kelvoraDb()), "build the kelvora-db target first");
        QVERIFY2(QFile::exists(jetFixture()), "the Jet fixtures are missing");
    }

    // Another process with DATA.tnv open: the swap would send its saves to the backup. Refused, nothing
    // changed, and the message names the process.
    void replaceRefusedWhileAnotherProcessHasItOpen() {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("DATA.tnv"));
        QVERIFY(QFile::copy(jetFixture(), target));
        const QByteArray before = readAll(target);

        QProcess holder; // a second real process with the file open, as a running program has it
        holder.setWorkingDirectory(dir.path());
        holder.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec sleep 60 <DATA.tnv")});
        QVERIFY(holder.waitForStarted());
        QVERIFY(waitFor(
            [&] {
                return QFileInfo(QStringLiteral("/proc/%1/fd/0").arg(holder.processId())).symLinkTarget() ==
                       QFileInfo(target).canonicalFilePath();
            },
            5000));

        const qint64 holderPid = holder.processId();
        const Run r = run({QStringLiteral("import-jet"), target, QStringLiteral("--replace")}, dir.path());
        holder.kill();
        holder.waitForFinished();
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("şu anda açık")) && r.err.contains(QString::number(holderPid)),
                 qPrintable(r.err));
        QCOMPARE(readAll(target), before);
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("DATA.tnv")});
    }

    // Killed between making the backup and the rename: DATA.tnv is still the old file. The next run
    // removes the killed run's temporary file, says so, and replaces with the old permissions.
    void killDuringTheSwapLeavesTheOldCatalogue() {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("DATA.tnv"));
        QVERIFY(QFile::copy(jetFixture(), target));
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        const QByteArray jet = readAll(target);

        QProcess p;
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELVORA_TEST_SWAP_DELAY_MS"), QStringLiteral("20000"));
        p.setProcessEnvironment(env);
        p.start(kelvoraDb(),
                {QStringLiteral("import-jet"), QStringLiteral("DATA.tnv"), QStringLiteral("--replace")});
        QVERIFY(p.waitForStarted());
        QVERIFY2(waitFor([&] { return QFile::exists(target + QStringLiteral(".bak")); }, 60000),
                 qPrintable(entries(dir.path()).join(' ')));
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished());

        QCOMPARE(readAll(target), jet);
        QCOMPARE(readAll(target + QStringLiteral(".bak")), jet);
        QVERIFY2(hasHidden(dir.path()), "the killed run's temporary file should be there");

        const Run r =
            run({QStringLiteral("import-jet"), QStringLiteral("DATA.tnv"), QStringLiteral("--replace")},
                dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("geçici dosyası silindi")), qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("açık metin")), qPrintable(r.out));
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("DATA.tnv"), QStringLiteral("DATA.tnv.bak"),
                                                   QStringLiteral("DATA.tnv.bak.2")}));
        Connection::checkFile(target);
        QCOMPARE(QFileInfo(target).permissions() & 0x0777,
                 QFileInfo(target + QStringLiteral(".bak")).permissions() & 0x0777);
    }

    // A generate killed outright (no handler runs) leaves its hidden file; the next init removes it.
    void killedGenerateIsCleanedByTheNextCommand() {
        QTemporaryDir dir;
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(kelvoraDb(), {QStringLiteral("generate"), QStringLiteral("--plants"),
                              QStringLiteral("2000000"), QStringLiteral("--diseases"), QStringLiteral("10")});
        QVERIFY(p.waitForStarted());
        QVERIFY(waitFor([&] { return hasHidden(dir.path()); }, 30000));
        QThread::msleep(200);
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished());
        QVERIFY(hasHidden(dir.path()));

        const Run r = run({QStringLiteral("init")}, dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("geçici dosyası silindi")), qPrintable(r.err));
        QVERIFY2(!hasHidden(dir.path()), qPrintable(entries(dir.path()).join(' ')));
    }

    // A restore killed while it copies the backup leaves its locked temporary file, and nothing else; the
    // catalogue it was replacing is untouched, and the next restore removes the dead one's file.
    void killedRestoreIsCleanedByTheNextOne() {
        QTemporaryDir dir;
        QVERIFY(run({QStringLiteral("demo")}, dir.path()).code == 0);
        const QString backup = dir.filePath(QStringLiteral("yedek.tnv"));
        QVERIFY(run({QStringLiteral("backup"), QStringLiteral("."), backup}, dir.path()).code == 0);
        const QString target = dir.filePath(QStringLiteral("DATA.tnv"));
        const QByteArray before = readAll(target);

        QProcess p;
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELVORA_TEST_COPY_PAUSE_MS"), QStringLiteral("50"));
        p.setProcessEnvironment(env);
        p.start(kelvoraDb(), {QStringLiteral("restore"), backup});
        QVERIFY(p.waitForStarted());
        QVERIFY(waitFor([&] { return hasHidden(dir.path()); }, 30000));
        QThread::msleep(200);
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished());
        const QStringList left = entries(dir.path()).filter(QRegularExpression(QStringLiteral("^\\.")));
        QVERIFY(!left.isEmpty()); // the restore's own temporary file (with its journal), no other
        for (const QString& name : left)
            QVERIFY2(name.startsWith(left.first()), qPrintable(left.join(' ')));
        QCOMPARE(readAll(target), before);

        const Run r = run({QStringLiteral("restore"), backup}, dir.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("geçici dosyası silindi")), qPrintable(r.err));
        QVERIFY2(!hasHidden(dir.path()), qPrintable(entries(dir.path()).join(' ')));
        Connection::checkFile(target);
    }
};

QTEST_GUILESS_MAIN(TestCatalogueFiles)
#include "test_cataloguefiles.moc"
