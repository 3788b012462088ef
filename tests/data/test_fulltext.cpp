// The full-text index over a small Turkish catalogue, on DATA.tnv and on a server catalogue alike (one
// table of cases, every engine): what a typed text finds (folding, letters typed without diacritics,
// prefixes, phrases, punctuation, SQL and FTS syntax as plain words), snippets and ranking, and the index
// kept in step by the record set, by other programs' deletes and by rebuilds.
#include "Connection.h"
#include "DatabaseError.h"
#include "FullTextIndex.h"
#include "FullTextSearch.h"
#include "PgBackend.h"
#include "PgCluster.h"
#include "PgFullTextIndex.h"
#include "RecordSet.h"
#include "RecordWriter.h"
#include "ServerCatalogue.h"
#include "SqliteStatement.h"
#include "TestCatalogue.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <memory>
#include <optional>

namespace {
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A fresh catalogue on one engine ("sqlite": DATA.tnv; "postgres": a server catalogue on the test
// cluster), filled through the fixture's own connection, then opened as the program opens it.
class Catalogue {
public:
    explicit Catalogue(const QString& engine) : engine_(engine) {
        if (engine == QLatin1String("sqlite")) {
            file_.emplace(false);
        } else {
            server_.emplace(false);
            if (!server_->ok())
                throw DatabaseError(server_->error());
        }
    }
    bool onServer() const { return server_.has_value(); }
    qint64 insert(const QString& table, const QVariantMap& values) {
        return file_ ? file_->insert(table, values) : server_->insert(table, values);
    }
    qint64 count(const QString& table) { return file_ ? file_->count(table) : server_->count(table); }
    // SQL run by another program, past the record writer (an SQLite tool, psql).
    void otherProgram(const QString& sql) {
        if (file_) {
            QSqlQuery q(file_->db());
            if (!q.exec(sql))
                throw DatabaseError(sql, q.lastError().text());
        } else {
            server_->backend().exec(sql);
        }
    }
    Connection& open() {
        connection_ = std::make_unique<Connection>(
            QStringLiteral("t"),
            file_ ? file_->path() : QDir(server_->dir()).filePath(QStringLiteral("DATA.tnv")));
        connection_->open();
        return *connection_;
    }
    Connection& connection() { return *connection_; }
    Backend& backend() { return connection_->backend(); }
    QSqlDatabase& fileDb() { return file_->db(); }

private:
    QString engine_;
    std::optional<TestCatalogue> file_;
    std::optional<ServerCatalogue> server_;
    std::unique_ptr<Connection> connection_;
};

QStringList engines() {
    QStringList out{QStringLiteral("sqlite")};
    if (PgCluster::binariesPresent())
        out << QStringLiteral("postgres");
    return out;
}

// One row of a case per engine, "<engine>/<case>", the engine in the first column.
template <typename AddCases> void perEngine(AddCases addCases) {
    QTest::addColumn<QString>("engine");
    for (const QString& e : engines())
        addCases(e);
}

void fill(Catalogue& c) {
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

// A filled catalogue on engine, open; skips when the server cannot be had.
std::unique_ptr<Catalogue> filled(const QString& engine) {
    auto c = std::make_unique<Catalogue>(engine);
    fill(*c);
    c->open();
    return c;
}

QStringList names(const QList<FullTextIndex::Hit>& hits) {
    QStringList out;
    for (const auto& h : hits)
        out << h.name;
    out.sort();
    return out;
}

QList<FullTextIndex::Hit> search(Catalogue& c, const QString& typed,
                                 FullTextIndex::Catalogue which = FullTextIndex::Catalogue::Both,
                                 int limit = 50, int rankedMatches = FullTextIndex::RankedMatches,
                                 int rankedNames = FullTextIndex::RankedMatches) {
    return FullTextIndex::search(c.backend(), typed, which, limit, rankedMatches, rankedNames);
}

QStringList namesOf(Catalogue& c, const QString& typed) {
    return names(search(c, typed));
}

// Every row of both catalogues' indexes, as text.
QStringList indexRows(Catalogue& c) {
    QStringList out;
    Backend& b = c.backend();
    for (const TableDef* t : {&Schema::diseases(), &Schema::plants()}) {
        QStringList tables{FullTextIndex::tableName(*t)};
        if (!c.onServer())
            tables << FullTextIndex::namesTableName(*t);
        for (const QString& fts : tables) {
            auto s = b.prepare(
                c.onServer() ? QStringLiteral("SELECT rowid, CAST(metin AS text) FROM %1 ORDER BY rowid")
                                   .arg(b.quote(fts))
                             : QStringLiteral("SELECT rowid, * FROM \"%1\" ORDER BY rowid").arg(fts));
            while (s->step()) {
                QStringList row{fts};
                for (int i = 0; i < s->columnCount(); ++i)
                    row << (s->column(i, true).isNull() ? QStringLiteral("NULL")
                                                        : s->column(i, true).toString());
                out << row.join(QLatin1Char('|'));
            }
        }
    }
    return out;
}

void rebuild(Catalogue& c) {
    if (c.onServer())
        PgFullTextIndex::rebuild(c.backend());
    else
        FullTextIndex::rebuild(c.connection().handle());
}

// Rows of a catalogue's index that saves listed and FTS5 does not hold yet (DATA.tnv only).
qint64 listed(Catalogue& c, const TableDef& t = Schema::plants()) {
    auto s = c.backend().prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE rowid > 0")
                                     .arg(c.backend().quote(FullTextIndex::queueTableName(t))));
    return s->step() ? s->columnInt(0) : -1;
}

// One field of the plant named name saved as "Kaydet" saves it (an empty text: emptied).
void savePlant(Catalogue& c, const QString& name, const QString& field, const QString& text) {
    RecordSet rs(c.connection());
    rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
    rs.open();
    QVERIFY(rs.locate(QStringLiteral("GenelAdi"), name));
    rs.edit();
    rs.setValue(field, text.isEmpty() ? QVariant() : QVariant(text));
    rs.post();
}

// The index as kept by the writes so far (the rows listed written first) is the index made anew from
// the records.
bool indexIsExact(Catalogue& c) {
    if (!c.onServer())
        FullTextIndex::flush(c.connection().handle());
    const QStringList kept = indexRows(c);
    rebuild(c);
    const QStringList made = indexRows(c);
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
    void snippetHighlightsTheMatchedWords_data() {
        perEngine([](const QString& e) { QTest::newRow(qPrintable(e)) << e; });
    }
    void snippetHighlightsTheMatchedWords();
    void namesRankFirstAndCataloguesFilter_data() { snippetHighlightsTheMatchedWords_data(); }
    void namesRankFirstAndCataloguesFilter();
    void manyMatchesRankNamesThenCatalogueOrder_data() { snippetHighlightsTheMatchedWords_data(); }
    void manyMatchesRankNamesThenCatalogueOrder();
    void keptInStepByTheRecordSet_data() { snippetHighlightsTheMatchedWords_data(); }
    void keptInStepByTheRecordSet();
    void exactAfterEverySave_data();
    void exactAfterEverySave();
    void otherProgramsAndRebuild_data() { snippetHighlightsTheMatchedWords_data(); }
    void otherProgramsAndRebuild();
    void olderCatalogueGetsItsIndexOnOpen_data();
    void olderCatalogueGetsItsIndexOnOpen();
    void olderServerCatalogueGetsItsIndexOnOpen();
    void longTextsAreSavedAndFound_data() { snippetHighlightsTheMatchedWords_data(); }
    void longTextsAreSavedAndFound();
    void serverIndexMissingForAUserWhoMayNotAddIt();
    void listedRowsAreFoundAsWrittenOnes();
    void listWrittenPastItsBound();
    void anotherConnectionSeesTheList();
    void severalWordsMatchAcrossFields_data() { snippetHighlightsTheMatchedWords_data(); }
    void severalWordsMatchAcrossFields();
};

void TestFullText::finds_data() {
    const QStringList none;
    const auto list = [](const char* joined) { return u(joined).split(QLatin1Char('|')); };
    perEngine([&](const QString& e) {
        if (e == engines().first()) {
            QTest::addColumn<QString>("typed");
            QTest::addColumn<QStringList>("expected");
        }
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(e + QLatin1Char('/') + QLatin1String(name))) << e;
        };
        // Typed with Turkish letters: exact on them; the last word is a prefix while being typed.
        row("exact prefix") << u("öksürük") << list("Kekik|Öksürük");
        row("exact whole word") << u("çay ") << list("Ihlamur|Papatya");
        row("exact prefix çay") << u("çay") << list("Ihlamur|Mide Ağrısı|Papatya|Öksürük");
        // Typed without them: finds both spellings.
        row("ascii prefix") << u("oksur") << list("Kekik|Papatya|Öksürük");
        row("ascii whole word") << u("cay ") << list("Dere Nanesi|Ihlamur|Papatya");
        row("upper case") << u("PAPATYA") << list("Mide Ağrısı|Papatya|Öksürük");
        // Turkish case folding: I is ı, İ is i; typed in ASCII capitals, both dotted and dotless match.
        row("ASCII I") << u("ISIRGAN") << list("Isırgan");
        row("dotless ı") << u("ısırgan") << list("Isırgan");
        row("dotted İ is not ı") << u("İSIRGAN") << none;
        row("İ is i") << u("İSTANBUL") << list("Ihlamur");
        row("ı is not i") << u("ıstanbul") << none;
        row("latin name") << u("chamo") << list("Papatya");
        // Several words: all of them, in any field; only the last one is a prefix.
        row("two words") << u("papatya öksürük") << list("Öksürük");
        row("inner word whole") << u("pap öksürük") << none;
        row("punctuation") << u("papatya, öksürük!") << list("Öksürük");
        // Quotes: a phrase; closed, its last word is whole; open, a prefix.
        row("phrase closed") << u("\"mide ağrısı\"") << list("Mide Ağrısı");
        row("phrase open") << u("\"mide ağrısı") << list("Mide Ağrısı|Papatya");
        row("phrase order") << u("\"ağrısı mide\"") << none;
        // SQL and FTS syntax are words like any other.
        row("sql text") << u("DROP TABLE Bitkiler;") << list("Kekik");
        row("sql injection") << u("'; DROP TABLE Bitkiler; --") << list("Kekik");
        row("percent") << u("%40") << list("Kekik");
        row("fts OR") << u("papatya OR kekik") << none;
        row("fts NOT") << u("papatya NOT çay") << none;
        row("fts NEAR") << u("NEAR(papatya öksürük)") << none;
        row("fts star") << u("papat*") << list("Mide Ağrısı|Papatya|Öksürük");
        row("fts column") << u("ad:papatya") << none;
        row("fts column set") << u("{ad_a}: papatya") << none;
        row("fts caret minus") << u("^-papatya") << list("Mide Ağrısı|Papatya|Öksürük");
        // The server's tsquery syntax too.
        row("tsquery and") << u("papatya & çay") << list("Mide Ağrısı|Papatya|Öksürük");
        row("tsquery or not") << u("kekik | !papatya") << none;
        row("tsquery phrase") << u("papatya <-> öksürük") << list("Öksürük");
        row("tsquery prefix weight") << u("kekik:*A") << none;
        row("tsquery quotes") << u("'kekik' \\") << list("Kekik");
        row("lone quote") << u("\"") << none;
        row("quotes only") << u("\"\"\"") << none;
        row("brackets") << u("( ) * : ^") << none;
        row("empty") << QString() << none;
        row("spaces") << u("   ") << none;
    });
}

void TestFullText::finds() {
    QFETCH(QString, engine);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    const auto c = filled(engine);
    QCOMPARE(namesOf(*c, typed), expected);
    QCOMPARE(FullTextIndex::count(c->backend(), typed, FullTextIndex::Catalogue::Both),
             qint64(expected.size()));
    QCOMPARE(c->count(QStringLiteral("Bitkiler")), 5); // the SQL text did nothing
}

void TestFullText::snippetHighlightsTheMatchedWords() {
    QFETCH(QString, engine);
    const auto catalogue = filled(engine);
    Catalogue& c = *catalogue;
    const auto hits = FullTextIndex::search(c.backend(), u("ve oksur"), FullTextIndex::Catalogue::Plants, 10);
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
    const auto latin =
        FullTextIndex::search(c.backend(), u("chamomilla"), FullTextIndex::Catalogue::Both, 10);
    QCOMPARE(latin.size(), 1);
    QCOMPARE(latin.first().snippet.bracketed(), u("Matricaria [chamomilla]"));
}

void TestFullText::namesRankFirstAndCataloguesFilter() {
    QFETCH(QString, engine);
    const auto catalogue = filled(engine);
    Catalogue& c = *catalogue;
    const auto hits = FullTextIndex::search(c.backend(), u("papatya"), FullTextIndex::Catalogue::Both, 10);
    QCOMPARE(hits.size(), 3);
    QCOMPARE(hits.first().name, u("Papatya"));
    QCOMPARE(hits.first().table, &Schema::plants());
    QCOMPARE(names(FullTextIndex::search(c.backend(), u("papatya"), FullTextIndex::Catalogue::Diseases, 10)),
             u("Mide Ağrısı|Öksürük").split(QLatin1Char('|')));
    QCOMPARE(FullTextIndex::search(c.backend(), u("papatya"), FullTextIndex::Catalogue::Both, 2).size(), 2);
    QCOMPARE(FullTextIndex::count(c.backend(), u("papatya"), FullTextIndex::Catalogue::Plants), qint64(1));
}

void TestFullText::manyMatchesRankNamesThenCatalogueOrder() {
    QFETCH(QString, engine);
    const auto catalogue = filled(engine);
    Catalogue& c = *catalogue;
    // Past the ranking bound (here none): the named records ranked first, then the others by Id,
    // the same records as a ranked search finds.
    const auto many = FullTextIndex::search(c.backend(), u("mide"), FullTextIndex::Catalogue::Both, 10, 0);
    const auto ranked = FullTextIndex::search(c.backend(), u("mide"), FullTextIndex::Catalogue::Both, 10);
    QCOMPARE(names(many), names(ranked));
    QCOMPARE(many.size(), 2);
    QCOMPARE(many[0].name, u("Mide Ağrısı"));
    QVERIFY(many[0].rank < 0);
    QCOMPARE(many[1].name, u("Papatya"));
    QCOMPARE(many[1].snippet.bracketed(), u("Öksürüğe ve [mide] ağrısına iyi gelir. Çay olarak içilir."));
    const auto inOrder =
        FullTextIndex::search(c.backend(), u("papatya"), FullTextIndex::Catalogue::Diseases, 10, 0);
    QCOMPARE(inOrder.size(), 2);
    QCOMPARE(inOrder[0].name, u("Öksürük")); // inserted first
    QCOMPARE(inOrder[1].name, u("Mide Ağrısı"));
    QCOMPARE(FullTextIndex::search(c.backend(), u("papatya"), FullTextIndex::Catalogue::Both, 2, 0).size(),
             2);
    QCOMPARE(FullTextIndex::count(c.backend(), u("papatya"), FullTextIndex::Catalogue::Both, 1), qint64(2));
    // A word in more names than can be ranked: the named records first in catalogue order, unranked, then
    // the others; the same records either way.
    const auto unranked =
        FullTextIndex::search(c.backend(), u("ı"), FullTextIndex::Catalogue::Both, 10, 0, 1);
    QCOMPARE(names(unranked), u("Ihlamur|Isırgan|Öksürük").split(QLatin1Char('|')));
    QCOMPARE(unranked[0].rank, FullTextSearch::UnrankedName);
    QCOMPARE(unranked[1].rank, FullTextSearch::UnrankedName);
    QCOMPARE(unranked[2].rank, 0.0);
    QCOMPARE(names(FullTextIndex::search(c.backend(), u("ı"), FullTextIndex::Catalogue::Both, 10, 0)).mid(2),
             QStringList{u("Öksürük")});
    // Named records enough to fill the page past both bounds: the page comes from the names alone, the
    // same first records, and the count is known to go on past what was seen.
    FullTextSearch search(c.backend());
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
    FullTextSearch typing(c.backend());
    const auto plants = FullTextIndex::Catalogue::Plants;
    QCOMPARE(names(typing.search(u("ı"), plants, 2, 0, 5)), u("Ihlamur|Isırgan").split(QLatin1Char('|')));
    for (const char* n : {"Isıl", "Isıtan", "Iskın", "Islak", "Isparta"})
        c.insert(QStringLiteral("Bitkiler"), {{QStringLiteral("GenelAdi"), u(n)}});
    FullTextSearch fresh(c.backend());
    const auto typedOn = typing.search(u("ıs"), plants, 2, 0, 5);
    QCOMPARE(names(typedOn), names(fresh.search(u("ıs"), plants, 2, 0, 5)));
    QCOMPARE(names(typedOn), u("Isıl|Isırgan").split(QLatin1Char('|')));
    QVERIFY(!typing.sawAllMatches() && !fresh.sawAllMatches()); // either way "more than seen"
}

void TestFullText::keptInStepByTheRecordSet() {
    QFETCH(QString, engine);
    const auto catalogue = filled(engine);
    Catalogue& c = *catalogue;
    RecordSet rs(c.connection());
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
    // Every record has its rows, and no row outlives its record.
    Backend& b = c.backend();
    auto counts = b.prepare(
        QStringLiteral("SELECT (SELECT count(DISTINCT rowid / %1) FROM %2), (SELECT count(*) FROM %3)")
            .arg(FullTextIndex::Slots)
            .arg(b.quote(FullTextIndex::tableName(Schema::plants())), b.quote(QStringLiteral("Bitkiler"))));
    QVERIFY(counts->step());
    QCOMPARE(counts->columnInt(0), counts->columnInt(1));
    counts.reset();
    if (!c.onServer()) { // and the names' own index (FTS5) a row for every record
        QSqlQuery q(c.fileDb());
        QVERIFY(q.exec(QStringLiteral(
            "SELECT (SELECT count(*) FROM BitkilerAdMetin), (SELECT count(*) FROM Bitkiler)")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), q.value(1).toInt());
    }
    QVERIFY(indexIsExact(c));
}

void TestFullText::exactAfterEverySave_data() {
    // Saves of the plant Papatya, one a step: "Field=value;Field=value" (the fields of one save), "sil"
    // (delete), "geri" (brought back under its Id); then what a search finds.
    const auto list = [](const char* joined) {
        return u(joined).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    };
    perEngine([&](const QString& e) {
        if (e == engines().first()) {
            QTest::addColumn<QStringList>("steps");
            QTest::addColumn<QString>("typed");
            QTest::addColumn<QStringList>("expected");
        }
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(e + QLatin1Char('/') + QLatin1String(name))) << e;
        };
        row("a name") << list("GenelAdi=Adaçayı") << u("adacay") << list("Adaçayı");
        row("a name, old name gone") << list("GenelAdi=Adaçayı") << u("papatya ")
                                     << list("Mide Ağrısı|Öksürük");
        row("a memo") << list("Faydalari=Uykusuzluğa iyi gelir.") << u("uykusuz") << list("Papatya");
        row("a memo, old words gone")
            << list("Faydalari=Uykusuzluğa iyi gelir.") << u("oksuruge") << QStringList();
        row("names and memos") << list("LatinceAdi=Salvia;Notlar=Dağlarda yetişir.;Kullanilis=Demlenir.")
                               << u("salvia dağ") << list("Papatya");
        row("a memo emptied") << list("Faydalari=") << u("mide ağrısı") << list("Mide Ağrısı");
        row("a name emptied") << list("LatinceAdi=") << u("chamomilla") << QStringList();
        row("a memo filled") << list("Ohastalik=Baş ağrısı") << u("baş") << list("Papatya");
        row("twice the same field") << list("Notlar=Birinci|Notlar=İkinci") << u("birinci") << QStringList();
        row("delete") << list("sil") << u("öksürüğe") << QStringList();
        row("brought back") << list("sil|geri") << u("öksürüğe") << list("Papatya");
        row("brought back, changed") << list("sil|geri|Faydalari=Yorgunluğa") << u("papatya yorgun")
                                     << list("Papatya");
    });
}

void TestFullText::exactAfterEverySave() {
    QFETCH(QStringList, steps);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    QFETCH(QString, engine);
    const auto catalogue = filled(engine);
    Catalogue& c = *catalogue;
    RecordSet rs(c.connection());
    rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
    rs.open();
    QVERIFY(rs.locate(QStringLiteral("GenelAdi"), u("Papatya")));
    const qint64 id = rs.value(QStringLiteral("Id")).toLongLong();
    QVariantList deleted;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString& step = steps[i];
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
        if (i + 1 == steps.size()) // as saved: on DATA.tnv the changed rows are still listed
            QCOMPARE(namesOf(c, typed), expected);
        QVERIFY2(indexIsExact(c), qPrintable(step));
    }
    QCOMPARE(namesOf(c, typed), expected);
}

// Rows a save listed are found, counted and ranked as they will be once written to FTS5 (the same bm25,
// though FTS5 still counts their old words), names and memos alike, a memo emptied included.
void TestFullText::listedRowsAreFoundAsWrittenOnes() {
    const auto catalogue = filled(QStringLiteral("sqlite"));
    Catalogue& c = *catalogue;
    const auto save = [&](const char* name, const char* field, const char* text) {
        savePlant(c, u(name), QString::fromLatin1(field), u(text));
    };
    save("Papatya", "Faydalari", "Zencefil ile öksürüğe iyi gelir. Zencefil çayı içilir.");
    save("Kekik", "Notlar", "Zencefil kökü.");
    save("Dere Nanesi", "Notlar", "");
    save("Isırgan", "GenelAdi", "Zencefil Otu");
    QCOMPARE(listed(c), qint64(4));
    { // a disease too: both catalogues have rows listed
        RecordSet diseases(c.connection());
        diseases.setSql(QStringLiteral("SELECT * FROM Hastalik"));
        diseases.open();
        QVERIFY(diseases.locate(QStringLiteral("GenelAdi"), u("Mide Ağrısı")));
        diseases.edit();
        diseases.setValue(QStringLiteral("Formuller"), u("Zencefil ve papatya çayı."));
        diseases.post();
    }
    QCOMPARE(listed(c, Schema::diseases()), qint64(1));
    const QStringList queries{u("zencefil"), u("zencef"), u("zencefil çay"), u("\"zencefil kökü\""),
                              u("kenar"),    u("cay"),    u("öksürüğe"),     u("papatya"),
                              u("otu"),      u("isirgan")};
    const auto found = [&] {
        QList<QList<FullTextIndex::Hit>> out;
        for (const QString& q : queries)
            out << search(c, q) // and ranked in the names' index alone, as past many matches
                << FullTextIndex::search(c.backend(), q, FullTextIndex::Catalogue::Both, 50, 0);
        return out;
    };
    const QList<QList<FullTextIndex::Hit>> before = found();
    QList<qint64> counts;
    for (const QString& q : queries)
        counts << FullTextIndex::count(c.backend(), q, FullTextIndex::Catalogue::Both);
    QCOMPARE(names(before[0]), u("Kekik|Mide Ağrısı|Papatya|Zencefil Otu").split(QLatin1Char('|')));
    QCOMPARE(before[1].value(0).name, u("Zencefil Otu"));       // the name first
    QCOMPARE(names(before[8]), QStringList{u("Zencefil Otu")}); // Dere Nanesi's note is gone
    QCOMPARE(names(before[18]), QStringList());                 // the old name too

    FullTextIndex::flush(c.connection().handle());
    QCOMPARE(listed(c), qint64(0));
    const QList<QList<FullTextIndex::Hit>> after = found();
    for (int q = 0; q < before.size(); ++q) {
        QCOMPARE(FullTextIndex::count(c.backend(), queries[q / 2], FullTextIndex::Catalogue::Both),
                 counts[q / 2]);
        QCOMPARE(before[q].size(), after[q].size());
        for (int i = 0; i < after[q].size(); ++i) {
            QCOMPARE(before[q][i].id, after[q][i].id);
            QCOMPARE(before[q][i].name, after[q][i].name);
            QCOMPARE(before[q][i].snippet.text, after[q][i].snippet.text);
            // The same bm25: the listed rows scored with the statistics the index will have.
            QVERIFY2(qAbs(before[q][i].rank - after[q][i].rank) <= 1e-9 * qAbs(after[q][i].rank),
                     qPrintable(QStringLiteral("%1: %2 against %3")
                                    .arg(queries[q / 2])
                                    .arg(before[q][i].rank)
                                    .arg(after[q][i].rank)));
        }
    }
    QVERIFY(indexIsExact(c));
}

// The save that lists one row more than the bound writes them all to FTS5, in its own transaction.
void TestFullText::listWrittenPastItsBound() {
    Catalogue c(QStringLiteral("sqlite"));
    fill(c);
    for (int i = 0; i < FullTextIndex::QueuedRows; ++i)
        c.insert(QStringLiteral("Bitkiler"),
                 {{QStringLiteral("GenelAdi"), QStringLiteral("Bitki %1").arg(i)}});
    c.open();
    RecordSet rs(c.connection());
    rs.setSql(QStringLiteral("SELECT * FROM Bitkiler ORDER BY Id"));
    rs.open();
    int saved = 0;
    for (rs.first(); !rs.eof(); rs.next()) {
        rs.edit();
        rs.setValue(QStringLiteral("Notlar"), QStringLiteral("Sarımsak %1").arg(saved));
        rs.post();
        ++saved;
        QCOMPARE(listed(c),
                 qint64(saved <= FullTextIndex::QueuedRows ? saved : saved - FullTextIndex::QueuedRows - 1));
    }
    QVERIFY(saved > FullTextIndex::QueuedRows);
    QCOMPARE(FullTextIndex::count(c.backend(), u("sarimsak"), FullTextIndex::Catalogue::Plants),
             qint64(saved));
    QVERIFY(indexIsExact(c));
}

// Another program with its own connection and search sees every change of the list: a row listed, the
// same row saved again, its record deleted past the program.
void TestFullText::anotherConnectionSeesTheList() {
    const auto catalogue = filled(QStringLiteral("sqlite"));
    Catalogue& c = *catalogue;
    Connection other(QStringLiteral("baska"), c.connection().fileName());
    other.open();
    FullTextSearch search(other.backend());
    const auto namesFound = [&](const QString& typed) {
        return names(search.search(typed, FullTextIndex::Catalogue::Both, 50));
    };
    QCOMPARE(namesFound(u("zencefil")), QStringList());
    savePlant(c, u("Kekik"), QStringLiteral("Notlar"), u("Zencefil ile"));
    QCOMPARE(namesFound(u("zencefil")), QStringList{u("Kekik")});
    savePlant(c, u("Kekik"), QStringLiteral("Notlar"), u("Kimyon ile"));
    QCOMPARE(listed(c), qint64(1));
    QCOMPARE(namesFound(u("zencefil")), QStringList());
    QCOMPARE(namesFound(u("kimyon")), QStringList{u("Kekik")});
    // Another row listed beside the one copied already; then the first one's record deleted.
    savePlant(c, u("Papatya"), QStringLiteral("GenelAdi"), u("Kimyonlu Papatya"));
    QCOMPARE(namesFound(u("kimyon")), u("Kekik|Kimyonlu Papatya").split(QLatin1Char('|')));
    QCOMPARE(namesFound(u("papatya")).value(0), u("Kimyonlu Papatya"));
    c.otherProgram(QStringLiteral("DELETE FROM Bitkiler WHERE GenelAdi = 'Kekik'"));
    QCOMPARE(listed(c), qint64(1));
    QCOMPARE(namesFound(u("kimyon")), QStringList{u("Kimyonlu Papatya")});
    QCOMPARE(search.count(u("kimyon"), FullTextIndex::Catalogue::Both), qint64(1));
    QVERIFY(indexIsExact(c));
}

void TestFullText::otherProgramsAndRebuild() {
    QFETCH(QString, engine);
    const auto catalogue = filled(engine);
    Catalogue& c = *catalogue;
    // Another program (an SQLite tool, psql) deletes a record: the trigger takes its index rows along.
    c.otherProgram(QStringLiteral("DELETE FROM Bitkiler WHERE GenelAdi = 'Kekik'"));
    QCOMPARE(namesOf(c, u("bronşit")), QStringList());
    QCOMPARE(namesOf(c, u("thymus")), QStringList());
    // It adds and changes records without the index: found after a rebuild.
    c.otherProgram(
        u("INSERT INTO Bitkiler (GenelAdi, Faydalari) VALUES ('Rezene', 'Gaz sancısına iyi gelir.')"));
    c.otherProgram(
        u("UPDATE Bitkiler SET Notlar = 'Yaprakları salataya katılır.' WHERE GenelAdi = 'Papatya'"));
    QCOMPARE(namesOf(c, u("sancı")), QStringList());
    rebuild(c);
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
    // Indexed before saves listed their rows: the list comes, with a delete trigger that empties it.
    QStringList unlisted;
    for (const char* t : {"Hastalik", "Bitkiler"})
        unlisted << QStringLiteral("DROP TABLE %1MetinSirasi").arg(QLatin1String(t))
                 << QStringLiteral("DROP TRIGGER %1AlanMetin_sil").arg(QLatin1String(t))
                 << QStringLiteral("CREATE TRIGGER %1AlanMetin_sil AFTER DELETE ON %1 BEGIN DELETE FROM "
                                   "%1AlanMetin WHERE rowid BETWEEN old.Id * 16 AND old.Id * 16 + 15; DELETE "
                                   "FROM %1AdMetin WHERE rowid = old.Id; END")
                        .arg(QLatin1String(t));
    QTest::newRow("no list of rows not written yet") << unlisted;
}

void TestFullText::olderCatalogueGetsItsIndexOnOpen() {
    QFETCH(QStringList, statements);
    Catalogue c(QStringLiteral("sqlite"));
    fill(c);
    QSqlQuery q(c.fileDb());
    for (const QString& s : statements)
        QVERIFY2(q.exec(s), qPrintable(s));
    c.open();
    QCOMPARE(namesOf(c, u("oksur")), u("Kekik|Papatya|Öksürük").split(QLatin1Char('|')));
    // Names ranked from their own index again (the path of a word found nearly everywhere).
    QCOMPARE(
        names(FullTextIndex::search(c.backend(), u("mide"), FullTextIndex::Catalogue::Both, 10, 0)).value(0),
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
    // A save lists its row; a delete takes it from the list.
    savePlant(c, u("Kekik"), QStringLiteral("Notlar"), u("Zencefil"));
    QCOMPARE(listed(c), qint64(1));
    QVERIFY(q.exec(QStringLiteral("DELETE FROM Bitkiler WHERE GenelAdi = 'Kekik'")));
    QCOMPARE(listed(c), qint64(0));
    QCOMPARE(namesOf(c, u("oksur")), u("Papatya|Öksürük").split(QLatin1Char('|')));
    QVERIFY(indexIsExact(c));
    // Opened again: nothing to do.
    c.connection().close();
    c.connection().open();
    QCOMPARE(namesOf(c, u("tilia")), QStringList{u("Ihlamur")});
}

// A server catalogue made before its index gets it on open, filled from the records, with the trigger
// that keeps it in step with deletes; a catalogue that has it is left alone.
void TestFullText::olderServerCatalogueGetsItsIndexOnOpen() {
    KELVORA_REQUIRE_PG();
    Catalogue c(QStringLiteral("postgres"));
    fill(c);
    for (const char* t : {"Hastalik", "Bitkiler"}) {
        c.otherProgram(QStringLiteral("DROP TRIGGER %1AlanMetin_sil ON %1").arg(QLatin1String(t)));
        c.otherProgram(QStringLiteral("DROP FUNCTION %1AlanMetin_sil").arg(QLatin1String(t)));
        c.otherProgram(QStringLiteral("DROP TABLE %1AlanMetin").arg(QLatin1String(t)));
    }
    c.open();
    QVERIFY(PgFullTextIndex::exists(c.backend()));
    QCOMPARE(namesOf(c, u("oksur")), u("Kekik|Papatya|Öksürük").split(QLatin1Char('|')));
    c.otherProgram(QStringLiteral("DELETE FROM Bitkiler WHERE GenelAdi = 'Kekik'"));
    QCOMPARE(namesOf(c, u("oksur")), u("Papatya|Öksürük").split(QLatin1Char('|')));
    const QStringList rows = indexRows(c);
    c.connection().close();
    c.connection().open();
    QCOMPARE(indexRows(c), rows);
    QVERIFY(indexIsExact(c));
}

// Texts past what a server's vector keeps (a word's 16383rd place, 256 places a word, a word of 3,000
// letters, over a megabyte of distinct words) are saved all the same and their first words found.
void TestFullText::longTextsAreSavedAndFound() {
    QFETCH(QString, engine);
    Catalogue c(engine);
    c.open();
    QString repeated = u("başlangıç ");
    for (int i = 0; i < 20000; ++i)
        repeated += QStringLiteral("tekrar ");
    repeated += u("sonda kalan");
    QString distinct;
    for (int i = 0; i < 150000; ++i)
        distinct += QStringLiteral("s%1 ").arg(i);
    distinct += QString(3000, QLatin1Char('x'));
    RecordSet rs(c.connection());
    rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
    rs.open();
    rs.append();
    rs.setValue(QStringLiteral("GenelAdi"), u("Uzun"));
    rs.setValue(QStringLiteral("Faydalari"), repeated);
    rs.setValue(QStringLiteral("Kullanilis"), distinct);
    try {
        rs.post();
    } catch (const DatabaseError& e) {
        QFAIL(qPrintable(e.message() + QLatin1Char(' ') + e.details().left(300)));
    }
    for (const char* typed :
         {"baslangic", "tekrar ", "sonda", "s0 ", "s1000 ", "\"başlangıç tekrar tekrar\""})
        QVERIFY2(namesOf(c, u(typed)) == QStringList{u("Uzun")}, typed);
}

// A server catalogue made before its index, used by a role that may read and write its tables but not
// create any: the index cannot be added, saves go on without it, and a search says what to do.
void TestFullText::serverIndexMissingForAUserWhoMayNotAddIt() {
    KELVORA_REQUIRE_PG();
    Catalogue c(QStringLiteral("postgres"));
    fill(c);
    auto name = c.open().backend().prepare(QStringLiteral("SELECT current_database()"));
    QVERIFY(name->step());
    const QString db = name->column(0, true).toString();
    name.reset();
    PgCluster& cluster = PgCluster::shared();
    for (const char* t : {"Hastalik", "Bitkiler"}) {
        c.otherProgram(QStringLiteral("DROP TRIGGER %1AlanMetin_sil ON %1").arg(QLatin1String(t)));
        c.otherProgram(QStringLiteral("DROP TABLE %1AlanMetin").arg(QLatin1String(t)));
    }
    QVERIFY2(
        cluster.run(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO "
                                   "%1; GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1")
                        .arg(cluster.passwordUser()),
                    db),
        qPrintable(cluster.error()));
    Connection user(QStringLiteral("kullanici"));
    auto backend =
        std::make_unique<PgBackend>(QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=%3 password=%4")
                                        .arg(cluster.port())
                                        .arg(db, cluster.passwordUser(), cluster.password()));
    backend->open();
    user.open(std::move(backend));
    try {
        PgFullTextIndex::ensure(user.backend());
        QFAIL("the index was made by a role that may not create tables");
    } catch (const DatabaseError& e) {
        QVERIFY2(e.message().contains(u("yetkisi yok")), qPrintable(e.message()));
    }
    QVERIFY(!user.backend().inTransaction());
    // Saves go on, without the index.
    RecordWriter(user.backend(), Schema::plants()).insert([] {
        QVariantList r;
        for (const FieldDef& f : Schema::plants().fields)
            r << (f.name == QLatin1String("GenelAdi") ? QVariant(u("Rezene")) : QVariant());
        return r;
    }());
    try {
        FullTextIndex::search(user.backend(), u("papatya"), FullTextIndex::Catalogue::Both, 10);
        QFAIL("a search without the index said nothing");
    } catch (const DatabaseError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("check --repair")), qPrintable(e.message()));
    }
}

void TestFullText::severalWordsMatchAcrossFields() {
    QFETCH(QString, engine);
    Catalogue catalogue(engine);
    fill(catalogue);
    // Many records that hold one of the words each, and a few that hold both in different fields: the
    // records are joined from their fields' rows wherever the words lie.
    for (int i = 0; i < 60; ++i)
        catalogue.insert(QStringLiteral("Bitkiler"),
                         {{QStringLiteral("GenelAdi"), QStringLiteral("Ot %1").arg(i)},
                          {QStringLiteral("Faydalari"), i % 20 == 0 ? u("Yaygın şifa") : u("Yaygın")},
                          {QStringLiteral("Notlar"), i % 15 == 0 ? u("seyrek") : QString()}});
    catalogue.open();
    Catalogue& c = catalogue;
    QCOMPARE(namesOf(c, u("yaygın seyrek")), u("Ot 0|Ot 15|Ot 30|Ot 45").split(QLatin1Char('|')));
    QCOMPARE(namesOf(c, u("seyrek şifa")), u("Ot 0").split(QLatin1Char('|')));
    QCOMPARE(namesOf(c, u("ot 45 yaygin")), QStringList{u("Ot 45")});
    QCOMPARE(FullTextIndex::count(c.backend(), u("yaygın"), FullTextIndex::Catalogue::Plants), qint64(60));
    QCOMPARE(FullTextIndex::count(c.backend(), u("yaygın"), FullTextIndex::Catalogue::Plants, 9), qint64(10));
    // A word of a memo, one of the name and a number being typed: each found in its own row.
    const auto hits =
        FullTextIndex::search(c.backend(), u("şifa ot 20"), FullTextIndex::Catalogue::Plants, 5);
    QCOMPARE(hits.size(), 1);
    QCOMPARE(hits.first().name, u("Ot 20"));
    // The same records past the ranking bound, names first.
    QCOMPARE(names(FullTextIndex::search(c.backend(), u("yaygın seyrek"), FullTextIndex::Catalogue::Plants,
                                         50, 0)),
             u("Ot 0|Ot 15|Ot 30|Ot 45").split(QLatin1Char('|')));
}

QTEST_GUILESS_MAIN(TestFullText)
#include "test_fulltext.moc"
