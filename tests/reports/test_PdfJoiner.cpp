#include "DatabaseError.h"
#include "PdfJoiner.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// PDFs written by QPdfWriter, joined: one valid file with every page of every part in order, its text
// intact; parts that are not such PDFs are refused, never joined into a broken file.
class TestPdfJoiner : public QObject {
    Q_OBJECT

    // A PDF of the given page texts, with a picture on the first page and a title that looks like
    // references, which must be left as it is.
    static QByteArray part(const QStringList& pageTexts) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Bitkiler (1 0 R) 2 0 R"));
        QPainter p(&writer);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        p.drawImage(QRect(100, 2000, 2000, 1500), picture);
        for (int i = 0; i < pageTexts.size(); ++i) {
            if (i > 0)
                writer.newPage();
            p.setFont(QFont(QStringLiteral("DejaVu Sans"), i % 2 ? 14 : 11));
            p.drawText(QPointF(400, 800), pageTexts[i]);
        }
        p.end();
        return bytes;
    }

    struct Run {
        QString out, err;
    };
    static Run run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(60000);
        return {QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

private Q_SLOTS:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("poppler-utils (pdfinfo, pdftotext) are not installed");
    }

    void partsJoinInOrder() {
        const QList<QStringList> parts = {
            {QStringLiteral("Ihlamur çayı birinci sayfa")},
            {QStringLiteral("Şifalı ikinci sayfa"), QStringLiteral("Öksürük üçüncü sayfa")},
            {QStringLiteral("Papatya dördüncü"), QStringLiteral("Gül beşinci"),
             QStringLiteral("Çörekotu altıncı")},
        };
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("joined.pdf"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        PdfJoiner joiner(out);
        QStringList expected;
        for (const QStringList& p : parts) {
            joiner.append(part(p));
            expected << p;
        }
        joiner.finish();
        out.close();
        QCOMPARE(joiner.pageCount(), 6);

        const Run info = run(QStringLiteral("pdfinfo"), {file});
        QVERIFY2(info.err.isEmpty(), qPrintable(info.err)); // poppler names every broken reference
        QVERIFY2(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+6\\n"))),
                 qPrintable(info.out));
        QVERIFY2(info.out.contains(QStringLiteral("Bitkiler (1 0 R) 2 0 R")), qPrintable(info.out));
        const Run text = run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        QVERIFY2(text.err.isEmpty(), qPrintable(text.err));
        QStringList pages = text.out.split(QLatin1Char('\f'));
        pages.removeLast(); // after the last page's form feed
        QCOMPARE(pages.size(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(pages[i].trimmed(), expected[i]);
        const Run images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
        QCOMPARE(images.out.count(QStringLiteral("image")), 3); // one per part
    }

    // Words of a PDF's pages with their boxes, as pdftotext reads them.
    static QStringList words(const QString& file) {
        const Run r = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
        QStringList out;
        for (const QString& line : r.out.split(QLatin1Char('\n')))
            if (line.trimmed().startsWith(QLatin1String("<word")) ||
                line.trimmed().startsWith(QLatin1String("<page")))
                out << line.trimmed();
        return out;
    }
    static QString saved(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

    // An overlay's pages (the page header and footer, painted once the page count is known) are drawn
    // over the pages of their part, each where it was drawn on its own page, and over nothing else.
    void overlaysDrawOverTheirPages() {
        QTemporaryDir dir;
        const QByteArray first = part({QStringLiteral("Ihlamur"), QStringLiteral("Şifalı")});
        const QByteArray second = part({QStringLiteral("Papatya")});
        const QByteArray firstOverlay = part({QStringLiteral("Sayfa 1 / 3"), QStringLiteral("Sayfa 2 / 3")});
        const QByteArray secondOverlay = part({QStringLiteral("Sayfa 3 / 3")});
        const QString file = dir.filePath(QStringLiteral("katmanlı.pdf"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        PdfJoiner joiner(out);
        joiner.append(first, firstOverlay);
        joiner.append(second, secondOverlay);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, joiner.append(first, secondOverlay)); // pages do not match
        joiner.finish();
        out.close();

        const Run info = run(QStringLiteral("pdfinfo"), {file});
        QVERIFY2(info.err.isEmpty(), qPrintable(info.err));
        QVERIFY2(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))),
                 qPrintable(info.out));
        // Each page: its own words, then its overlay's, at the same places as in the parts alone (the
        // overlay's words lie where the part's are, in the same font: a wrong transform would move them).
        QStringList expected;
        const QStringList a = words(saved(dir, QStringLiteral("a.pdf"), first)),
                          b = words(saved(dir, QStringLiteral("b.pdf"), second)),
                          oa = words(saved(dir, QStringLiteral("oa.pdf"), firstOverlay)),
                          ob = words(saved(dir, QStringLiteral("ob.pdf"), secondOverlay));
        const auto page = [](const QStringList& w, int n) {
            QStringList out;
            int at = -1;
            for (const QString& line : w) {
                if (line.startsWith(QLatin1String("<page")))
                    ++at;
                else if (at == n)
                    out << line;
            }
            return out;
        };
        QStringList joinedPages;
        const QStringList joined = words(file);
        for (int n = 0; n < 3; ++n) {
            QStringList want = n < 2 ? page(a, n) + page(oa, n) : page(b, 0) + page(ob, 0);
            QStringList got = page(joined, n);
            want.sort();
            got.sort();
            QCOMPARE(got, want);
        }
        const Run images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
        QCOMPARE(images.out.count(QStringLiteral("image")), 4); // one per part and overlay
    }

    void brokenPartsAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = part({QStringLiteral("sayfa")});
        const qsizetype xref = good.lastIndexOf("startxref");
        QTest::newRow("not a PDF") << QByteArray("PK\x03\x04 bir zip dosyası");
        QTest::newRow("cut before its end") << good.left(good.size() / 2);
        QTest::newRow("table beyond the file")
            << QByteArray(good.left(xref) + "startxref\n99999999\n%%EOF\n");
        QTest::newRow("object offsets wrong")
            << QByteArray(good).replace("0000000015 00000 n", "0000000003 00000 n");
        QTest::newRow("no page tree") << QByteArray(good).replace("/Pages ", "/Pagez ");
    }
    void brokenPartsAreRefused() {
        QFETCH(QByteArray, bytes);
        QByteArray joined;
        QBuffer out(&joined);
        out.open(QIODevice::WriteOnly);
        PdfJoiner joiner(out);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, joiner.append(bytes));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, PdfJoiner(out).finish()); // nothing to join
    }
};

QTEST_MAIN(TestPdfJoiner)
#include "test_PdfJoiner.moc"
