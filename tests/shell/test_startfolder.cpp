// The real program started as the menu and a terminal start it: which folder it works in, when the first-run
// assistant comes, and that a terminal start is what it always was. The program tells which window it reached
// first through its start probe and ends there.
#include "KelvoraVersion.h"
#include "NewCatalogue.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
struct Run {
    int exitCode = -1;
    QString out, err;
};

Run start(const QString& program, const QStringList& args, const QString& workDir,
          const QMap<QString, QString>& env, const QStringList& unset = {}) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& name : unset)
        e.remove(name);
    for (auto i = env.begin(); i != env.end(); ++i)
        e.insert(i.key(), i.value());
    QProcess p;
    p.setProcessEnvironment(e);
    p.setWorkingDirectory(workDir);
    p.start(program, args);
    Run r;
    // Waits up to 60 seconds; on timeout the process is killed and the Run keeps exit code -1 and
    // empty output.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash counts as -1, like a timeout, so it can never pass as a clean exit 0.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The built program, run as a separate process in every row.
const QString kelvora = QStringLiteral(KELVORA_BINARY_DIR "/shell/kelvora");

void makeCatalogue(const QString& folder) {
    NewCatalogue::Options o;
    o.folder = folder;
    // A catalogue with default options in the given folder, with nothing added to it.
    NewCatalogue::create(o, {});
}
} // namespace

class TestStartFolder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFolderAndTheFirstWindow_data() {
        // Folders below the temporary home: "home" itself, "cwd" (where the program is started), "Kelvora"
        // (the default catalogue folder), "baska" (another). Catalogues marks which hold DATA.tnv.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("envFolder");      // KELVORA_KATALOG, relative to home
        QTest::addColumn<QStringList>("catalogues"); // folders with a catalogue
        QTest::addColumn<QString>("firstWindow");
        QTest::addColumn<QString>("shownFolder"); // the folder the assistant names
        const QStringList menu{QStringLiteral("--katalog")};
        QTest::newRow("terminal, catalogue here")
            << QStringList() << QString() << QStringList{"cwd"} << "TGiris1" << QString();
        // From a terminal with no catalogue in the working directory, the first window is the old
        // box about DATA.tnv, even though ~/Kelvora has one.
        QTest::newRow("terminal, none here: the old boxes, no assistant")
            << QStringList() << QString() << QStringList{"Kelvora"} << "DATA.tnv" << QString();
        QTest::newRow("menu, none yet: the assistant on ~/Kelvora")
            << menu << QString() << QStringList{"cwd"} << "FirstRunAssistant"
            << "Kelvora";
        QTest::newRow("menu, ~/Kelvora has one")
            << menu << QString() << QStringList{"Kelvora"} << "TGiris1" << QString();
        QTest::newRow("menu, KELVORA_KATALOG without one")
            << menu << "baska" << QStringList{"Kelvora"} << "FirstRunAssistant"
            << "baska";
        QTest::newRow("menu, KELVORA_KATALOG with one")
            << menu << "baska" << QStringList{"baska"} << "TGiris1" << QString();
        QTest::newRow("menu, folder given without one")
            << QStringList{"--katalog", "baska"} << QString() << QStringList{"Kelvora"} << "FirstRunAssistant"
            << "baska";
        QTest::newRow("menu, folder given with one")
            << QStringList{"--katalog=baska"} << "Kelvora" << QStringList{"baska"} << "TGiris1" << QString();
    }

    void theFolderAndTheFirstWindow() {
        QFETCH(QStringList, args);
        QFETCH(QString, envFolder);
        QFETCH(QStringList, catalogues);
        QFETCH(QString, firstWindow);
        QFETCH(QString, shownFolder);
        QTemporaryDir home;
        QDir(home.path()).mkpath(QStringLiteral("cwd"));
        for (const QString& f : catalogues)
            makeCatalogue(home.filePath(f));
        // HOME points at the temporary home, so ~/Kelvora is <home>/Kelvora; the probe variable
        // makes the program report the first window it reaches on standard output and end there.
        QMap<QString, QString> env{{QStringLiteral("HOME"), home.path()},
                                   {QStringLiteral("KELVORA_START_PROBE"), QStringLiteral("1")}};
        if (!envFolder.isEmpty())
            env.insert(QStringLiteral("KELVORA_KATALOG"), envFolder);
        // KELVORA_KATALOG inherited from the test's own environment is always removed, then set
        // only for the rows that give one.
        const Run r = start(kelvora, args, home.filePath(QStringLiteral("cwd")), env, {"KELVORA_KATALOG"});
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The first non-empty line of standard output names the first window.
        QVERIFY2(!lines.isEmpty() && lines.first().contains(firstWindow), qPrintable(r.out + r.err));
        // The assistant may appear anywhere in the output only in the rows that expect it.
        QVERIFY2(!r.out.contains(QStringLiteral("FirstRunAssistant")) || firstWindow == "FirstRunAssistant",
                 qPrintable(r.out));
        if (!shownFolder.isEmpty())
            QVERIFY2(lines.first().endsWith(QStringLiteral("[%1]").arg(home.filePath(shownFolder))),
                     qPrintable(r.out));
        // Nothing is made before the user chooses: no folder, no file.
        for (const QString& f : {QStringLiteral("Kelvora"), QStringLiteral("baska"), QStringLiteral("cwd")})
            if (!catalogues.contains(f))
                QVERIFY2(!QFileInfo::exists(home.filePath(f + QStringLiteral("/DATA.tnv"))), qPrintable(f));
        // The folder the assistant names is not created while it waits for a choice.
        if (!shownFolder.isEmpty() && !catalogues.contains(shownFolder))
            QVERIFY(!QFileInfo::exists(home.filePath(shownFolder)));
    }

    void theVersionNeedsNoDisplay_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("name");
        QTest::newRow("kelvora") << kelvora << "kelvora";
        QTest::newRow("kelvora-db") << QStringLiteral(KELVORA_BINARY_DIR "/tools/kelvora-db") << "kelvora-db";
    }

    void theVersionNeedsNoDisplay() {
        QFETCH(QString, program);
        QFETCH(QString, name);
        // DISPLAY and WAYLAND_DISPLAY are removed and the platform forced to xcb, so printing the
        // version must not need a display; output must be exactly the name, a space, the version
        // and a newline, with nothing on standard error.
        const Run r = start(program, {QStringLiteral("--version")}, QDir::tempPath(),
                            {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}},
                            {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, name + QLatin1Char(' ') + QLatin1String(KelvoraVersion) + QLatin1Char('\n'));
        QCOMPARE(r.err, QString());
    }
};

// No QApplication is needed: this program only starts other processes.
QTEST_GUILESS_MAIN(TestStartFolder)
#include "test_startfolder.moc"
