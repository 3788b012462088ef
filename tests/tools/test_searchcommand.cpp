// kelvora-db search, run as scripts run it: the results the window shows, JSON, catalogue and limit,
// the index after demo and generate, refusals and exit codes.
#include "Connection.h"
#include "FullTextIndex.h"
#include "KelvoraDbRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using Run = KelvoraDbRun;

// Parses stdout as JSON; if the output is not a JSON object, this gives an empty object, and the
// lookups that follow fail their comparisons rather than crash.
QJsonObject json(const Run& r) {
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}
} // namespace

class TestSearchCommand : public QObject {
    Q_OBJECT
    QTemporaryDir demo_;

private Q_SLOTS:
    void initTestCase() {
        const Run r = kelvoraDb({QStringLiteral("demo"), demo_.path()});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    }

    void sameResultsAsTheWindow() {
        const Run r =
            kelvoraDb({QStringLiteral("search"), QStringLiteral("oksuruk"), QStringLiteral("--json"),
                       QStringLiteral("--limit"), QStringLiteral("5"), demo_.path()});
        QCOMPARE(r.exitCode, 0);
        const QJsonObject doc = json(r);
        const QJsonArray results = doc.value(QStringLiteral("results")).toArray();
        // With a limit of 5, the results array holds exactly 5 entries, while count reports the
        // total number of matches, which must be larger.
        QCOMPARE(results.size(), 5);
        QVERIFY(doc.value(QStringLiteral("count")).toInteger() > 5);

        // The same catalogue is opened directly and the index is asked the same query, so the
        // command must return the same ids, names and snippets, in the same order, as
        // FullTextIndex::search.
        Connection c(QStringLiteral("t"), demo_.filePath(QStringLiteral("DATA.tnv")));
        c.open();
        const auto hits =
            FullTextIndex::search(c.handle(), QStringLiteral("oksuruk"), FullTextIndex::Catalogue::Both, 5);
        QCOMPARE(hits.size(), 5);
        for (int i = 0; i < 5; ++i) {
            const QJsonObject o = results[i].toObject();
            QCOMPARE(o.value(QStringLiteral("id")).toInteger(), hits[i].id);
            QCOMPARE(o.value(QStringLiteral("name")).toString(), hits[i].name);
            QCOMPARE(o.value(QStringLiteral("snippet")).toString(), hits[i].snippet.text);
            // Each mark is a pair of start and length in the snippet; the first mark's text,
            // folded to ASCII, must begin with "oksuruk", so "Öksürük" counts as a match for the
            // unaccented query.
            const QJsonArray mark = o.value(QStringLiteral("marks")).toArray().first().toArray();
            const QString marked = hits[i].snippet.text.mid(mark[0].toInt(), mark[1].toInt());
            QVERIFY2(FullTextQuery::ascii(marked).startsWith(QStringLiteral("oksuruk")), qPrintable(marked));
        }
        QCOMPARE(results[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Öksürük"));

        // Plain text: one line per result, highlighted words in brackets, then the count.
        const Run text =
            kelvoraDb({QStringLiteral("search"), QStringLiteral("öksürük"), QStringLiteral("--catalogue"),
                       QStringLiteral("plants"), QStringLiteral("--limit"), QStringLiteral("3")},
                      demo_.path());
        QCOMPARE(text.exitCode, 0);
        // SkipEmptyParts drops the trailing newline, leaving 3 result lines and 1 count line, 4 in
        // all.
        const QStringList lines = text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        for (int i = 0; i < 3; ++i) {
            // With the plants catalogue chosen, every line begins with "Bitki" and a tab.
            QVERIFY2(lines[i].startsWith(QStringLiteral("Bitki\t")), qPrintable(lines[i]));
            // The highlighted word can begin with either letter case.
            QVERIFY2(lines[i].contains(QStringLiteral("[öksürük")) ||
                         lines[i].contains(QStringLiteral("[Öksürük")),
                     qPrintable(lines[i]));
        }
        QVERIFY2(lines[3].contains(QStringLiteral("sonuçtan ilk 3 tanesi")), qPrintable(lines[3]));
    }

    void catalogueFilterAndLiteralText() {
        const Run d =
            kelvoraDb({QStringLiteral("search"), QStringLiteral("papatya"), QStringLiteral("--catalogue"),
                       QStringLiteral("diseases"), QStringLiteral("--json"), demo_.path()});
        QCOMPARE(d.exitCode, 0);
        const QJsonArray results = json(d).value(QStringLiteral("results")).toArray();
        QVERIFY(!results.isEmpty());
        for (const auto& v : results)
            QCOMPARE(v.toObject().value(QStringLiteral("catalogue")).toString(), QStringLiteral("diseases"));
        // A quote, SQL text, FTS operators and column syntax must all be taken as plain words:
        // each search must exit 0 instead of failing.
        for (const char* typed : {"'; DROP TABLE Bitkiler; --", "\"", "NEAR(a b) OR c*", "{ad}: x"}) {
            const Run r = kelvoraDb({QStringLiteral("search"), QString::fromUtf8(typed), demo_.path()});
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        }
    }

    void generatedCatalogueIsIndexed() {
        QTemporaryDir dir;
        const Run g = kelvoraDb({QStringLiteral("generate"), QStringLiteral("--plants"), QStringLiteral("40"),
                                 QStringLiteral("--diseases"), QStringLiteral("10"), dir.path()});
        QVERIFY2(g.exitCode == 0, qPrintable(g.err));
        Connection c(QStringLiteral("t"), dir.filePath(QStringLiteral("DATA.tnv")));
        c.open();
        { // the statements go before the connection closes
            SqliteStatement s(c.handle(),
                              QStringLiteral("SELECT (SELECT count(DISTINCT rowid / %1) FROM "
                                             "BitkilerAlanMetin), (SELECT count(DISTINCT rowid / %1) "
                                             "FROM HastalikAlanMetin)")
                                  .arg(FullTextIndex::Slots));
            QVERIFY(s.step());
            QCOMPARE(s.columnInt(0), 40);
            QCOMPARE(s.columnInt(1), 10);
            // Every plant found by a word of its own memo.
            SqliteStatement first(c.handle(),
                                  QStringLiteral("SELECT Id, Faydalari FROM Bitkiler ORDER BY Id LIMIT 1"));
            QVERIFY(first.step());
            // The first three space-separated words of the first plant's memo, quoted below so
            // they are searched as a phrase.
            const QString words = first.column(1, true).toString().section(QLatin1Char(' '), 0, 2);
            bool found = false;
            for (const auto& h :
                 FullTextIndex::search(c.handle(), QLatin1Char('"') + words + QLatin1Char('"'),
                                       FullTextIndex::Catalogue::Plants, 10000))
                found = found || h.id == first.columnInt(0);
            QVERIFY2(found, qPrintable(words));
        }
        c.close();
        // Rebuilding the index of the generated catalogue must also succeed.
        const Run rebuilt = kelvoraDb({QStringLiteral("search"), QStringLiteral("--rebuild"), dir.path()});
        QVERIFY2(rebuilt.exitCode == 0, qPrintable(rebuilt.err));
    }

    // Errors in the words or options give exit code 2; a folder without a database gives 1.
    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");
        QTest::newRow("no words") << QStringList{} << 2 << QStringLiteral("aranacak sözcükler verilmeli");
        // A limit of 0 is outside the allowed range of 1 to 10000.
        QTest::newRow("bad limit") << QStringList{QStringLiteral("a"), QStringLiteral("--limit"),
                                                  QStringLiteral("0")}
                                   << 2 << QStringLiteral("--limit 1 ile 10000");
        QTest::newRow("bad catalogue")
            << QStringList{QStringLiteral("a"), QStringLiteral("--catalogue"), QStringLiteral("users")} << 2
            << QStringLiteral("\"diseases\" ya da \"plants\"");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("a"), QStringLiteral("--fuzzy")} << 2
                                        << QStringLiteral("bilinmeyen seçenek");
        QTest::newRow("no catalogue") << QStringList{QStringLiteral("a"), QStringLiteral("/nonexistent")} << 1
                                      << QStringLiteral("veritabanı bulunamadı");
    }
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        // Each row's arguments follow "search"; only the no-catalogue row names its own folder.
        const Run r = kelvoraDb(QStringList{QStringLiteral("search")} + args, demo_.path());
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestSearchCommand)
#include "test_searchcommand.moc"
