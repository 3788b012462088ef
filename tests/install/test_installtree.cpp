// `cmake --install` into a temporary prefix: the tree a package is made from. Its files, the desktop checks
// (desktop-file-validate, appstreamcli, man), and that the installed binaries run and find their library
// relative to themselves, also after the whole tree is moved.
#include "KelvoraVersion.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {
struct Run {
    // Stays -1 when the process timed out or did not exit normally.
    int exitCode = -1;
    QString out, err;
};

// The child inherits the current environment, with the entries in env added or overriding; an
// empty value is set as an empty variable.
Run run(const QString& program, const QStringList& args, const QString& workDir = QDir::tempPath(),
        const QMap<QString, QString>& env = {}) {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto i = env.begin(); i != env.end(); ++i)
        e.insert(i.key(), i.value());
    QProcess p;
    p.setProcessEnvironment(e);
    p.setWorkingDirectory(workDir);
    p.start(program, args);
    Run r;
    // Two minutes at most; on timeout the process is killed and reaped, and the result keeps
    // exitCode -1 with err naming the program.
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("did not finish: ") + program;
        return r;
    }
    // A crash counts as -1, so a check for exit code 0 never passes for a crashed process.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    // Any QProcess error text, a crash included, is appended to err so that failure messages show
    // it.
    if (p.error() != QProcess::UnknownError)
        r.err += p.errorString();
    return r;
}

// Parses readelf -d output for a RUNPATH or RPATH entry; (?:un)? accepts both "Library rpath" and
// "Library runpath", and the bracketed path is returned, or an empty string when the binary has
// neither.
QString runpath(const QString& binary) {
    const Run r = run(QStringLiteral("readelf"), {QStringLiteral("-d"), binary});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"(\((?:RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[([^\]]*)\])"))
            .match(r.out);
    return m.hasMatch() ? m.captured(1) : QString();
}
} // namespace

// initTestCase installs once into prefix inside temp; every later slot reads that tree, and the
// slot that moves the tree renames it back at the end so the prefix stays valid.
class TestInstallTree : public QObject {
    Q_OBJECT

    QTemporaryDir temp;
    QString prefix;

    QString at(const QString& relative) const { return prefix + QLatin1Char('/') + relative; }

    // The installed program reaches its login window on a catalogue made by the installed kelvora-db.
    void installedProgramsRun(const QString& root) {
        // The catalogue name includes the root's folder name, so a run from the moved tree gets
        // its own catalogue rather than the one already made from usr.
        const QString catalogue = temp.filePath(QStringLiteral("katalog-") + QFileInfo(root).fileName());
        const Run demo = run(root + QStringLiteral("/bin/kelvora-db"), {QStringLiteral("demo"), catalogue});
        QVERIFY2(demo.exitCode == 0, qPrintable(demo.out + demo.err));
        // The catalogue folder is the working directory; the probe variable and the offscreen
        // platform let the program start without a display, and its first output line is expected
        // to name the open window TGiris1.
        const Run program = run(root + QStringLiteral("/bin/kelvora"), {}, catalogue,
                                {{QStringLiteral("KELVORA_START_PROBE"), QStringLiteral("1")},
                                 {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}});
        QVERIFY2(program.exitCode == 0 &&
                     program.out.startsWith(QStringLiteral("kelvora: açık pencere: TGiris1")),
                 qPrintable(program.out + program.err));
        // ldd must resolve the library from inside this root, which shows it is found relative to
        // the binary, also after the tree has been moved.
        const Run ldd = run(QStringLiteral("ldd"), {root + QStringLiteral("/bin/kelvora")});
        QVERIFY2(
            ldd.out.contains(QStringLiteral("libtnvdll.so.2 => %1/lib/kelvora/libtnvdll.so.2").arg(root)),
            qPrintable(ldd.out));
    }

private Q_SLOTS:
    // Installs from the build directory with the cmake binary recorded at configure time; all
    // other slots depend on this succeeding.
    void initTestCase() {
        prefix = temp.filePath(QStringLiteral("usr"));
        const Run r = run(QStringLiteral(KELVORA_CMAKE_COMMAND),
                          {QStringLiteral("--install"), QStringLiteral(KELVORA_BINARY_DIR),
                           QStringLiteral("--prefix"), prefix});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    }

    void theTreeHoldsEveryFile() {
        QStringList expected{"bin/kelvora",
                             "bin/kelvora-db",
                             "lib/kelvora/libtnvdll.so.2",
                             "share/applications/kelvora.desktop",
                             "share/icons/hicolor/scalable/apps/kelvora.svg",
                             "share/metainfo/example.tenvaro.Kelvora.metainfo.xml",
                             "share/man/man1/kelvora.1.gz",
                             "share/man/man1/kelvora-db.1.gz",
                             "share/kelvora/Hasta.frf",
                             "share/kelvora/Bitki.frf",
                             "share/doc/kelvora/copyright",
                             "share/doc/kelvora/changelog.gz"};
        // A missing file also has size 0, so this one check covers both presence and non-empty
        // content.
        for (const QString& f : expected)
            QVERIFY2(QFileInfo(at(f)).size() > 0, qPrintable(f));
        for (const QString& f : {QStringLiteral("bin/kelvora"), QStringLiteral("bin/kelvora-db")})
            QVERIFY2(QFileInfo(at(f)).isExecutable(), qPrintable(f));
        // Nothing for developers in a program's tree.
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("lib/kelvora/libtnvdll.so"))));
        QVERIFY(QDir(at(QStringLiteral("include"))).isEmpty());
    }

    void theIconInEverySize() {
        // Each PNG must be square at its size, carry alpha, and have an opaque or partly opaque
        // centre pixel, so a blank image fails.
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QImage icon(at(QStringLiteral("share/icons/hicolor/%1x%1/apps/kelvora.png").arg(size)));
            QCOMPARE(icon.size(), QSize(size, size));
            QVERIFY(icon.hasAlphaChannel());
            QVERIFY(icon.pixelColor(size / 2, size / 2).alpha() > 0);
        }
        QFile svg(at(QStringLiteral("share/icons/hicolor/scalable/apps/kelvora.svg")));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&svg);
        // The root element must be svg, and reading to the end catches any malformed XML after it.
        QVERIFY(xml.readNextStartElement());
        QCOMPARE(xml.name(), QStringLiteral("svg"));
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    }

    void theDesktopFilesPassTheirValidators() {
        const QString desktop = at(QStringLiteral("share/applications/kelvora.desktop"));
        const Run d = run(QStringLiteral("desktop-file-validate"), {desktop});
        // The validator prints warnings on stdout, so empty output is required along with exit
        // code 0.
        QVERIFY2(d.exitCode == 0 && d.out.isEmpty(), qPrintable(d.out + d.err));
        QFile f(desktop);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        // Whole lines must match exactly; a line with extra text around the same value fails.
        for (const QString& line : {QStringLiteral("Exec=kelvora --katalog"), QStringLiteral("Icon=kelvora"),
                                    QStringLiteral("Comment=Hastalıklar ve şifalı bitkiler kataloğu")})
            QVERIFY2(lines.contains(line), qPrintable(line));

        const Run a = run(QStringLiteral("appstreamcli"),
                          {QStringLiteral("validate"), QStringLiteral("--no-net"),
                           at(QStringLiteral("share/metainfo/example.tenvaro.Kelvora.metainfo.xml"))});
        QVERIFY2(a.exitCode == 0, qPrintable(a.out + a.err));
        // Exit code 0 is not enough: any output line starting with E: or W: also fails, and the
        // multiline option lets ^ match at each line start.
        QVERIFY2(!a.out.contains(
                     QRegularExpression(QStringLiteral("^[EW]:"), QRegularExpression::MultilineOption)),
                 qPrintable(a.out));
        QFile meta(at(QStringLiteral("share/metainfo/example.tenvaro.Kelvora.metainfo.xml")));
        QVERIFY(meta.open(QIODevice::ReadOnly));
        // The metainfo must list a release for the version being built.
        QVERIFY(meta.readAll().contains(QByteArray("<release version=\"") + KelvoraVersion + '"'));
    }

    void theManualPagesRenderWithoutWarnings_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("synopsis");
        QTest::newRow("kelvora") << "kelvora"
                                 << "--katalog";
        QTest::newRow("kelvora-db") << "kelvora-db"
                                    << "import-jet";
    }

    void theManualPagesRenderWithoutWarnings() {
        QFETCH(QString, page);
        QFETCH(QString, synopsis);
        // -l renders the installed file directly; the width and the C.UTF-8 locale keep the output
        // fixed so the Turkish heading is readable, and --warnings sends formatter warnings to
        // stderr, which must stay empty.
        const Run r = run(QStringLiteral("man"),
                          {QStringLiteral("--warnings"), QStringLiteral("-l"),
                           at(QStringLiteral("share/man/man1/%1.1.gz").arg(page))},
                          QDir::tempPath(),
                          {{QStringLiteral("MANWIDTH"), QStringLiteral("80")},
                           {QStringLiteral("MAN_KEEP_FORMATTING"), QString()},
                           {QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")}});
        QVERIFY2(r.exitCode == 0 && r.err.isEmpty(), qPrintable(r.err));
        for (const QString& part :
             QStringList{QStringLiteral("AÇIKLAMA"), synopsis, QLatin1String(KelvoraVersion)})
            QVERIFY2(r.out.contains(part), qPrintable(part + QLatin1Char('\n') + r.out));
    }

    void theInstalledProgramsRunAndFindTheirLibrary() {
        // The main program finds its library through a path relative to its own location, which is
        // what lets the moved tree run; the other binary has no runpath at all.
        QCOMPARE(runpath(at(QStringLiteral("bin/kelvora"))), QStringLiteral("$ORIGIN/../lib/kelvora"));
        QCOMPARE(runpath(at(QStringLiteral("bin/kelvora-db"))), QString());
        for (const QString& name : {QStringLiteral("kelvora"), QStringLiteral("kelvora-db")}) {
            const Run r = run(at(QStringLiteral("bin/") + name), {QStringLiteral("--version")});
            // The whole of stdout must be the name, one space, the version and a newline.
            QCOMPARE(r.out, name + QLatin1Char(' ') + QLatin1String(KelvoraVersion) + QLatin1Char('\n'));
        }
        installedProgramsRun(prefix);
    }

    void aMovedTreeStillRuns() {
        const QString moved = temp.filePath(QStringLiteral("tasindi"));
        // Renames the whole installed tree, so only paths relative to the binaries can still work.
        QVERIFY(QDir().rename(prefix, moved));
        installedProgramsRun(moved);
        // Restores the original prefix for any slot that runs later.
        QVERIFY(QDir().rename(moved, prefix));
    }
};

QTEST_GUILESS_MAIN(TestInstallTree)
#include "test_installtree.moc"
