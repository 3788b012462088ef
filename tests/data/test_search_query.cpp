// Prefix search at the record-set level: the query texts the search windows set, the typed text bound as
// a parameter and matched literally, Turkish case rules, the folded keys kept in step with edits, and the
// record-set rules a re-query relies on (pending change dropped, no scroll on an empty result).

#include "Connection.h"
#include "DatabaseError.h"
#include "EngineCatalogue.h"
#include "RecordSet.h"
#include "TestCatalogue.h"
#include "TurkishText.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {
const QString PlantSearch = QStringLiteral("Select * From Bitkiler Where %1 Like ? || '%'");
const QString DiseaseSearch = QStringLiteral("SELECT * FROM Hastalik Where %1 Like ? || '%'");

// A catalogue (DATA.tnv, or the server's on the server run), a connection to it and the plant record set,
// as the plant index holds them.
struct Fixture {
    EngineCatalogue catalogue{false};
    std::unique_ptr<Connection> connection;
    std::unique_ptr<RecordSet> rs;

    explicit Fixture(const QStringList& plantNames = {}) {
        for (const auto& n : plantNames)
            catalogue.plant(n);
        connection = std::make_unique<Connection>(QStringLiteral("ADOConnection1"), catalogue.path());
        rs = std::make_unique<RecordSet>(*connection);
    }

    // The result's values of one field, in result order, read as a grid reads them.
    QStringList column(const QString& field) {
        QStringList out;
        for (int row = 0; row < rs->recordCount(); ++row)
            out << rs->rowValue(row, field).toString();
        return out;
    }

    QStringList search(const QString& field, const QString& typed) {
        rs->setSql(PlantSearch.arg(field), {typed});
        rs->open();
        return column(field);
    }
};

// Names that carry every character the original's spliced query text would have choked on.
const QStringList HostileNames{
    QStringLiteral("Kedi'nin otu"),
    QStringLiteral("Kedi otu"),
    QStringLiteral("%100 doğal"),
    QStringLiteral("100 doğal"),
    QStringLiteral("a_b otu"),
    QStringLiteral("axb otu"),
    QStringLiteral("a\\b otu"),
    QStringLiteral("ab otu"),
    QStringLiteral("x--y"),
    QStringLiteral("x-y"),
    QStringLiteral("p;q"),
    QStringLiteral("pq"),
    QStringLiteral("'; DROP TABLE Bitkiler; --"),
    QStringLiteral("\"çift\" tırnak"),
};

// Turkish pairs and their lookalikes without the diacritic; ordered by folded name, as a search lists them.
const QStringList TurkishNames{
    QStringLiteral("Cehri"),        QStringLiteral("Çörek otu"), QStringLiteral("çam"),
    QStringLiteral("Dag otu"),      QStringLiteral("Dağ çayı"),  QStringLiteral("incir"),
    QStringLiteral("İstanbul otu"), QStringLiteral("Ilgın"),     QStringLiteral("ılgın çiçeği"),
    QStringLiteral("Oğul otu"),     QStringLiteral("Ödem otu"),  QStringLiteral("Sarı kantaron"),
    QStringLiteral("Şahtere"),      QStringLiteral("şeker otu"), QStringLiteral("Uçkun"),
    QStringLiteral("Üzerlik"),      QStringLiteral("ÜZÜM"),
};
} // namespace

class TestSearchQuery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_ENGINE(); }
    void literalText_data();
    void literalText();
    void turkishCase_data();
    void turkishCase();
    void agreesWithTurkishLocale();
    void searchesEachNameField_data();
    void searchesEachNameField();
    void keysFollowEditsAndDeletes();
    void listsInAlphabetOrder();
    void olderKeysAreRewrittenOnOpen();
    void settingQueryDropsPendingChange();
    void emptyResultFiresNoScroll();
    void missingSqlPropertyAndRecovery();
    void keystrokesHoldNoSnapshot();
};

void TestSearchQuery::literalText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("apostrophe") << "Kedi'" << QStringList{"Kedi'nin otu"};
    QTest::newRow("no apostrophe") << "Kedi " << QStringList{"Kedi otu"};
    QTest::newRow("percent first") << "%" << QStringList{"%100 doğal"};
    QTest::newRow("percent inside") << "%1" << QStringList{"%100 doğal"};
    QTest::newRow("underscore") << "a_" << QStringList{"a_b otu"};
    QTest::newRow("underscore alone") << "_" << QStringList{};
    QTest::newRow("backslash") << "a\\" << QStringList{"a\\b otu"};
    QTest::newRow("backslash alone") << "\\" << QStringList{};
    QTest::newRow("double dash") << "x--" << QStringList{"x--y"};
    QTest::newRow("semicolon") << "p;" << QStringList{"p;q"};
    QTest::newRow("double quote") << "\"ç" << QStringList{"\"çift\" tırnak"};
    QTest::newRow("quote alone") << "'" << QStringList{"'; DROP TABLE Bitkiler; --"};
    QTest::newRow("injection is a name")
        << "'; DROP TABLE Bitkiler; --" << QStringList{"'; DROP TABLE Bitkiler; --"};
    QTest::newRow("widening attempt") << "' OR '1'='1" << QStringList{};
    QTest::newRow("widening with comment") << "%' OR 1=1 --" << QStringList{};
    QTest::newRow("star") << "*" << QStringList{};
    QTest::newRow("question mark") << "?" << QStringList{};
    QTest::newRow("brackets") << "[a-z]" << QStringList{};
    QTest::newRow("plain prefix") << "a" << QStringList{"a\\b otu", "a_b otu", "ab otu", "axb otu"};
}

void TestSearchQuery::literalText() {
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    Fixture f(HostileNames);
    QCOMPARE(f.search(QStringLiteral("GenelAdi"), typed), found);
    QCOMPARE(f.rs->sql(), PlantSearch.arg(QStringLiteral("GenelAdi"))); // the text never enters the query
    QCOMPARE(f.catalogue.count(QStringLiteral("Bitkiler")), HostileNames.size());
}

void TestSearchQuery::turkishCase_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("i finds İ") << "ist" << QStringList{"İstanbul otu"};
    QTest::newRow("İ finds İ") << "İST" << QStringList{"İstanbul otu"};
    QTest::newRow("i finds i") << "inc" << QStringList{"incir"};
    QTest::newRow("İ finds i") << "İNC" << QStringList{"incir"};
    QTest::newRow("I is not i") << "IST" << QStringList{};
    QTest::newRow("ı finds I and ı") << "ılgın" << QStringList{"Ilgın", "ılgın çiçeği"};
    QTest::newRow("I finds I and ı") << "ILGIN" << QStringList{"Ilgın", "ılgın çiçeği"};
    QTest::newRow("i is not ı") << "ilgin" << QStringList{};
    QTest::newRow("ş finds Ş and ş") << "ş" << QStringList{"Şahtere", "şeker otu"};
    QTest::newRow("Ş finds Ş and ş") << "Ş" << QStringList{"Şahtere", "şeker otu"};
    QTest::newRow("s is not ş") << "s" << QStringList{"Sarı kantaron"};
    QTest::newRow("ö finds Ö") << "ö" << QStringList{"Ödem otu"};
    QTest::newRow("o is not ö") << "O" << QStringList{"Oğul otu"};
    QTest::newRow("ü finds Ü") << "ü" << QStringList{"Üzerlik", "ÜZÜM"};
    QTest::newRow("Ü finds Ü") << "ÜZÜ" << QStringList{"ÜZÜM"};
    QTest::newRow("u is not ü") << "u" << QStringList{"Uçkun"};
    QTest::newRow("ç finds Ç and ç") << "ç" << QStringList{"çam", "Çörek otu"};
    QTest::newRow("Ç finds Ç") << "ÇÖ" << QStringList{"Çörek otu"};
    QTest::newRow("c is not ç") << "c" << QStringList{"Cehri"};
    QTest::newRow("ğ finds ğ") << "DAĞ" << QStringList{"Dağ çayı"};
    QTest::newRow("g is not ğ") << "dag" << QStringList{"Dag otu"};
    QTest::newRow("decomposed Ş") << QString::fromUtf8("S\xcc\xa7") << QStringList{"Şahtere", "şeker otu"};
    QTest::newRow("whole name") << "ılgın çiçeği" << QStringList{"ılgın çiçeği"};
    QTest::newRow("longer than any") << "ılgın çiçeğiz" << QStringList{};
}

void TestSearchQuery::turkishCase() {
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    Fixture f(TurkishNames);
    QCOMPARE(f.search(QStringLiteral("GenelAdi"), typed), found);
}

// The folded range scan against an independent oracle, ICU's Turkish lower-casing, over random names and
// every prefix of them: nothing missed, nothing extra, even around the range's upper bound.
void TestSearchQuery::agreesWithTurkishLocale() {
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    if (tr.toLower(QStringLiteral("I")) != QStringLiteral("ı"))
        QSKIP("Qt built without ICU: no independent Turkish lower-casing to compare with");
    const QString alphabet =
        QStringLiteral("aAbcÇçdeğĞıIiİoÖöşŞuÜü %_'\\") + QString::fromUcs4(U"\U0001F33F\uFFFD");
    QRandomGenerator rng(20240611); // fixed: a failure must be reproducible
    QStringList names;
    for (int i = 0; i < 300; ++i) {
        QString n;
        const int len = 1 + rng.bounded(6);
        for (int k = 0; k < len; ++k) {
            const QChar c = alphabet.at(rng.bounded(alphabet.size()));
            if (c.isHighSurrogate() || c.isLowSurrogate())
                n += QString::fromUcs4(U"\U0001F33F");
            else
                n += c;
        }
        names << n;
    }
    Fixture f(names);
    QStringList prefixes;
    for (const auto& n : names)
        for (int len = 1; len <= n.size(); ++len)
            if (!n.at(len - 1).isHighSurrogate())
                prefixes << n.left(len);
    prefixes.removeDuplicates();
    for (const auto& p : prefixes.mid(0, 400)) {
        QStringList expected;
        for (const auto& n : names)
            if (tr.toLower(n).startsWith(tr.toLower(p)))
                expected << n;
        QStringList got = f.search(QStringLiteral("GenelAdi"), p);
        expected.sort();
        got.sort();
        QVERIFY2(got == expected, qPrintable(QStringLiteral("prefix «%1»").arg(p)));
    }
}

void TestSearchQuery::searchesEachNameField_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");
    QTest::newRow("plant common") << PlantSearch.arg("GenelAdi") << "GenelAdi"
                                  << "ada"
                                  << "Adaçayı";
    QTest::newRow("plant Latin") << PlantSearch.arg("LatinceAdi") << "LatinceAdi"
                                 << "SALVİA"
                                 << "Salvia officinalis";
    QTest::newRow("plant local") << PlantSearch.arg("YerelAdi") << "YerelAdi"
                                 << "ELMA"
                                 << "Elma çayı";
    QTest::newRow("disease common") << DiseaseSearch.arg("GenelAdi") << "GenelAdi"
                                    << "ÖKS"
                                    << "Öksürük";
    QTest::newRow("disease Latin") << DiseaseSearch.arg("LatinceAdi") << "LatinceAdi"
                                   << "tus"
                                   << "Tussis";
    QTest::newRow("keywords in any case") << "select * from bitkiler where yereladi like ? || '%'"
                                          << "YerelAdi"
                                          << "Elma"
                                          << "Elma çayı";
}

void TestSearchQuery::searchesEachNameField() {
    QFETCH(QString, query);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, found);
    Fixture f;
    f.catalogue.plant(QStringLiteral("Adaçayı"), QStringLiteral("Salvia officinalis"),
                      QStringLiteral("Elma çayı"));
    f.catalogue.plant(QStringLiteral("Elma"), QStringLiteral("Malus"), QStringLiteral("Adaçayı"));
    f.catalogue.disease(QStringLiteral("Öksürük"), QStringLiteral("Tussis"));
    f.catalogue.disease(QStringLiteral("Tussis"), QStringLiteral("Öksürük"));
    f.rs->setSql(query, {typed});
    f.rs->open();
    QCOMPARE(f.column(field), QStringList{found});
}

// Keys are written by the record set on every save and removed with the row, so what the user just typed
// is found at once, by its new name only.
void TestSearchQuery::keysFollowEditsAndDeletes() {
    Fixture f({QStringLiteral("Kekik")});
    RecordSet& rs = *f.rs;
    rs.setSql(QStringLiteral("Select * From Bitkiler "));
    rs.open();
    rs.append();
    rs.setValue(QStringLiteral("GenelAdi"), QStringLiteral("İğde"));
    rs.setValue(QStringLiteral("YerelAdi"), QStringLiteral("Şıra ağacı"));
    rs.post();
    QCOMPARE(f.search(QStringLiteral("GenelAdi"), QStringLiteral("iğ")), QStringList{"İğde"});
    QCOMPARE(f.search(QStringLiteral("YerelAdi"), QStringLiteral("ŞIRA")), QStringList{"Şıra ağacı"});

    rs.edit();
    rs.setValue(QStringLiteral("YerelAdi"), QStringLiteral("Kuş iğdesi"));
    rs.post();
    QCOMPARE(f.search(QStringLiteral("YerelAdi"), QStringLiteral("şıra")), QStringList{});
    QCOMPARE(f.search(QStringLiteral("YerelAdi"), QStringLiteral("KUŞ")), QStringList{"Kuş iğdesi"});

    rs.deleteRecord();
    QCOMPARE(f.search(QStringLiteral("YerelAdi"), QStringLiteral("kuş")), QStringList{});
    QCOMPARE(f.search(QStringLiteral("GenelAdi"), QString()), QStringList{"Kekik"});
}

// The Turkish alphabet, not the code table: ç after every c, ğ after g, ı before i, ö, ş, ü after their
// plain letters, â right after a; digits before letters.
const QStringList AlphabetOrder{
    QStringLiteral("100 doğal"),   QStringLiteral("Ada çayı"),      QStringLiteral("Âdem elması"),
    QStringLiteral("Badem"),       QStringLiteral("Civanperçemi"),  QStringLiteral("Çay"),
    QStringLiteral("Dag otu"),     QStringLiteral("Dağ çayı"),      QStringLiteral("Ihlamur"),
    QStringLiteral("Ilgın"),       QStringLiteral("incir"),         QStringLiteral("Kecik"),
    QStringLiteral("Keçiboynuzu"), QStringLiteral("Kekik"),         QStringLiteral("Oğul otu"),
    QStringLiteral("Ödem otu"),    QStringLiteral("Sarı kantaron"), QStringLiteral("Şahtere"),
    QStringLiteral("Uçkun"),       QStringLiteral("Üzerlik"),       QStringLiteral("Zahter"),
};

void TestSearchQuery::listsInAlphabetOrder() {
    QStringList shuffled = AlphabetOrder;
    std::reverse(shuffled.begin(), shuffled.end());
    std::swap(shuffled[3], shuffled[11]);
    Fixture f(shuffled);
    QCOMPARE(f.search(QStringLiteral("GenelAdi"), QString()), AlphabetOrder);
    QCOMPARE(f.search(QStringLiteral("GenelAdi"), QStringLiteral("ke")),
             (QStringList{"Kecik", "Keçiboynuzu", "Kekik"}));
    QCOMPARE(f.search(QStringLiteral("GenelAdi"), QStringLiteral("c")), QStringList{"Civanperçemi"});
    QCOMPARE(f.search(QStringLiteral("GenelAdi"), QStringLiteral("a")), QStringList{"Ada çayı"});
    QCOMPARE(f.search(QStringLiteral("GenelAdi"), QStringLiteral("I")), (QStringList{"Ihlamur", "Ilgın"}));
}

// A catalogue whose keys an older program wrote (plain folded names, no mark in the file header) gets
// keys in alphabet order, and counts that agree with them, when it is first opened.
void TestSearchQuery::olderKeysAreRewrittenOnOpen() {
    KELVORA_SQLITE_ONLY("the mark of an older program's keys is in the file header");
    TestCatalogue catalogue{false};
    catalogue.db().transaction();
    for (const auto& n : AlphabetOrder)
        catalogue.plant(n);
    catalogue.db().commit();
    QSqlQuery q(catalogue.db());
    QVERIFY(q.exec(QStringLiteral("SELECT Id, GenelAdi FROM Bitkiler")));
    QList<std::pair<qint64, QString>> rows;
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString()});
    for (const auto& [id, name] : rows) {
        QSqlQuery u(catalogue.db());
        u.prepare(QStringLiteral("UPDATE BitkilerArama SET GenelAdi = ? WHERE Id = ?"));
        u.addBindValue(TurkishText::fold(name));
        u.addBindValue(id);
        QVERIFY(u.exec());
    }
    QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = 0")));
    catalogue.db().close();

    Connection connection(QStringLiteral("ADOConnection1"), catalogue.path());
    RecordSet rs(connection);
    rs.setSql(PlantSearch.arg(QStringLiteral("GenelAdi")), {QString()});
    rs.open();
    QStringList listed;
    for (int row = 0; row < rs.recordCount(); ++row)
        listed << rs.rowValue(row, QStringLiteral("GenelAdi")).toString();
    QCOMPARE(listed, AlphabetOrder);
    rs.setSql(PlantSearch.arg(QStringLiteral("GenelAdi")), {QStringLiteral("ç")});
    rs.open();
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.asString(QStringLiteral("GenelAdi")), QStringLiteral("Çay"));
    QSqlQuery v(connection.db());
    QVERIFY(v.exec(QStringLiteral("PRAGMA user_version")) && v.next());
    QCOMPARE(v.value(0).toInt(), 1);
}

// A search closes the record set before it reopens it: a pending change goes without a save, a cancel
// or any after-event, and the reopen lands on the first match with one after-scroll.
void TestSearchQuery::settingQueryDropsPendingChange() {
    Fixture f({QStringLiteral("Anason"), QStringLiteral("Biberiye")});
    RecordSet& rs = *f.rs;
    QStringList events;
    rs.afterPost.connect([&] { events << "post"; });
    rs.afterCancel.connect([&] { events << "cancel"; });
    rs.afterScroll.connect([&] { events << "scroll"; });
    rs.setSql(QStringLiteral("Select * From Bitkiler "));
    rs.open();
    rs.last();
    rs.edit();
    rs.setValue(QStringLiteral("GenelAdi"), QStringLiteral("Değişti"));
    events.clear();

    rs.setSql(PlantSearch.arg(QStringLiteral("GenelAdi")), {QStringLiteral("b")});
    QCOMPARE(events, QStringList{});
    QCOMPARE(rs.state(), DataSetState::Closed);
    rs.open();
    QCOMPARE(events, QStringList{"scroll"});
    QCOMPARE(rs.state(), DataSetState::Browse);
    QCOMPARE(rs.asString(QStringLiteral("GenelAdi")), QStringLiteral("Biberiye"));
    QCOMPARE(rs.recNo(), 1);
    QCOMPARE(rs.recordCount(), 1);
}

void TestSearchQuery::emptyResultFiresNoScroll() {
    Fixture f({QStringLiteral("Anason")});
    RecordSet& rs = *f.rs;
    int scrolls = 0;
    rs.afterScroll.connect([&] { ++scrolls; });
    QCOMPARE(f.search(QStringLiteral("GenelAdi"), QStringLiteral("zz")), QStringList{});
    QCOMPARE(scrolls, 0);
    QCOMPARE(rs.recNo(), -1);
    QCOMPARE(rs.recordCount(), 0);
    QCOMPARE(rs.asString(QStringLiteral("GenelAdi")), QString());
}

// The plant search's unknown criterion sets an empty query text: the open fails with the record set's
// own error and leaves it closed; the next good search opens it again.
void TestSearchQuery::missingSqlPropertyAndRecovery() {
    Fixture f({QStringLiteral("Anason")});
    RecordSet& rs = *f.rs;
    f.search(QStringLiteral("GenelAdi"), QStringLiteral("a"));
    rs.setSql(QString());
    try {
        rs.open();
        QFAIL("open with an empty query text succeeded");
    } catch (const DatabaseError& e) {
        QCOMPARE(e.message(), QStringLiteral("ADOQuery1: Missing SQL property"));
    }
    QVERIFY(!rs.active());
    QCOMPARE(rs.asString(QStringLiteral("GenelAdi")), QString());
    QCOMPARE(f.search(QStringLiteral("GenelAdi"), QStringLiteral("a")), QStringList{"Anason"});
    QVERIFY(rs.active());
}

// The search statements stay prepared between keystrokes; they must not keep a read transaction open, or
// the next keystroke would miss what another writer saved and a checkpoint could never finish.
void TestSearchQuery::keystrokesHoldNoSnapshot() {
    Fixture f({QStringLiteral("Anason")});
    QCOMPARE(f.search(QStringLiteral("GenelAdi"), QStringLiteral("a")), QStringList{"Anason"});
    f.catalogue.plant(QStringLiteral("Ardıç"));
    QCOMPARE(f.search(QStringLiteral("GenelAdi"), QStringLiteral("a")), (QStringList{"Anason", "Ardıç"}));
    if (!EngineCatalogue::onServer()) { // DATA.tnv's log
        QSqlQuery checkpoint(f.catalogue.db());
        QVERIFY(checkpoint.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && checkpoint.next());
        QCOMPARE(checkpoint.value(0).toInt(), 0); // 1 would mean a reader blocked it
    }
    f.rs->close();
    f.rs->setSql(QStringLiteral("Select * From Bitkiler "));
    f.rs->open();
    QCOMPARE(f.column(QStringLiteral("GenelAdi")), (QStringList{"Anason", "Ardıç"}));
}

QTEST_GUILESS_MAIN(TestSearchQuery)
#include "test_search_query.moc"
