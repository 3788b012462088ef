// The full-text index over a small Turkish catalogue: what a typed text finds (folding, letters typed
// without diacritics, prefixes, phrases, punctuation, SQL and FTS syntax as plain words), snippets and
// ranking, and the index kept in step by the record set, by other programs' deletes and by rebuilds.
#include "Connection.h"
#include "DatabaseError.h"
#include "FullTextIndex.h"
#include "FullTextSearch.h"
#include "RecordSet.h"
#include "RecordWriter.h"
#include "SqliteStatement.h"
#include "TestCatalogue.h"

#include <QSqlQuery>
#include <QtTest>

namespace {
QString u(const char* s) {
    return QString::fromUtf8(s);
}

void fill(TestCatalogue& c) {
    const auto plant = [&](const char* name, const char* latin, const char* field, const char* text) {
        c.insert(QStringLiteral("Bitkiler"), {{QStringLiteral("GenelAdi"), u(name)},
                                              {QStringLiteral("LatinceAdi"), u(latin)},
                                              {QString::fromLatin1(field), u(text)}});
    };
    plant("Papatya", "Matricaria chamomilla", "Faydalari",
          "Öksürüğe ve mide ağrısına iyi gelir. Çay olarak içilir.");
    plant("Ihlamur", "Tilia", "Kullanilis",
          "Kuru çiçekleri çay yapılır; soğuk algınlığında içilir. "
          "İstanbul'da yetişir.");
    plant("Kekik", "Thymus", "Bilesenleri",
          "Timol %40; \"yağ\" -- DROP TABLE Bitkiler; Öksürük ve bronşit için kullanılır.");
    plant("Dere Nanesi", "Mentha aquatica", "Notlar", "Cay kenarında yetişir.");
    plant("Isırgan", "Urtica dioica", "ToplamaYeri", "Bahçe kenarları.");
    const auto disease = [&](const char* name, const char* field, const char* text) {
        c.insert(QStringLiteral("Hastalik"),
                 {{QStringLiteral("GenelAdi"), u(name)}, {QString::fromLatin1(field), u(text)}});
    };
    disease("Öksürük", "HSekli", "Kuru öksürükte papatya ve ıhlamur çayı önerilir.");
    disease("Mide Ağrısı", "Formuller", "Papatya çayı.");
}

QStringList names(const QList<FullTextIndex::Hit>& hits) {
    QStringList out;
    for (const auto& h : hits)
        out << h.name;
    out.sort();
    return out;
}

QStringList namesOf(Connection& c, const QString& typed) {
    return names(FullTextIndex::search(c.handle(), typed, FullTextIndex::Catalogue::Both, 50));
}

// Every row of both catalogues' indexes, as text.
QStringList indexRows(sqlite3* db) {
    QStringList out;
    for (const TableDef* t : {&Schema::diseases(), &Schema::plants()})
        for (const QString& fts : {FullTextIndex::tableName(*t), FullTextIndex::namesTableName(*t)}) {
            SqliteStatement s(db, QStringLiteral("SELECT rowid, * FROM \"%1\" ORDER BY rowid").arg(fts));
            while (s.step()) {
                QStringList row{fts};
                for (int i = 0; i < s.columnCount(); ++i)
                    row << (s.column(i, true).isNull() ? QStringLiteral("NULL")
                                                       : s.column(i, true).toString());
                out << row.join(QLatin1Char('|'));
            }
        }
    return out;
}

// The index as kept by the writes so far is the index made anew from the records.
bool indexIsExact(sqlite3* db) {
    const QStringList kept = indexRows(db);
    FullTextIndex::rebuild(db);
    const QStringList made = indexRows(db);
    if (kept == made)
        return true;
    qWarning() << "kept:" << kept << "\nmade anew:" << made;
    return false;
}
} // namespace

class TestFullText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void finds_data();
    void finds();
    void snippetHighlightsTheMatchedWords();
    void namesRankFirstAndCataloguesFilter();
    void manyMatchesRankNamesThenCatalogueOrder();
    void keptInStepByTheRecordSet();
    void exactAfterEverySave_data();
    void exactAfterEverySave();
    void otherProgramsAndRebuild();
    void olderCatalogueGetsItsIndexOnOpen_data();
    void olderCatalogueGetsItsIndexOnOpen();
    void severalWordsMatchAcrossFields();
};

void TestFullText::finds_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    const QStringList none;
    const auto list = [](const char* joined) { return u(joined).split(QLatin1Char('|')); };
    // Typed with Turkish letters: exact on them; the last word is a prefix while being typed.
    QTest::newRow("exact prefix") << u("öksürük") << list("Kekik|Öksürük");
    QTest::newRow("exact whole word") << u("çay ") << list("Ihlamur|Papatya");
    QTest::newRow("exact prefix çay") << u("çay") << list("Ihlamur|Mide Ağrısı|Papatya|Öksürük");
    // Typed without them: finds both spellings.
    QTest::newRow("ascii prefix") << u("oksur") << list("Kekik|Papatya|Öksürük");
    QTest::newRow("ascii whole word") << u("cay ") << list("Dere Nanesi|Ihlamur|Papatya");
    QTest::newRow("upper case") << u("PAPATYA") << list("Mide Ağrısı|Papatya|Öksürük");
    // Turkish case folding: I is ı, İ is i; typed in ASCII capitals, both dotted and dotless match.
    QTest::newRow("ASCII I") << u("ISIRGAN") << list("Isırgan");
    QTest::newRow("dotless ı") << u("ısırgan") << list("Isırgan");
    QTest::newRow("dotted İ is not ı") << u("İSIRGAN") << none;
    QTest::newRow("İ is i") << u("İSTANBUL") << list("Ihlamur");
    QTest::newRow("ı is not i") << u("ıstanbul") << none;
    QTest::newRow("latin name") << u("chamo") << list("Papatya");
    // Several words: all of them, in any field; only the last one is a prefix.
    QTest::newRow("two words") << u("papatya öksürük") << list("Öksürük");
    QTest::newRow("inner word whole") << u("pap öksürük") << none;
    QTest::newRow("punctuation") << u("papatya, öksürük!") << list("Öksürük");
    // Quotes: a phrase; closed, its last word is whole; open, a prefix.
    QTest::newRow("phrase closed") << u("\"mide ağrısı\"") << list("Mide Ağrısı");
    QTest::newRow("phrase open") << u("\"mide ağrısı") << list("Mide Ağrısı|Papatya");
    QTest::newRow("phrase order") << u("\"ağrısı mide\"") << none;
    // SQL and FTS syntax are words like any other.
    QTest::newRow("sql text") << u("DROP TABLE Bitkiler;") << list("Kekik");
    QTest::newRow("sql injection") << u("'; DROP TABLE Bitkiler; --") << list("Kekik");
    QTest::newRow("percent") << u("%40") << list("Kekik");
    QTest::newRow("fts OR") << u("papatya OR kekik") << none;
    QTest::newRow("fts NOT") << u("papatya NOT çay") << none;
    QTest::newRow("fts NEAR") << u("NEAR(papatya öksürük)") << none;
    QTest::newRow("fts star") << u("papat*") << list("Mide Ağrısı|Papatya|Öksürük");
    QTest::newRow("fts column") << u("ad:papatya") << none;
    QTest::newRow("fts column set") << u("{ad_a}: papatya") << none;
    QTest::newRow("fts caret minus") << u("^-papatya") << list("Mide Ağrısı|Papatya|Öksürük");
    QTest::newRow("lone quote") << u("\"") << none;
    QTest::newRow("quotes only") << u("\"\"\"") << none;
    QTest::newRow("brackets") << u("( ) * : ^") << none;
    QTest::newRow("empty") << QString() << none;
    QTest::newRow("spaces") << u("   ") << none;
}

void TestFullText::finds() {
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    TestCatalogue catalogue;
    fill(catalogue);
    Connection c(QStringLiteral("t"), catalogue.path());
    c.open();
    QCOMPARE(namesOf(c, typed), expected);
    QCOMPARE(FullTextIndex::count(c.handle(), typed, FullTextIndex::Catalogue::Both),
             qint64(expected.size()));
    QCOMPARE(catalogue.count(QStringLiteral("Bitkiler")), 5); // the SQL text did nothing
}

void TestFullText::snippetHighlightsTheMatchedWords() {
    TestCatalogue catalogue;
    fill(catalogue);
    Connection c(QStringLiteral("t"), catalogue.path());
    c.open();
    const auto hits = FullTextIndex::search(c.handle(), u("ve oksur"), FullTextIndex::Catalogue::Plants, 10);
    QCOMPARE(names(hits), u("Kekik|Papatya").split(QLatin1Char('|')));
    for (const auto& h : hits) {
        if (h.name == QLatin1String("Papatya")) {
            // The record's own text, not the folded index: case and letters as written.
            QCOMPARE(h.snippet.bracketed(), u("[Öksürüğe] [ve] mide ağrısına iyi gelir. Çay olarak içilir."));
            QCOMPARE(h.snippet.html(),
                     u("<b>Öksürüğe</b> <b>ve</b> mide ağrısına iyi gelir. Çay olarak içilir."));
        } else {
            // Text around the first match only; the HTML escapes what the record holds.
            QVERIFY(h.snippet.text.startsWith(u("… ")));
            QVERIFY(h.snippet.bracketed().contains(u("[Öksürük] [ve] bronşit için")));
            QCOMPARE(
                h.snippet.html(),
                u("… yağ&quot; -- DROP TABLE Bitkiler; <b>Öksürük</b> <b>ve</b> bronşit için kullanılır."));
        }
    }
    // Only a name matches: the snippet shows that name field.
    const auto latin = FullTextIndex::search(c.handle(), u("chamomilla"), FullTextIndex::Catalogue::Both, 10);
    QCOMPARE(latin.size(), 1);
    QCOMPARE(latin.first().snippet.bracketed(), u("Matricaria [chamomilla]"));
}

void TestFullText::namesRankFirstAndCataloguesFilter() {
    TestCatalogue catalogue;
    fill(catalogue);
    Connection c(QStringLiteral("t"), catalogue.path());
    c.open();
    const auto hits = FullTextIndex::search(c.handle(), u("papatya"), FullTextIndex::Catalogue::Both, 10);
    QCOMPARE(hits.size(), 3);
    QCOMPARE(hits.first().name, u("Papatya"));
    QCOMPARE(hits.first().table, &Schema::plants());
    QCOMPARE(names(FullTextIndex::search(c.handle(), u("papatya"), FullTextIndex::Catalogue::Diseases, 10)),
             u("Mide Ağrısı|Öksürük").split(QLatin1Char('|')));
    QCOMPARE(FullTextIndex::search(c.handle(), u("papatya"), FullTextIndex::Catalogue::Both, 2).size(), 2);
    QCOMPARE(FullTextIndex::count(c.handle(), u("papatya"), FullTextIndex::Catalogue::Plants), qint64(1));
}

void TestFullText::manyMatchesRankNamesThenCatalogueOrder() {
    TestCatalogue catalogue;
    fill(catalogue);
    Connection c(QStringLiteral("t"), catalogue.path());
    c.open();
    // Past the ranking bound (here none): the named records ranked first, then the others by Id,
    // the same records as a ranked search finds.
    const auto many = FullTextIndex::search(c.handle(), u("mide"), FullTextIndex::Catalogue::Both, 10, 0);
    const auto ranked = FullTextIndex::search(c.handle(), u("mide"), FullTextIndex::Catalogue::Both, 10);
    QCOMPARE(names(many), names(ranked));
    QCOMPARE(many.size(), 2);
    QCOMPARE(many[0].name, u("Mide Ağrısı"));
    QVERIFY(many[0].rank < 0);
    QCOMPARE(many[1].name, u("Papatya"));
    QCOMPARE(many[1].snippet.bracketed(), u("Öksürüğe ve [mide] ağrısına iyi gelir. Çay olarak içilir."));
    const auto inOrder =
        FullTextIndex::search(c.handle(), u("papatya"), FullTextIndex::Catalogue::Diseases, 10, 0);
    QCOMPARE(inOrder.size(), 2);
    QCOMPARE(inOrder[0].name, u("Öksürük")); // inserted first
    QCOMPARE(inOrder[1].name, u("Mide Ağrısı"));
    QCOMPARE(FullTextIndex::search(c.handle(), u("papatya"), FullTextIndex::Catalogue::Both, 2, 0).size(), 2);
    QCOMPARE(FullTextIndex::count(c.handle(), u("papatya"), FullTextIndex::Catalogue::Both, 1), qint64(2));
    // A word in more names than can be ranked: the named records first in catalogue order, unranked, then
    // the others; the same records either way.
    const auto unranked = FullTextIndex::search(c.handle(), u("ı"), FullTextIndex::Catalogue::Both, 10, 0, 1);
    QCOMPARE(names(unranked), u("Ihlamur|Isırgan|Öksürük").split(QLatin1Char('|')));
    QCOMPARE(unranked[0].rank, FullTextSearch::UnrankedName);
    QCOMPARE(unranked[1].rank, FullTextSearch::UnrankedName);
    QCOMPARE(unranked[2].rank, 0.0);
    QCOMPARE(names(FullTextIndex::search(c.handle(), u("ı"), FullTextIndex::Catalogue::Both, 10, 0)).mid(2),
             QStringList{u("Öksürük")});
    // Named records enough to fill the page past both bounds: the page comes from the names alone, the
    // same first records, and the count is known to go on past what was seen.
    FullTextSearch search(c.handle());
    const auto fromNames = search.search(u("ı"), FullTextIndex::Catalogue::Plants, 2, 0, 1);
    QCOMPARE(names(fromNames), u("Ihlamur|Isırgan").split(QLatin1Char('|')));
    QCOMPARE(fromNames[1].rank, FullTextSearch::UnrankedName);
    QVERIFY(!fromNames[0].snippet.text.isEmpty());
    QCOMPARE(search.matchesSeen(), qint64(2));
    QVERIFY(!search.sawAllMatches());
    QCOMPARE(names(search.search(u("ı"), FullTextIndex::Catalogue::Plants, 3, 0, 1)),
             u("Ihlamur|Isırgan").split(QLatin1Char('|'))); // a page the names cannot fill: the full walk
    // A guess left by an earlier keystroke (few names) that names added since have made wrong costs time,
    // not results: the text typed on is answered as a search of its own answers it.
    FullTextSearch typing(c.handle());
    const auto plants = FullTextIndex::Catalogue::Plants;
    QCOMPARE(names(typing.search(u("ı"), plants, 2, 0, 5)), u("Ihlamur|Isırgan").split(QLatin1Char('|')));
    for (const char* n : {"Isıl", "Isıtan", "Iskın", "Islak", "Isparta"})
        catalogue.insert(QStringLiteral("Bitkiler"), {{QStringLiteral("GenelAdi"), u(n)}});
    FullTextSearch fresh(c.handle());
    const auto typedOn = typing.search(u("ıs"), plants, 2, 0, 5);
    QCOMPARE(names(typedOn), names(fresh.search(u("ıs"), plants, 2, 0, 5)));
    QCOMPARE(names(typedOn), u("Isıl|Isırgan").split(QLatin1Char('|')));
    QVERIFY(!typing.sawAllMatches() && !fresh.sawAllMatches()); // either way "more than seen"
}

void TestFullText::keptInStepByTheRecordSet() {
    TestCatalogue catalogue;
    fill(catalogue);
    Connection c(QStringLiteral("t"), catalogue.path());
    c.open();
    RecordSet rs(c);
    rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
    rs.open();
    rs.append();
    rs.setValue(QStringLiteral("GenelAdi"), u("Adaçayı"));
    rs.setValue(QStringLiteral("Faydalari"), u("Boğaz ağrısına iyi gelir."));
    rs.post();
    QCOMPARE(namesOf(c, u("bogaz")), QStringList{u("Adaçayı")});
    QCOMPARE(namesOf(c, u("adacayi")), QStringList{u("Adaçayı")});

    rs.edit();
    rs.setValue(QStringLiteral("Faydalari"), u("Uykusuzluğa iyi gelir."));
    rs.post();
    QCOMPARE(namesOf(c, u("bogaz")), QStringList());
    QCOMPARE(namesOf(c, u("uykusuzluğa ")), QStringList{u("Adaçayı")});

    rs.deleteRecord();
    QCOMPARE(namesOf(c, u("uykusuzluga")), QStringList());
    QSqlQuery q(catalogue.db());
    QVERIFY(q.exec(QStringLiteral("SELECT (SELECT count(DISTINCT rowid / %1) FROM BitkilerAlanMetin), "
                                  "(SELECT count(*) FROM BitkilerAdMetin), (SELECT count(*) FROM Bitkiler)")
                       .arg(FullTextIndex::Slots)));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), q.value(2).toInt());
    QCOMPARE(q.value(1).toInt(), q.value(2).toInt());
    QVERIFY(indexIsExact(c.handle()));
}

void TestFullText::exactAfterEverySave_data() {
    // Saves of the plant Papatya, one a step: "Field=value;Field=value" (the fields of one save), "sil"
    // (delete), "geri" (brought back under its Id); then what a search finds.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    const auto list = [](const char* joined) {
        return u(joined).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    };
    QTest::newRow("a name") << list("GenelAdi=Adaçayı") << u("adacay") << list("Adaçayı");
    QTest::newRow("a name, old name gone")
        << list("GenelAdi=Adaçayı") << u("papatya ") << list("Mide Ağrısı|Öksürük");
    QTest::newRow("a memo") << list("Faydalari=Uykusuzluğa iyi gelir.") << u("uykusuz") << list("Papatya");
    QTest::newRow("a memo, old words gone")
        << list("Faydalari=Uykusuzluğa iyi gelir.") << u("oksuruge") << QStringList();
    QTest::newRow("names and memos") << list(
                                            "LatinceAdi=Salvia;Notlar=Dağlarda yetişir.;Kullanilis=Demlenir.")
                                     << u("salvia dağ") << list("Papatya");
    QTest::newRow("a memo emptied") << list("Faydalari=") << u("mide ağrısı") << list("Mide Ağrısı");
    QTest::newRow("a name emptied") << list("LatinceAdi=") << u("chamomilla") << QStringList();
    QTest::newRow("a memo filled") << list("Ohastalik=Baş ağrısı") << u("baş") << list("Papatya");
    QTest::newRow("twice the same field")
        << list("Notlar=Birinci|Notlar=İkinci") << u("birinci") << QStringList();
    QTest::newRow("delete") << list("sil") << u("öksürüğe") << QStringList();
    QTest::newRow("brought back") << list("sil|geri") << u("öksürüğe") << list("Papatya");
    QTest::newRow("brought back, changed")
        << list("sil|geri|Faydalari=Yorgunluğa") << u("papatya yorgun") << list("Papatya");
}

void TestFullText::exactAfterEverySave() {
    QFETCH(QStringList, steps);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    TestCatalogue catalogue;
    fill(catalogue);
    Connection c(QStringLiteral("t"), catalogue.path());
    c.open();
    RecordSet rs(c);
    rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
    rs.open();
    QVERIFY(rs.locate(QStringLiteral("GenelAdi"), u("Papatya")));
    const qint64 id = rs.value(QStringLiteral("Id")).toLongLong();
    QVariantList deleted;
    for (const QString& step : steps) {
        if (step == QLatin1String("sil")) {
            for (const QString& f : rs.fieldNames())
                deleted << rs.value(f);
            rs.deleteRecord();
        } else if (step == QLatin1String("geri")) {
            RecordWriter(c.backend(), Schema::plants()).reinsert(id, deleted);
            rs.close();
            rs.open();
            QVERIFY(rs.locate(QStringLiteral("Id"), id));
        } else {
            rs.edit();
            for (const QString& set : step.split(QLatin1Char(';'))) {
                const QString value = set.section(QLatin1Char('='), 1);
                rs.setValue(set.section(QLatin1Char('='), 0, 0), value.isEmpty() ? QVariant() : value);
            }
            rs.post();
        }
        QVERIFY2(indexIsExact(c.handle()), qPrintable(step));
    }
    QCOMPARE(namesOf(c, typed), expected);
}

void TestFullText::otherProgramsAndRebuild() {
    TestCatalogue catalogue;
    fill(catalogue);
    Connection c(QStringLiteral("t"), catalogue.path());
    c.open();
    // Another program deletes a record: the plain SQL trigger takes its index row along.
    QSqlQuery q(catalogue.db());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM Bitkiler WHERE GenelAdi = 'Kekik'")));
    QCOMPARE(namesOf(c, u("bronşit")), QStringList());
    // It adds and changes records without the index: found after a rebuild.
    QVERIFY(q.exec(
        u("INSERT INTO Bitkiler (GenelAdi, Faydalari) VALUES ('Rezene', 'Gaz sancısına iyi gelir.')")));
    QVERIFY(
        q.exec(u("UPDATE Bitkiler SET Notlar = 'Yaprakları salataya katılır.' WHERE GenelAdi = 'Papatya'")));
    QCOMPARE(namesOf(c, u("sancı")), QStringList());
    FullTextIndex::rebuild(c.handle());
    QCOMPARE(namesOf(c, u("sancı")), QStringList{u("Rezene")});
    QCOMPARE(namesOf(c, u("salata")), QStringList{u("Papatya")});
    QCOMPARE(namesOf(c, u("oksur")), u("Papatya|Öksürük").split(QLatin1Char('|')));
}

void TestFullText::olderCatalogueGetsItsIndexOnOpen_data() {
    QTest::addColumn<QStringList>("statements");
    const QStringList none{"DROP TRIGGER HastalikAlanMetin_sil", "DROP TRIGGER BitkilerAlanMetin_sil",
                           "DROP TABLE HastalikAlanMetin",       "DROP TABLE BitkilerAlanMetin",
                           "DROP TABLE HastalikAdMetin",         "DROP TABLE BitkilerAdMetin"};
    QTest::newRow("no index") << none;
    QTest::newRow("no index of the names")
        << QStringList{"DROP TABLE HastalikAdMetin", "DROP TABLE BitkilerAdMetin"};
    // One row per record, as kept before the fields had rows of their own; its delete trigger writes to
    // the older table, so it must go with it.
    QStringList older = none;
    for (const char* t : {"Hastalik", "Bitkiler"})
        older << QStringLiteral(
                     "CREATE VIRTUAL TABLE %1Metin USING fts5(ad, metin, ad_a, metin_a, tokenize = "
                     "'unicode61 remove_diacritics 0', prefix = '2 3')")
                     .arg(QLatin1String(t))
              << QStringLiteral("CREATE VIRTUAL TABLE %1AdMetin USING fts5(ad, ad_a)").arg(QLatin1String(t))
              << QStringLiteral(
                     "INSERT INTO %1Metin (rowid, ad, metin, ad_a, metin_a) SELECT Id, GenelAdi, '', "
                     "GenelAdi, '' FROM %1")
                     .arg(QLatin1String(t))
              << QStringLiteral(
                     "CREATE TRIGGER %1Metin_sil AFTER DELETE ON %1 BEGIN DELETE FROM %1Metin WHERE "
                     "rowid = old.Id; DELETE FROM %1AdMetin WHERE rowid = old.Id; END")
                     .arg(QLatin1String(t));
    QTest::newRow("one row per record") << older;
}

void TestFullText::olderCatalogueGetsItsIndexOnOpen() {
    QFETCH(QStringList, statements);
    TestCatalogue catalogue;
    fill(catalogue);
    QSqlQuery q(catalogue.db());
    for (const QString& s : statements)
        QVERIFY2(q.exec(s), qPrintable(s));
    Connection c(QStringLiteral("t"), catalogue.path());
    c.open();
    QCOMPARE(namesOf(c, u("oksur")), u("Kekik|Papatya|Öksürük").split(QLatin1Char('|')));
    // Names ranked from their own index again (the path of a word found nearly everywhere).
    QCOMPARE(
        names(FullTextIndex::search(c.handle(), u("mide"), FullTextIndex::Catalogue::Both, 10, 0)).value(0),
        u("Mide Ağrısı"));
    // The tables keep exactly their declared fields.
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM pragma_table_info('Bitkiler')")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), int(Schema::plants().fields.size()));
    // The older index is gone; a delete (through its trigger too) leaves the index exact.
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN ('HastalikMetin', "
                                  "'BitkilerMetin', 'HastalikMetin_sil', 'BitkilerMetin_sil')")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    QVERIFY(q.exec(QStringLiteral("DELETE FROM Bitkiler WHERE GenelAdi = 'Kekik'")));
    QCOMPARE(namesOf(c, u("oksur")), u("Papatya|Öksürük").split(QLatin1Char('|')));
    QVERIFY(indexIsExact(c.handle()));
    // Opened again: nothing to do.
    c.close();
    c.open();
    QCOMPARE(namesOf(c, u("tilia")), QStringList{u("Ihlamur")});
}

void TestFullText::severalWordsMatchAcrossFields() {
    TestCatalogue catalogue;
    fill(catalogue);
    // Many records that hold one of the words each, and a few that hold both in different fields: the
    // records are joined from their fields' rows wherever the words lie.
    for (int i = 0; i < 60; ++i)
        catalogue.insert(QStringLiteral("Bitkiler"),
                         {{QStringLiteral("GenelAdi"), QStringLiteral("Ot %1").arg(i)},
                          {QStringLiteral("Faydalari"), i % 20 == 0 ? u("Yaygın şifa") : u("Yaygın")},
                          {QStringLiteral("Notlar"), i % 15 == 0 ? u("seyrek") : QString()}});
    Connection c(QStringLiteral("t"), catalogue.path());
    c.open();
    QCOMPARE(namesOf(c, u("yaygın seyrek")), u("Ot 0|Ot 15|Ot 30|Ot 45").split(QLatin1Char('|')));
    QCOMPARE(namesOf(c, u("seyrek şifa")), u("Ot 0").split(QLatin1Char('|')));
    QCOMPARE(namesOf(c, u("ot 45 yaygin")), QStringList{u("Ot 45")});
    QCOMPARE(FullTextIndex::count(c.handle(), u("yaygın"), FullTextIndex::Catalogue::Plants), qint64(60));
    QCOMPARE(FullTextIndex::count(c.handle(), u("yaygın"), FullTextIndex::Catalogue::Plants, 9), qint64(10));
    // A word of a memo, one of the name and a number being typed: each found in its own row.
    const auto hits = FullTextIndex::search(c.handle(), u("şifa ot 20"), FullTextIndex::Catalogue::Plants, 5);
    QCOMPARE(hits.size(), 1);
    QCOMPARE(hits.first().name, u("Ot 20"));
    // The same records past the ranking bound, names first.
    QCOMPARE(
        names(FullTextIndex::search(c.handle(), u("yaygın seyrek"), FullTextIndex::Catalogue::Plants, 50, 0)),
        u("Ot 0|Ot 15|Ot 30|Ot 45").split(QLatin1Char('|')));
}

QTEST_GUILESS_MAIN(TestFullText)
#include "test_fulltext.moc"
