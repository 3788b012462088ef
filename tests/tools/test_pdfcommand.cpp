// kelvora-db pdf on a demo catalogue: what reaches the PDF, and its refusals.
#include "Commands.h"
#include "ReportTemplate.h"

#include <QDir>

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {
struct Run {
    int exitCode = -1;
    QString out, err;
};

// Runs a kelvora-db sub-command in this process, in workDir, with its output captured.
Run kelvoraDb(const QStringList& args, const QString& workDir) {
    // Saves the working directory so it can be put back afterwards; the command runs in workDir so
    // relative names in args, such as x.pdf or DATA.tnv in the refusals, are looked up there.
    const QString before = QDir::currentPath();
    QDir::setCurrent(workDir);
    Run r;
    // The input stays empty, so anything the command reads from in meets end of stream at once.
    QString input;
    QTextStream out(&r.out), err(&r.err), in(&input);
    CommandIo io{out, err, in};
    const QString command = args.value(0);
    const QStringList rest = args.mid(1);
    // Only "demo" goes to cmdDemo; any other first word, or none, runs cmdPdf on the remaining
    // words, so {"pdf"} alone calls cmdPdf with an empty list.
    r.exitCode = command == QLatin1String("demo") ? cmdDemo(rest, io) : cmdPdf(rest, io);
    // QTextStream buffers its writes; without these flushes the tail of the output could be
    // missing from r.out and r.err.
    out.flush();
    err.flush();
    QDir::setCurrent(before);
    return r;
}

// Runs pdftotext with its output set to "-" so the text arrives on stdout, waiting up to 60
// seconds; if the tool fails or times out, the result is whatever stdout held, possibly empty, and
// the contains checks then fail.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

// dir_ holds one demo catalogue, made in initTestCase and shared by every test below that writes
// its PDFs and template into it.
class TestPdfCommand : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private Q_SLOTS:
    void initTestCase() {
        // Every check that reads a PDF back needs pdftotext, so a skip here skips the whole class.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        // The later tests depend on this demo catalogue in dir_; if it fails, stderr is printed.
        const Run demo = kelvoraDb({QStringLiteral("demo")}, dir_.path());
        QVERIFY2(demo.exitCode == 0, qPrintable(demo.err));
    }

    void wholeCatalogues_data() {
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("plants") << "plants"
                                << QStringList{QStringLiteral("Adaçayı"), QStringLiteral("Özellikleri"),
                                               QStringLiteral("Toplama Zamanı ve Bulunduğu Yerler")};
        QTest::newRow("diseases") << "diseases"
                                  << QStringList{QStringLiteral("TANIMI - MAKALELER"),
                                                 QStringLiteral("UYARILAR")};
    }
    void wholeCatalogues() {
        QFETCH(QString, catalogue);
        QFETCH(QStringList, expected);
        // Each row writes its own file, named after its catalogue, so the rows do not overwrite
        // each other.
        const QString out = dir_.filePath(catalogue + QStringLiteral(".pdf"));
        const Run r = kelvoraDb({QStringLiteral("pdf"), catalogue, out}, dir_.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("yazıldı")));
        const QString text = pdfText(out);
        for (const QString& e : expected)
            QVERIFY2(text.contains(e), qPrintable(e));
        // The text must include the first page number followed by a total.
        QVERIFY(text.contains(QStringLiteral("Sayfa 1 / ")));
    }

    void searchPrintsOnlyTheMatches() {
        const QString out = dir_.filePath(QStringLiteral("ada.pdf"));
        // "ADA" in capitals still selects Adaçayı, and Papatya must not appear, so the search
        // selects records rather than printing everything.
        const Run r = kelvoraDb({QStringLiteral("pdf"), QStringLiteral("plants"), out,
                                 QStringLiteral("--search"), QStringLiteral("GenelAdi=ADA")},
                                dir_.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QString text = pdfText(out);
        QVERIFY(text.contains(QStringLiteral("Adaçayı")));
        QVERIFY(!text.contains(QStringLiteral("Papatya")));
        // A prefix is text, not a pattern.
        const Run none = kelvoraDb({QStringLiteral("pdf"), QStringLiteral("plants"), out,
                                    QStringLiteral("--search"), QStringLiteral("GenelAdi=%")},
                                   dir_.path());
        // A prefix with no matches is not an error: the command exits 0 and reports zero records
        // on a single page.
        QCOMPARE(none.exitCode, 0);
        QVERIFY(none.out.contains(QStringLiteral(": 0 kayıt, 1 sayfa")));
    }

    // A memo of many short lines prints every line, or the PDF is refused (exit 1, no file) with the
    // record named: never "written" with the record blank.
    void longMemoPrintsWholeOrIsRefused_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("code");
        // The 3000-line memo must be printed in full; the 200000-line memo must be refused with
        // exit code 1.
        QTest::newRow("3000 lines, printed") << 3000 << 0;
        QTest::newRow("200000 lines, refused") << 200000 << 1;
    }
    void longMemoPrintsWholeOrIsRefused() {
        QFETCH(int, lines);
        QFETCH(int, code);
        // A private catalogue, because the test rewrites Adaçayı's memo and must not change dir_,
        // which the other tests share.
        QTemporaryDir dir;
        QVERIFY(kelvoraDb({QStringLiteral("demo")}, dir.path()).exitCode == 0);
        QStringList memo;
        for (int i = 1; i <= lines; ++i)
            memo << QStringLiteral("satır%1son").arg(i);
        {
            // A named connection, placed in the block so that db and q are gone before
            // removeDatabase is called below.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("memo"));
            db.setDatabaseName(dir.filePath(QStringLiteral("DATA.tnv")));
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(
                q.prepare(QStringLiteral("UPDATE Bitkiler SET Bilesenleri = ? WHERE GenelAdi = 'Adaçayı'")));
            q.addBindValue(memo.join(QLatin1Char('\n')));
            QVERIFY(q.exec());
            // Exactly one row must change; otherwise the long memo never reached the record that
            // the search selects.
            QCOMPARE(q.numRowsAffected(), 1);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("memo"));

        const QString out = dir.filePath(QStringLiteral("uzun.pdf"));
        const Run r = kelvoraDb({QStringLiteral("pdf"), QStringLiteral("plants"), out,
                                 QStringLiteral("--search"), QStringLiteral("GenelAdi=Adaçayı")},
                                dir.path());
        QCOMPARE(r.exitCode, code);
        // A refusal must name the first record and report the line count, and must leave no PDF
        // behind.
        if (code != 0) {
            QVERIFY2(r.err.contains(QStringLiteral("1. kayıt yazdırılamadı")) &&
                         r.err.contains(QStringLiteral("satır tutuyor")),
                     qPrintable(r.err));
            QVERIFY(!QFile::exists(out));
            return;
        }
        const QString text = pdfText(out);
        // Each line is checked on its own, and a failure reports the number of the missing line.
        for (int i = 1; i <= lines; ++i)
            QVERIFY2(text.contains(QStringLiteral("satır%1son").arg(i)), qPrintable(QString::number(i)));
    }

    void ownTemplate() {
        // A blank template with only a Body section, whose bracketed field names are filled from
        // each record; "KISA: " shows that this body, not the default one, was used.
        ReportTemplate t = ReportTemplate::blank();
        t.setSection(ReportTemplate::Body, QStringLiteral("<p>KISA: [GenelAdi] / [LatinceAdi]</p>"));
        const QString file = dir_.filePath(QStringLiteral("kisa.frf"));
        t.saveToFile(file);
        const QString out = dir_.filePath(QStringLiteral("kisa.pdf"));
        const Run r = kelvoraDb(
            {QStringLiteral("pdf"), QStringLiteral("diseases"), out, QStringLiteral("--template"), file},
            dir_.path());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(pdfText(out).contains(QStringLiteral("KISA: ")));
    }

    // Mistakes in the arguments give exit code 2; failures met while running, such as a missing or
    // unreadable template or an unwritable output, give 1.
    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no arguments") << QStringList{} << 2 << "katalog ve çıktı dosyası";
        QTest::newRow("unknown catalogue") << QStringList{"trees", "x.pdf"} << 2 << "\"trees\"";
        QTest::newRow("unknown option") << QStringList{"plants", "x.pdf", "--fast"} << 2 << "--fast";
        QTest::newRow("search without field")
            << QStringList{"plants", "x.pdf", "--search", "ada"} << 2 << "ALAN=ÖNEK";
        QTest::newRow("search on a memo") << QStringList{"plants", "x.pdf", "--search", "Notlar=a"} << 2
                                          << "Notlar alanında arama yapılamaz";
        QTest::newRow("missing template")
            << QStringList{"plants", "x.pdf", "--template", "yok.frf"} << 1 << "yok.frf bulunamadı";
        QTest::newRow("not a template")
            << QStringList{"plants", "x.pdf", "--template", "DATA.tnv"} << 1 << "DATA.tnv okunamadı";
        // The file cannot be created under /proc, so the PDF cannot be written.
        QTest::newRow("unwritable output")
            << QStringList{"plants", "/proc/x.pdf"} << 1 << "PDF dosyası yazılamadı";
    }
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        // The leading "pdf" is dropped again by kelvoraDb; running in dir_ makes DATA.tnv in the
        // "not a template" row refer to the demo catalogue.
        const Run r = kelvoraDb(QStringList{QStringLiteral("pdf")} + args, dir_.path());
        QCOMPARE(r.exitCode, code);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    void withoutCatalogue() {
        // The template is given by a full path into dir_, while the working directory is empty, so
        // the missing DATA.tnv is what the error must name.
        QTemporaryDir empty;
        const Run r = kelvoraDb({QStringLiteral("pdf"), QStringLiteral("plants"), QStringLiteral("x.pdf"),
                                 QStringLiteral("--template"), dir_.filePath(QStringLiteral("Bitki.frf"))},
                                empty.path());
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("DATA.tnv")), qPrintable(r.err));
    }
};

QTEST_MAIN(TestPdfCommand)
#include "test_pdfcommand.moc"
