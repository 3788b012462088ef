// Two writers on one catalogue file, each with its own connection and record set, as two program windows
// or the program and kelvora-db are: a save writes only the changed fields, and never silently undoes
// the other writer's change.
#include "Connection.h"
#include "DatabaseError.h"
#include "RecordSet.h"
#include "SaveConflict.h"
#include "TestCatalogue.h"
#include "TurkishText.h"

#include <QSqlQuery>
#include <QtTest>

namespace {
// Answers every conflict with the next scripted answer and remembers what it was asked.
struct ScriptedResolver : ConflictResolver {
    // Queue of answers, taken from the front, one per conflict; once it is empty every further
    // conflict is answered GoOnEditing, which is why an unfilled resolver means "go on editing".
    QList<Answer> answers;
    // Every conflict handed to resolve, in order, so a test can check how many times the record
    // set asked and what each question carried.
    std::vector<SaveConflict> asked;
    // Ignores the record set, records the conflict first, then answers, so a conflict is counted
    // even when the answer is the default.
    Answer resolve(const RecordSet&, const SaveConflict& c) override {
        asked.push_back(c);
        return answers.isEmpty() ? Answer::GoOnEditing : answers.takeFirst();
    }
};

// One writer as an independent program window: its own connection and record set over the whole
// table, opened at construction so it holds the record as it was before any later save by another
// writer.
struct Writer {
    Connection connection;
    // Declared after connection so it is built after it; the record set is given the connection at
    // construction, so reordering these members would hand it an unbuilt one.
    RecordSet records{connection};
    explicit Writer(const QString& table = QStringLiteral("Bitkiler")) {
        records.setSql(QStringLiteral("SELECT * FROM ") + table);
        // The values read here are what this writer compares against at post time; another
        // writer's later save is not seen until the record set is closed and opened again.
        records.open();
    }
    // Leaves the record set in Edit without posting, so a test can change several fields, or move,
    // before a single post.
    void set(const QString& field, const QVariant& v) {
        records.edit();
        records.setValue(field, v);
    }
    // Edit plus post in one step, for the writer whose change should land first.
    void save(const QString& field, const QVariant& v) {
        set(field, v);
        records.post();
    }
};

using Answer = ConflictResolver::Answer;
} // namespace

// Lets QTest data columns and QFETCH carry Answer values.
Q_DECLARE_METATYPE(ConflictResolver::Answer)

class TestConflicts : public QObject {
    Q_OBJECT

    std::unique_ptr<TestCatalogue> cat;
    // Id of the record planted by init; stored and storedKey read this row.
    qint64 id = 0;

    // Reads through the fixture, not through any writer, so it shows what is actually in the file.
    QString stored(const QString& field) {
        return cat->value(QStringLiteral("Bitkiler"), id, field).toString();
    }
    QString storedKey(const QString& field) {
        QSqlQuery q(cat->db());
        q.exec(QStringLiteral("SELECT %1 FROM BitkilerArama WHERE Id = %2").arg(field).arg(id));
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }

private Q_SLOTS:
    // Runs before every test: a fresh catalogue holding one plant, Nane / Mentha / Yarpuz, which
    // are the originals every conflict below reports.
    void init() {
        cat = std::make_unique<TestCatalogue>();
        id = cat->plant(QStringLiteral("Nane"), QStringLiteral("Mentha"), QStringLiteral("Yarpuz"));
    }
    // Drops the catalogue after each test so no test sees another's writes.
    void cleanup() { cat.reset(); }

    // b changes only the Latin name and a, still holding the old Latin name, changes only the
    // common name; since a save writes only its changed fields, both changes stay.
    void differentFieldsBothLand() {
        Writer a, b;
        b.save(QStringLiteral("LatinceAdi"), QStringLiteral("Mentha piperita"));
        a.save(QStringLiteral("GenelAdi"), QStringLiteral("Tıbbi Nane"));
        QCOMPARE(stored(QStringLiteral("GenelAdi")), QStringLiteral("Tıbbi Nane"));
        QCOMPARE(stored(QStringLiteral("LatinceAdi")), QStringLiteral("Mentha piperita"));
        // The window shows the record as stored now, and the search keys follow both changes.
        QCOMPARE(a.records.asString(QStringLiteral("LatinceAdi")), QStringLiteral("Mentha piperita"));
        // The expected Latin key is built from the lowercase spelling, so this comparison relies
        // on the key not depending on letter case.
        QCOMPARE(storedKey(QStringLiteral("GenelAdi")), TurkishText::searchKey(QStringLiteral("Tıbbi Nane")));
        QCOMPARE(storedKey(QStringLiteral("LatinceAdi")),
                 TurkishText::searchKey(QStringLiteral("mentha piperita")));
        // After a successful post the writer is back in Browse with nothing pending.
        QCOMPARE(a.records.state(), DataSetState::Browse);
    }

    // No resolver is installed, so if equal values on both sides counted as a conflict, the post
    // would throw and the test would fail.
    void theSameChangeOnBothSidesIsNoConflict() {
        Writer a, b;
        b.save(QStringLiteral("GenelAdi"), QStringLiteral("Nane Yaprağı"));
        a.save(QStringLiteral("GenelAdi"), QStringLiteral("Nane Yaprağı"));
        QCOMPARE(stored(QStringLiteral("GenelAdi")), QStringLiteral("Nane Yaprağı"));
    }

    // Without a resolver a conflict reaches the caller as a SaveConflict exception.
    void sameFieldWithoutResolverStopsAndKeepsTheTyping() {
        Writer a, b;
        b.save(QStringLiteral("GenelAdi"), QStringLiteral("Onların"));
        // GenelAdi clashes with b's save, YerelAdi does not; the second field shows whether
        // anything was written before the conflict stopped the save.
        a.set(QStringLiteral("GenelAdi"), QStringLiteral("Benim"));
        a.set(QStringLiteral("YerelAdi"), QStringLiteral("Benim yerel"));
        int posts = 0;
        // Counts afterPost calls; a refused save must not announce a post.
        a.records.afterPost.connect([&] { ++posts; });
        try {
            a.records.post();
            // Reached only if post returned instead of throwing.
            QFAIL("the save overwrote another writer's change");
        } catch (const SaveConflict& c) {
            QCOMPARE(c.kind(), SaveConflict::Kind::Changed);
            // Only the field both writers changed is listed; YerelAdi, changed by a alone, is not
            // a conflict.
            QCOMPARE(c.fields().size(), 1);
            QCOMPARE(c.fields()[0].field, QStringLiteral("GenelAdi"));
            QCOMPARE(c.fields()[0].theirs.toString(), QStringLiteral("Onların"));
            QCOMPARE(c.fields()[0].mine.toString(), QStringLiteral("Benim"));
            // The original is what a read at open, before b's save.
            QCOMPARE(c.fields()[0].original.toString(), QStringLiteral("Nane"));
            QVERIFY(c.message().contains(QStringLiteral("hiçbir şey yazılmadı")));
        }
        QCOMPARE(posts, 0);
        // The record set stays in Edit holding the user's value, so the typing survives and can be
        // saved again.
        QCOMPARE(a.records.state(), DataSetState::Edit);
        QCOMPARE(a.records.asString(QStringLiteral("GenelAdi")), QStringLiteral("Benim"));
        QCOMPARE(stored(QStringLiteral("GenelAdi")), QStringLiteral("Onların"));
        QCOMPARE(stored(QStringLiteral("YerelAdi")), QStringLiteral("Yarpuz")); // nothing half-written
    }

    // One row per answer, giving what the file and the window must hold afterwards and the state
    // the record set ends in.
    void answers_data() {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("storedLocal");
        QTest::addColumn<int>("state");
        // Keep mine writes both of a's fields over b's change.
        QTest::newRow("keep mine") << Answer::KeepMine << "Benim"
                                   << "Benim"
                                   << "Benim yerel" << int(DataSetState::Browse);
        // Take theirs keeps b's name in the file and shows it in a, yet a's YerelAdi, which b
        // never touched, is still saved.
        QTest::newRow("take theirs") << Answer::TakeTheirs << "Onların"
                                     << "Onların"
                                     << "Benim yerel" << int(DataSetState::Browse);
        // Go on editing writes nothing, so YerelAdi keeps its original Yarpuz and a keeps showing
        // its own typing.
        QTest::newRow("go on editing") << Answer::GoOnEditing << "Onların"
                                       << "Benim"
                                       << "Yarpuz" << int(DataSetState::Edit);
    }

    void answers() {
        QFETCH(Answer, answer);
        QFETCH(QString, storedName);
        QFETCH(QString, shownName);
        QFETCH(QString, storedLocal);
        QFETCH(int, state);
        Writer a, b;
        ScriptedResolver resolver;
        // A single answer; the size check below proves the resolver was asked only once.
        resolver.answers << answer;
        a.records.setConflictResolver(&resolver);
        QStringList events;
        a.records.afterPost.connect([&] { events << QStringLiteral("post"); });
        // afterScroll is watched too: resolving a conflict must not look like a move to the
        // listeners, so only "post" may appear.
        a.records.afterScroll.connect([&] { events << QStringLiteral("scroll"); });
        b.save(QStringLiteral("GenelAdi"), QStringLiteral("Onların"));
        a.set(QStringLiteral("GenelAdi"), QStringLiteral("Benim"));
        a.set(QStringLiteral("YerelAdi"), QStringLiteral("Benim yerel"));
        bool aborted = false;
        try {
            // Go on editing surfaces as AbortError from post, not as a SaveConflict.
            a.records.post();
        } catch (const AbortError&) {
            aborted = true;
        }
        QCOMPARE(resolver.asked.size(), size_t(1));
        QCOMPARE(aborted, answer == Answer::GoOnEditing);
        QCOMPARE(events, aborted ? QStringList() : QStringList{QStringLiteral("post")});
        QCOMPARE(stored(QStringLiteral("GenelAdi")), storedName);
        QCOMPARE(stored(QStringLiteral("YerelAdi")), storedLocal);
        QCOMPARE(a.records.asString(QStringLiteral("GenelAdi")), shownName);
        QCOMPARE(int(a.records.state()), state);
        // The search key follows whichever name ended up stored.
        QCOMPARE(storedKey(QStringLiteral("GenelAdi")), TurkishText::searchKey(storedName));
    }

    // Keep mine does not simply write: the save checks the file again, so a change made while the
    // user was being asked raises a second question.
    void keepMineStillSeesAThirdWriter() {
        Writer a, b, c;
        ScriptedResolver resolver;
        // One KeepMine for each of the two expected questions.
        resolver.answers << Answer::KeepMine << Answer::KeepMine;
        b.save(QStringLiteral("GenelAdi"), QStringLiteral("İkinci"));
        a.set(QStringLiteral("GenelAdi"), QStringLiteral("Birinci"));
        // The third writer saves while the first user is being asked.
        struct Racing : ConflictResolver {
            ScriptedResolver* inner;
            Writer* third;
            Answer resolve(const RecordSet& r, const SaveConflict& c) override {
                // Only the first question triggers the third writer, so the second question finds
                // nothing new and the save can finish.
                if (inner->asked.empty()) {
                    third->records.close(); // reads the record as it is now
                    third->records.open();
                    third->save(QStringLiteral("GenelAdi"), QStringLiteral("Üçüncü"));
                }
                // Delegating keeps the count and the scripted answers in the one ScriptedResolver.
                return inner->resolve(r, c);
            }
        } racing;
        racing.inner = &resolver;
        racing.third = &c;
        a.records.setConflictResolver(&racing);
        // Returns normally because both questions are answered KeepMine.
        a.records.post();
        QCOMPARE(resolver.asked.size(), size_t(2));
        // The second question names the third writer's value, not b's, which shows the file was
        // read again after the first answer.
        QCOMPARE(resolver.asked[1].fields()[0].theirs.toString(), QStringLiteral("Üçüncü"));
        // The first writer's name is what finally stays.
        QCOMPARE(stored(QStringLiteral("GenelAdi")), QStringLiteral("Birinci"));
    }

    // A second plant gives next() somewhere to go; leaving an edited record posts it first, and a
    // conflict answered GoOnEditing must cancel the move.
    void aMoveThatMeetsAConflictDoesNotHappen() {
        cat->plant(QStringLiteral("Kekik"));
        Writer a, b;
        // Empty answer list, so the default GoOnEditing applies.
        ScriptedResolver resolver; // goes on editing
        a.records.setConflictResolver(&resolver);
        b.save(QStringLiteral("GenelAdi"), QStringLiteral("Onların"));
        a.set(QStringLiteral("GenelAdi"), QStringLiteral("Benim"));
        QVERIFY_THROWS_EXCEPTION(AbortError, a.records.next());
        // Still on the first record: the move did not happen.
        QCOMPARE(a.records.recNo(), 1);
        QCOMPARE(a.records.state(), DataSetState::Edit);
        QCOMPARE(a.records.asString(QStringLiteral("GenelAdi")), QStringLiteral("Benim"));
    }

    // The first row runs without any resolver; the other two answer the deleted-record conflict.
    void deletedMeanwhile_data() {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("no resolver") << Answer::KeepMine; // unused: no resolver is installed
        QTest::newRow("go on editing") << Answer::GoOnEditing;
        QTest::newRow("save as new") << Answer::SaveAsNew;
    }

    void deletedMeanwhile() {
        QFETCH(Answer, answer);
        // The data tag alone decides whether a resolver is installed.
        const bool withResolver = QByteArray(QTest::currentDataTag()) != "no resolver";
        // A second record remains in the table after the delete, so counts below can tell the
        // deleted, kept and new rows apart.
        cat->plant(QStringLiteral("Kekik"));
        Writer a, b;
        ScriptedResolver resolver;
        resolver.answers << answer;
        if (withResolver)
            a.records.setConflictResolver(&resolver);
        // b deletes its current record, the same one a is on.
        b.records.deleteRecord();
        a.set(QStringLiteral("GenelAdi"), QStringLiteral("Yazdığım"));
        try {
            a.records.post();
            // Only SaveAsNew lets the post return normally.
            QCOMPARE(answer, Answer::SaveAsNew);
        } catch (const SaveConflict& c) {
            // A SaveConflict escapes only when no resolver is installed.
            QVERIFY(!withResolver);
            QCOMPARE(c.kind(), SaveConflict::Kind::Deleted);
            QVERIFY(c.message().contains(QStringLiteral("silindi")));
        } catch (const AbortError&) {
            QCOMPARE(answer, Answer::GoOnEditing);
        }
        if (withResolver && answer == Answer::SaveAsNew) {
            QCOMPARE(a.records.state(), DataSetState::Browse);
            QCOMPARE(a.records.recordCount(), 2); // the deleted record left the result, the new one joined
            // The new record becomes current and sits second in the result, after the remaining
            // record.
            QCOMPARE(a.records.recNo(), 2);
            const qint64 newId = a.records.value(QStringLiteral("Id")).toLongLong();
            // Saved as a fresh row, not by bringing back the deleted id.
            QVERIFY(newId != id);
            QCOMPARE(cat->value(QStringLiteral("Bitkiler"), newId, QStringLiteral("GenelAdi")).toString(),
                     QStringLiteral("Yazdığım"));
            // The untouched Latin name comes from a's copy of the deleted record, so saving as new
            // writes the whole record, not only the changed field.
            QCOMPARE(cat->value(QStringLiteral("Bitkiler"), newId, QStringLiteral("LatinceAdi")).toString(),
                     QStringLiteral("Mentha"));
        } else {
            // Without a resolver or when going on editing, the typing stays in Edit and nothing is
            // inserted: only the second plant remains.
            QCOMPARE(a.records.state(), DataSetState::Edit);
            QCOMPARE(a.records.asString(QStringLiteral("GenelAdi")), QStringLiteral("Yazdığım"));
            QCOMPARE(cat->count(QStringLiteral("Bitkiler")), 1);
        }
    }

    // Another tool may store a name as a number, or a picture as text: the check compares values as the
    // record set reads them, so such a record can still be saved.
    void valuesStoredWithAnotherTypeStillCompare() {
        // Raw SQL bypasses the record set to store a number in a name field and text in a picture
        // field.
        QSqlQuery q(cat->db());
        QVERIFY(q.exec(
            QStringLiteral("UPDATE Bitkiler SET GenelAdi = 42, Resim = 'metin' WHERE Id = %1").arg(id)));
        Writer a;
        // The record set reads the number back as the string "42".
        QCOMPARE(a.records.asString(QStringLiteral("GenelAdi")), QStringLiteral("42"));
        a.set(QStringLiteral("GenelAdi"), QStringLiteral("Kırk iki"));
        a.set(QStringLiteral("Resim"), QByteArray("PNG"));
        // Must not raise a conflict against the values as they are stored.
        a.records.post();
        QCOMPARE(stored(QStringLiteral("GenelAdi")), QStringLiteral("Kırk iki"));
    }

    // a sets GenelAdi to the value it already has, so it is no change; b then changes it, and a's
    // post writes only Notlar, leaving b's name and raising no conflict.
    void untouchedFieldsAreNotWritten() {
        Writer a, b;
        a.set(QStringLiteral("GenelAdi"), QStringLiteral("Nane")); // written, but unchanged
        b.save(QStringLiteral("GenelAdi"), QStringLiteral("Onların"));
        a.set(QStringLiteral("Notlar"), QStringLiteral("not"));
        a.records.post();
        QCOMPARE(stored(QStringLiteral("GenelAdi")), QStringLiteral("Onların"));
        QCOMPARE(stored(QStringLiteral("Notlar")), QStringLiteral("not"));
    }
};

// Creates the application and runs every private slot as a test, with init before and cleanup
// after each.
QTEST_MAIN(TestConflicts)
#include "test_conflicts.moc"
