// Record set behaviour on a real catalogue (DATA.tnv; the server on the server run): after-events and
// states, pending changes, numbering, errors and the closed state.
#include "Connection.h"
#include "DatabaseError.h"
#include "EngineCatalogue.h"
#include "RecordSet.h"

#include <QtTest>

namespace {
// Runs a script of record set operations: words separated by spaces.
void run(RecordSet& rs, const QString& script) {
    // Empty words are skipped, so an empty script such as the "" setup runs nothing. Each word
    // makes one call. "set" always writes "Değişti" to GenelAdi. "locate" looks for "Bitki 2",
    // which make() plants as the second record. An unknown word fails the test.
    for (const QString& op : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (op == QLatin1String("open"))
            rs.open();
        else if (op == QLatin1String("close"))
            rs.close();
        else if (op == QLatin1String("append"))
            rs.append();
        else if (op == QLatin1String("edit"))
            rs.edit();
        else if (op == QLatin1String("post"))
            rs.post();
        else if (op == QLatin1String("cancel"))
            rs.cancel();
        else if (op == QLatin1String("delete"))
            rs.deleteRecord();
        else if (op == QLatin1String("first"))
            rs.first();
        else if (op == QLatin1String("last"))
            rs.last();
        else if (op == QLatin1String("next"))
            rs.next();
        else if (op == QLatin1String("prior"))
            rs.prior();
        else if (op == QLatin1String("set"))
            rs.setValue(QStringLiteral("GenelAdi"), QStringLiteral("Değişti"));
        else if (op == QLatin1String("locate"))
            rs.locate(QStringLiteral("GenelAdi"), QStringLiteral("Bitki 2"));
        else if (op == QLatin1String("locate-missing"))
            rs.locate(QStringLiteral("GenelAdi"), QStringLiteral("Yok"));
        else if (op == QLatin1String("sql"))
            rs.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
        else
            QFAIL(qPrintable(QStringLiteral("unknown op ") + op));
    }
}

// Maps a state to the lowercase words used in the state column of afterEvents_data.
QString stateName(DataSetState s) {
    switch (s) {
    case DataSetState::Closed:
        return QStringLiteral("closed");
    case DataSetState::Browse:
        return QStringLiteral("browse");
    case DataSetState::Edit:
        return QStringLiteral("edit");
    case DataSetState::Insert:
        return QStringLiteral("insert");
    }
    // A value outside the four cases gives an empty string, which matches no expected state.
    return {};
}
} // namespace

// Each test builds a fresh catalogue, connection and record set through make(). events collects
// the name of each after-event in the order it fires.
class TestRecordSet : public QObject {
    Q_OBJECT

    std::unique_ptr<EngineCatalogue> cat;
    // The connection is constructed before the record set, which gets *conn. make() and cleanup()
    // therefore reset rs first and conn next, so neither outlives what it was built on.
    std::unique_ptr<Connection> conn;
    std::unique_ptr<RecordSet> rs;
    QStringList events;

    // Plants records named "Bitki 1" to "Bitki <plants>" in order. Later checks read Ids 2 and 3
    // as the second and third planted records.
    void make(int plants) {
        // The old record set and connection are released before the catalogue is replaced.
        rs.reset();
        conn.reset();
        cat = std::make_unique<EngineCatalogue>();
        for (int i = 1; i <= plants; ++i)
            cat->plant(QStringLiteral("Bitki %1").arg(i));
        conn = std::make_unique<Connection>();
        rs = std::make_unique<RecordSet>(*conn);
        rs->setSql(QStringLiteral("SELECT * FROM Bitkiler"));
        // Six after-events, each paired with the word it adds to events.
        const std::pair<RecordSetEvent*, const char*> all[] = {
            {&rs->afterInsert, "insert"}, {&rs->afterEdit, "edit"},     {&rs->afterPost, "post"},
            {&rs->afterCancel, "cancel"}, {&rs->afterDelete, "delete"}, {&rs->afterScroll, "scroll"}};
        for (const auto& [ev, name] : all)
            ev->connect([this, n = QString::fromLatin1(name)] { events << n; });
        // Clears anything logged while the record set was being set up.
        events.clear();
    }

private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_ENGINE(); }
    // The members are released in the same order as in make(), so that each test starts from
    // nothing.
    void cleanup() {
        rs.reset();
        conn.reset();
        cat.reset();
    }

    // setup runs before logging starts, and op is the script whose events are compared. expected
    // is the events joined by spaces, with "" meaning none fired. recNo is checked only while the
    // set is active.
    void afterEvents_data() {
        QTest::addColumn<int>("plants");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("recNo");

        // While a new record is pending, recNo is -1.
        QTest::newRow("append from browse") << 3 << "open"
                                            << "append"
                                            << "insert scroll"
                                            << "insert" << -1;
        QTest::newRow("append on empty") << 0 << "open"
                                         << "append"
                                         << "insert scroll"
                                         << "insert" << -1;
        // An edit with nothing written is cancelled before the append, but a written one (after
        // "set") is posted first.
        QTest::newRow("append over untouched edit") << 3 << "open edit"
                                                    << "append"
                                                    << "cancel insert scroll"
                                                    << "insert" << -1;
        QTest::newRow("append over written edit") << 3 << "open edit set"
                                                  << "append"
                                                  << "post insert scroll"
                                                  << "insert" << -1;
        QTest::newRow("edit from browse") << 3 << "open next"
                                          << "edit"
                                          << "edit"
                                          << "edit" << 2;
        // Calling edit on an empty set starts an insert, with the same events as append.
        QTest::newRow("edit on empty is append") << 0 << "open"
                                                 << "edit"
                                                 << "insert scroll"
                                                 << "insert" << -1;
        // Repeating edit in edit state, or calling it in insert state, fires nothing and changes
        // no state.
        QTest::newRow("edit from edit") << 3 << "open edit"
                                        << "edit"
                                        << ""
                                        << "edit" << 1;
        QTest::newRow("edit from insert") << 3 << "open append"
                                          << "edit"
                                          << ""
                                          << "insert" << -1;
        QTest::newRow("post from edit") << 3 << "open edit set"
                                        << "post"
                                        << "post"
                                        << "browse" << 1;
        // With 3 records, the posted new record becomes number 4.
        QTest::newRow("post from insert keeps counter off") << 3 << "open append set"
                                                            << "post"
                                                            << "post"
                                                            << "browse" << 4;
        // After open the cursor stands on record 1. Append and then cancel leave it on record 3,
        // the last one, not on the record it started from.
        QTest::newRow("cancel from insert") << 3 << "open append"
                                            << "cancel"
                                            << "cancel scroll"
                                            << "browse" << 3;
        QTest::newRow("cancel from edit") << 3 << "open next edit set"
                                          << "cancel"
                                          << "cancel"
                                          << "browse" << 2;
        QTest::newRow("cancel from browse") << 3 << "open"
                                            << "cancel"
                                            << ""
                                            << "browse" << 1;
        // Delete during an insert behaves as cancel: it fires cancel and scroll, and the cursor
        // lands on the last record.
        QTest::newRow("delete from insert") << 3 << "open append"
                                            << "delete"
                                            << "cancel scroll"
                                            << "browse" << 3;
        QTest::newRow("delete from browse") << 3 << "open next"
                                            << "delete"
                                            << "delete scroll"
                                            << "browse" << 2;
        // A written edit is dropped, not posted: no post event fires before the delete.
        QTest::newRow("delete from edit drops the edit") << 3 << "open edit set"
                                                         << "delete"
                                                         << "delete scroll"
                                                         << "browse" << 1;
        // Deleting record 3 of 3 moves the cursor to the new last record, 2. Deleting the only
        // record leaves -1.
        QTest::newRow("delete the last record") << 3 << "open last"
                                                << "delete"
                                                << "delete scroll"
                                                << "browse" << 2;
        QTest::newRow("delete the only record") << 1 << "open"
                                                << "delete"
                                                << "delete scroll"
                                                << "browse" << -1;
        // Open fires a scroll only when there is a record to stand on. Opening a set that is
        // already open fires nothing.
        QTest::newRow("open with records") << 3 << ""
                                           << "open"
                                           << "scroll"
                                           << "browse" << 1;
        QTest::newRow("open empty") << 0 << ""
                                    << "open"
                                    << ""
                                    << "browse" << -1;
        QTest::newRow("open when open") << 3 << "open"
                                        << "open"
                                        << ""
                                        << "browse" << 1;
        // Closing drops the written edit without a post or cancel event. The recNo column is not
        // compared, because the set is no longer active.
        QTest::newRow("close drops an edit silently") << 3 << "open edit set"
                                                      << "close"
                                                      << ""
                                                      << "closed" << 0;
        // Setting the query closes an open set, and a written pending insert is dropped without
        // events.
        QTest::newRow("setting the query closes") << 3 << "open append set"
                                                  << "sql"
                                                  << ""
                                                  << "closed" << 0;
        // first and last fire a scroll even when the cursor is already there, and so does first on
        // an empty set.
        QTest::newRow("first at first") << 3 << "open"
                                        << "first"
                                        << "scroll"
                                        << "browse" << 1;
        QTest::newRow("last") << 3 << "open"
                              << "last"
                              << "scroll"
                              << "browse" << 3;
        QTest::newRow("last twice") << 3 << "open last"
                                    << "last"
                                    << "scroll"
                                    << "browse" << 3;
        QTest::newRow("first on empty") << 0 << "open"
                                        << "first"
                                        << "scroll"
                                        << "browse" << -1;
        QTest::newRow("next") << 3 << "open"
                              << "next"
                              << "scroll"
                              << "browse" << 2;
        // Trace: open gives record 1, next 2, next 3, and a further next stays on 3 but still
        // fires a scroll. The next one after that fires nothing.
        QTest::newRow("next from last sets the mark") << 3 << "open next next"
                                                      << "next"
                                                      << "scroll"
                                                      << "browse" << 3;
        QTest::newRow("next past the mark") << 3 << "open next next next"
                                            << "next"
                                            << ""
                                            << "browse" << 3;
        // After last(), a next at the end fires nothing at all.
        QTest::newRow("next after last") << 3 << "open last"
                                         << "next"
                                         << ""
                                         << "browse" << 3;
        // A prior at record 1 right after open fires nothing. After a move away and back (next,
        // prior), the next prior at record 1 fires a scroll once.
        QTest::newRow("prior at open") << 3 << "open"
                                       << "prior"
                                       << ""
                                       << "browse" << 1;
        QTest::newRow("prior from second") << 3 << "open next"
                                           << "prior"
                                           << "scroll"
                                           << "browse" << 1;
        QTest::newRow("prior from first after a move") << 3 << "open next prior"
                                                       << "prior"
                                                       << "scroll"
                                                       << "browse" << 1;
        // Unlike first on an empty set, next fires nothing.
        QTest::newRow("next on empty") << 0 << "open"
                                       << "next"
                                       << ""
                                       << "browse" << -1;
        // A found locate moves the cursor to record 2 with a scroll. A missing value leaves the
        // cursor on record 1 and fires nothing.
        QTest::newRow("locate found") << 3 << "open"
                                      << "locate"
                                      << "scroll"
                                      << "browse" << 2;
        QTest::newRow("locate not found") << 3 << "open"
                                          << "locate-missing"
                                          << ""
                                          << "browse" << 1;
        // A move resolves the pending edit first: a written edit is posted and an untouched one is
        // cancelled, and then the move scrolls.
        QTest::newRow("move saves a written edit") << 3 << "open edit set"
                                                   << "next"
                                                   << "post scroll"
                                                   << "browse" << 2;
        QTest::newRow("move cancels an untouched edit") << 3 << "open edit"
                                                        << "next"
                                                        << "cancel scroll"
                                                        << "browse" << 2;
        // Cancelling the untouched append scrolls to the last record, and first then scrolls
        // again, so two scrolls follow the cancel.
        QTest::newRow("move cancels an untouched append") << 3 << "open append"
                                                          << "first"
                                                          << "cancel scroll scroll"
                                                          << "browse" << 1;
        // A written append is posted and stays current, so first adds only one scroll.
        QTest::newRow("move saves a written append") << 3 << "open append set"
                                                     << "first"
                                                     << "post scroll"
                                                     << "browse" << 1;
        // The written edit is posted before the search. The value is not found, so no scroll
        // follows and the cursor stays on record 1.
        QTest::newRow("locate resolves first") << 3 << "open edit set"
                                               << "locate-missing"
                                               << "post"
                                               << "browse" << 1;
    }

    void afterEvents() {
        QFETCH(int, plants);
        QFETCH(QString, setup);
        QFETCH(QString, op);
        QFETCH(QString, expected);
        QFETCH(QString, state);
        QFETCH(int, recNo);
        make(plants);
        run(*rs, setup);
        // Events from the setup script are discarded, so only those caused by op are compared.
        events.clear();
        run(*rs, op);
        QCOMPARE(events.join(QLatin1Char(' ')), expected);
        QCOMPARE(stateName(rs->state()), state);
        // recNo() throws on a closed set (see closedState), so it is compared only while active.
        if (rs->active())
            QCOMPARE(rs->recNo(), recNo);
    }

    void savedValuesReachTheFile() {
        make(2);
        // The script edits record 2 to "Değişti", posts it, and then appends a third record,
        // leaving it pending.
        run(*rs, QStringLiteral("open next edit set post append"));
        rs->setValue(QStringLiteral("GenelAdi"), QStringLiteral("Yeni bitki"));
        // The explicit length keeps the leading zero byte in the two-byte value.
        rs->setValue(QStringLiteral("Resim"), QByteArray("\x00\x01", 2));
        rs->post();
        QCOMPARE(cat->value(QStringLiteral("Bitkiler"), 2, QStringLiteral("GenelAdi")).toString(),
                 QStringLiteral("Değişti"));
        QCOMPARE(cat->value(QStringLiteral("Bitkiler"), 3, QStringLiteral("GenelAdi")).toString(),
                 QStringLiteral("Yeni bitki"));
        QCOMPARE(cat->value(QStringLiteral("Bitkiler"), 3, QStringLiteral("Resim")).toByteArray(),
                 QByteArray("\x00\x01", 2));
        // After the append is posted, the new record counts, is current at position 3, and carries
        // Id 3.
        QCOMPARE(rs->recordCount(), 3);
        QCOMPARE(rs->recNo(), 3);
        QCOMPARE(rs->value(QStringLiteral("Id")).toLongLong(), 3);
        // The new record is searchable at once: its key was written with it.
        RecordSet search(*conn);
        // The bound parameter is in a different letter case from the stored "Yeni bitki", so
        // finding one row relies on how the search key is written and matched.
        search.setSql(QStringLiteral("SELECT * FROM Bitkiler WHERE GenelAdi LIKE ? || '%'"),
                      {QStringLiteral("YENİ")});
        search.open();
        QCOMPARE(search.recordCount(), 1);
    }

    // During an append the pending row is not counted in recordCount, yet displayRowCount shows
    // it: 2 and 3 here. Cancel lands on the last record, "Bitki 2".
    void countsWhileInserting() {
        make(2);
        run(*rs, QStringLiteral("open append"));
        QCOMPARE(rs->recNo(), -1);
        QCOMPARE(rs->recordCount(), 2);
        QCOMPARE(rs->displayRowCount(), 3);
        rs->cancel();
        QCOMPARE(rs->recordCount(), 2);
        QCOMPARE(rs->asString(QStringLiteral("GenelAdi")), QStringLiteral("Bitki 2"));
    }

    // Cancel puts the record's earlier value back in the buffer. The catalogue never received the
    // written value.
    void cancelRestoresTheRecord() {
        make(1);
        run(*rs, QStringLiteral("open edit set"));
        QCOMPARE(rs->asString(QStringLiteral("GenelAdi")), QStringLiteral("Değişti"));
        rs->cancel();
        QCOMPARE(rs->asString(QStringLiteral("GenelAdi")), QStringLiteral("Bitki 1"));
        QCOMPARE(cat->value(QStringLiteral("Bitkiler"), 1, QStringLiteral("GenelAdi")).toString(),
                 QStringLiteral("Bitki 1"));
    }

    // Trigger syntax differs between the server and the local engine. Both raise only when Notlar
    // is 'boom', so other updates pass.
    void failedSaveStopsTheMove() {
        make(3);
        // The engine refuses the save (each engine's own trigger language).
        if (EngineCatalogue::onServer())
            cat->exec(
                QStringLiteral("CREATE FUNCTION no_save() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
                               "new.Notlar = 'boom' THEN RAISE EXCEPTION 'kaydedilemedi'; END IF; RETURN "
                               "new; END $$; CREATE TRIGGER no_save BEFORE UPDATE ON Bitkiler FOR EACH "
                               "ROW EXECUTE FUNCTION no_save()"));
        else
            cat->exec(QStringLiteral("CREATE TRIGGER no_save BEFORE UPDATE ON Bitkiler WHEN new.Notlar = "
                                     "'boom' BEGIN SELECT RAISE(ABORT, 'kaydedilemedi'); END"));
        run(*rs, QStringLiteral("open edit"));
        rs->setValue(QStringLiteral("Notlar"), QStringLiteral("boom"));
        events.clear();
        // next() must post the written edit before moving. The trigger makes that post fail, so
        // the move does not happen.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, rs->next());
        // No post or scroll fired, the state is still Edit on record 1, and the typed value stays
        // in the buffer.
        QCOMPARE(events, QStringList());
        QCOMPARE(rs->state(), DataSetState::Edit);
        QCOMPARE(rs->recNo(), 1);
        QCOMPARE(rs->asString(QStringLiteral("Notlar")), QStringLiteral("boom")); // nothing typed is lost
    }

    void oversizedTextIsRefused() {
        make(1);
        run(*rs, QStringLiteral("open edit"));
        // 101 characters are refused by setValue itself, before any post, with a message naming
        // 100. Exactly 100 characters are taken and stored whole.
        const QString tooLong(101, QLatin1Char('a'));
        try {
            rs->setValue(QStringLiteral("GenelAdi"), tooLong);
            QFAIL("an over-long value was taken");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("100")), qPrintable(e.message()));
        }
        rs->setValue(QStringLiteral("GenelAdi"), QString(100, QLatin1Char('a')));
        rs->post();
        QCOMPARE(cat->value(QStringLiteral("Bitkiler"), 1, QStringLiteral("GenelAdi")).toString().size(),
                 100);
    }

    // Every operation on a closed set gives the closed-dataset text. post and set give the
    // not-editing text both when the set is closed and when it is in browse state.
    void errorTexts_data() {
        QTest::addColumn<int>("plants");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("message");
        const QString closed = QStringLiteral("ADOQuery1: Cannot perform this operation on a closed dataset");
        const QString notEditing = QStringLiteral("ADOQuery1: Dataset not in edit or insert mode");
        // Row names are built as "closed <op>", for example "closed next".
        for (const char* op : {"append", "edit", "delete", "first", "last", "next", "prior", "locate"})
            QTest::newRow(qPrintable(QStringLiteral("closed ") + QLatin1String(op)))
                << 1 << "" << op << closed;
        QTest::newRow("post closed") << 1 << ""
                                     << "post" << notEditing;
        QTest::newRow("post browse") << 1 << "open"
                                     << "post" << notEditing;
        QTest::newRow("write in browse") << 1 << "open"
                                         << "set" << notEditing;
        QTest::newRow("write closed") << 1 << ""
                                      << "set" << notEditing;
        QTest::newRow("delete empty") << 0 << "open"
                                      << "delete"
                                      << "ADOQuery1: Cannot perform this operation on an empty dataset";
    }

    // run() throws at the first operation that fails, so reaching QFAIL means no error was raised.
    void errorTexts() {
        QFETCH(int, plants);
        QFETCH(QString, setup);
        QFETCH(QString, op);
        QFETCH(QString, message);
        make(plants);
        run(*rs, setup);
        try {
            run(*rs, op);
            QFAIL("no error");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.message(), message);
        }
    }

    // The set has never been opened here. asString gives an empty string and cancel is a no-op,
    // while recNo and recordCount throw.
    void closedState() {
        make(2);
        QCOMPARE(rs->asString(QStringLiteral("GenelAdi")), QString());
        rs->cancel(); // does nothing
        QVERIFY_THROWS_EXCEPTION(DatabaseError, rs->recNo());
        QVERIFY_THROWS_EXCEPTION(DatabaseError, rs->recordCount());
        rs->open();
        rs->close();
        QCOMPARE(rs->asString(QStringLiteral("GenelAdi")), QString());
        // After close, the grid sees no rows at all.
        QCOMPARE(rs->displayRowCount(), 0);
    }

    // An empty query fails in open(), and the set stays closed.
    void missingQueryText() {
        make(1);
        rs->setSql(QString());
        try {
            rs->open();
            QFAIL("opened without a query");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.message(), QStringLiteral("ADOQuery1: Missing SQL property"));
        }
        QCOMPARE(rs->state(), DataSetState::Closed);
    }

    // One record holds a null GenelAdi, an empty Notlar and an empty Resim. Only GenelAdi must
    // read back as null.
    void nullAndEmptyStayApart() {
        make(0);
        cat->insert(QStringLiteral("Bitkiler"), {{QStringLiteral("GenelAdi"), QString()},
                                                 {QStringLiteral("Notlar"), QStringLiteral("")},
                                                 {QStringLiteral("Resim"), QByteArray("", 0)}});
        rs->open();
        QVERIFY(rs->isNull(QStringLiteral("GenelAdi")));
        QVERIFY(!rs->isNull(QStringLiteral("Notlar")));
        QVERIFY(!rs->isNull(QStringLiteral("Resim")));
        QCOMPARE(rs->asString(QStringLiteral("GenelAdi")), QString());
        rs->edit();
        // Writing another field and posting must not turn the empty Resim into null, or the null
        // GenelAdi into an empty value, in the catalogue.
        rs->setValue(QStringLiteral("LatinceAdi"), QStringLiteral("x"));
        rs->post();
        QVERIFY(!cat->value(QStringLiteral("Bitkiler"), 1, QStringLiteral("Resim")).isNull());
        QVERIFY(cat->value(QStringLiteral("Bitkiler"), 1, QStringLiteral("GenelAdi")).isNull());
    }

    // 200 plants are made, and every row gets a long text and a picture.
    void gridReadsShortFieldsOnly() {
        make(200);
        cat->exec(QStringLiteral("UPDATE Bitkiler SET Faydalari = ?1, Resim = ?2"),
                  {QStringLiteral("uzun metin"), QByteArray("\x01\x02", 2)});
        rs->open();
        // Row indexes start at 0, so row 150 is the 151st planted record, "Bitki 151".
        QCOMPARE(rs->rowValue(150, QStringLiteral("GenelAdi")).toString(), QStringLiteral("Bitki 151"));
        // The long fields come back as invalid QVariants from rowValue, so the grid reads only
        // short fields.
        QVERIFY(!rs->rowValue(150, QStringLiteral("Faydalari")).isValid());
        QVERIFY(!rs->rowValue(150, QStringLiteral("Resim")).isValid());
        // The current row shows its buffer, edits included.
        rs->edit();
        rs->setValue(QStringLiteral("GenelAdi"), QStringLiteral("Yazılıyor"));
        // Row 0 is the current record, so the grid sees the written value before any post.
        QCOMPARE(rs->rowValue(0, QStringLiteral("GenelAdi")).toString(), QStringLiteral("Yazılıyor"));
    }

    // Of the 3 planted rows, the last is row 2. After a post the new row is row 3, and row 4 is
    // past the end and invalid.
    void gridSeesASavedNewRow() {
        make(3);
        rs->open();
        QCOMPARE(rs->rowValue(2, QStringLiteral("GenelAdi")).toString(), QStringLiteral("Bitki 3"));
        rs->append();
        rs->setValue(QStringLiteral("GenelAdi"), QStringLiteral("Yeni"));
        rs->post();
        rs->first();
        // The page holding the last rows was read before the new row existed.
        QCOMPARE(rs->rowValue(3, QStringLiteral("GenelAdi")).toString(), QStringLiteral("Yeni"));
        QVERIFY(!rs->rowValue(4, QStringLiteral("GenelAdi")).isValid());
    }

    void readBatchKeepsSavesWorking() {
        make(3);
        rs->open();
        {
            // The batch lasts until the end of this block. Inside it the cursor moves to record 2,
            // the record is edited and saved, and the cursor moves on to record 3.
            RecordSet::ReadBatch batch(*rs);
            rs->next();
            // Another writer is not held up by the batch's read snapshot.
            cat->exec(QStringLiteral("UPDATE Bitkiler SET Notlar = 'başka' WHERE Id = 3"));
            rs->edit();
            rs->setValue(QStringLiteral("GenelAdi"), QStringLiteral("Toplu okumada kaydedildi"));
            // This save inside the batch must reach the catalogue, as the check after the block
            // shows.
            rs->post();
            rs->next();
        }
        QCOMPARE(cat->value(QStringLiteral("Bitkiler"), 2, QStringLiteral("GenelAdi")).toString(),
                 QStringLiteral("Toplu okumada kaydedildi"));
        // The batch is over: a save commits on its own again.
        rs->edit();
        rs->setValue(QStringLiteral("GenelAdi"), QStringLiteral("Sonra"));
        rs->post();
        // The post of record 3 wrote GenelAdi and kept the Notlar value that the other writer
        // stored during the batch.
        QCOMPARE(cat->value(QStringLiteral("Bitkiler"), 3, QStringLiteral("GenelAdi")).toString(),
                 QStringLiteral("Sonra"));
        QCOMPARE(cat->value(QStringLiteral("Bitkiler"), 3, QStringLiteral("Notlar")).toString(),
                 QStringLiteral("başka"));
    }

    // After the table is dropped, open must throw and leave the set closed.
    void missingTableFailsTheOpen() {
        make(1);
        // On the server the plants' search keys refer to the table: the reference goes with it.
        cat->exec(EngineCatalogue::onServer() ? QStringLiteral("DROP TABLE Bitkiler CASCADE")
                                              : QStringLiteral("DROP TABLE Bitkiler"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, rs->open());
        QCOMPARE(rs->state(), DataSetState::Closed);
    }

    // Two observers on one record set must both see every move. open and next give at least 2
    // moves each.
    void oneCursorSeenByEveryObserver() {
        make(3);
        struct Counter : RecordSetObserver {
            int moves = 0;
            void recordChanged() override { ++moves; }
        } a, b;
        rs->addObserver(&a);
        rs->addObserver(&b);
        rs->open();
        rs->next();
        QCOMPARE(a.moves, b.moves);
        QVERIFY(a.moves >= 2);
        // a and b are locals, while rs lives until cleanup(), so they are removed before they go
        // out of scope.
        rs->removeObserver(&a);
        rs->removeObserver(&b);
    }
};

// No GUI is needed, so a guiless application object is enough.
QTEST_GUILESS_MAIN(TestRecordSet)
#include "test_recordset.moc"
