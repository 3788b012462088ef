// The rule for user names: not blank, printable, and no other user's name as a Turkish reader compares
// names (case-insensitive, İ/i and I/ı paired); a user keeping the name already stored is never refused.
// Enforced on the user record set, a refusal leaves the record in its state with what was typed.
#include "Connection.h"
#include "DatabaseError.h"
#include "RecordSet.h"
#include "TestCatalogue.h"
#include "UserNames.h"

#include <QtTest>

namespace {
// Column name shared by setValue, asString and the catalogue lookup below.
const QString User = QStringLiteral("User");

// Users in Id order: 1 İsmail, 2 ayşe, 3 ışık, 4 Ali, 5 ali (the last two carried over from an old
// catalogue, where nothing kept names apart).
void fill(TestCatalogue& c) {
    // The Ids follow this order; the id column in rule_data relies on it, for example 1 for İsmail
    // and 4 for Ali.
    for (const char* name : {"İsmail", "ayşe", "ışık", "Ali", "ali"})
        c.user(QString::fromUtf8(name), QString());
}
} // namespace

class TestUserNames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rule_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("id");       // 0: a new user
        QTest::addColumn<QString>("refused"); // a word of the refusal; empty when accepted
        // The stored name the refusal reports, with its stored case; compared only for rows that
        // are refused.
        QTest::addColumn<QString>("clash");

        QTest::newRow("a new name") << "Zeynep" << qint64(0) << ""
                                    << "";
        QTest::newRow("blank") << "" << qint64(0) << "boş olamaz"
                               << "";
        QTest::newRow("spaces only") << "   " << qint64(0) << "boş olamaz"
                                     << "";
        QTest::newRow("a tab inside") << "ay\tşe" << qint64(0) << "basılamayan"
                                      << "";
        // One character over the limit of 50 that the refusal names.
        QTest::newRow("51 characters") << QString(51, QLatin1Char('n')) << qint64(0) << "en çok 50"
                                       << "";
        QTest::newRow("same letters, other case") << "AYŞE" << qint64(0) << "zaten var"
                                                  << "ayşe";
        // Under Turkish folding, lower-case İ is i, so "ismail" equals the stored İsmail.
        QTest::newRow("dotted capital İ is i") << "ismail" << qint64(0) << "zaten var"
                                               << "İsmail";
        QTest::newRow("dotless I is ı") << "IŞIK" << qint64(0) << "zaten var"
                                        << "ışık";
        QTest::newRow("I is not i in Turkish") << "ISMAIL" << qint64(0) << ""
                                               << "";
        // Spaces around the name are dropped before comparing, so " ayşe " meets the stored ayşe.
        QTest::newRow("surrounding spaces") << " ayşe " << qint64(0) << "zaten var"
                                            << "ayşe";
        // Id 1 is İsmail; İSMAİL folds to its own stored name, and a user's own record is left out
        // of the comparison.
        QTest::newRow("a user renamed in his own case") << "İSMAİL" << qint64(1) << ""
                                                        << "";
        QTest::newRow("a user renamed to another's name") << "Ayşe" << qint64(1) << "zaten var"
                                                          << "ayşe";
        QTest::newRow("a user renamed blank") << "" << qint64(2) << "boş olamaz"
                                              << "";
        // Id 4 keeps "Ali" unchanged and is accepted, although id 5 "ali" folds to the same name.
        QTest::newRow("an old twin keeping its name") << "Ali" << qint64(4) << ""
                                                      << "";
        // Id 4 changing its name to ALİ clashes with id 5, so the reported name is "ali"; id 4
        // itself is still left out.
        QTest::newRow("an old twin renamed, still like the other") << "ALİ" << qint64(4) << "zaten var"
                                                                   << "ali";
        QTest::newRow("an old twin renamed apart") << "Alihan" << qint64(4) << ""
                                                   << "";
        // A new user is compared with both twins; the expected clash is the stored "Ali", id 4.
        QTest::newRow("a new user named like the twins") << "ALİ" << qint64(0) << "zaten var"
                                                         << "Ali";
    }

    void rule() {
        QFETCH(QString, name);
        QFETCH(qint64, id);
        QFETCH(QString, refused);
        QFETCH(QString, clash);
        TestCatalogue c(false);
        fill(c);
        Connection conn(QStringLiteral("ADOConnection1"), c.path());
        conn.open();
        QString clashesWith;
        // An empty return means the name is accepted; otherwise it holds the reason, and
        // clashesWith is set to the other user's stored name.
        const QString why = UserNames::problem(conn, name, id, &clashesWith);
        if (refused.isEmpty()) {
            QVERIFY2(why.isEmpty(), qPrintable(why));
        } else {
            QVERIFY2(why.contains(refused), qPrintable(why));
            QCOMPARE(clashesWith, clash);
        }
    }

    void aRefusedSaveKeepsWhatWasTyped_data() {
        QTest::addColumn<bool>("inserting");
        QTest::newRow("new user") << true;
        QTest::newRow("renamed user") << false;
    }

    void aRefusedSaveKeepsWhatWasTyped() {
        QFETCH(bool, inserting);
        TestCatalogue c(false);
        fill(c);
        Connection conn(QStringLiteral("ADOConnection1"), c.path());
        conn.open();
        RecordSet users(conn);
        users.setSql(QStringLiteral("SELECT * FROM Kullanici ORDER BY Id"));
        users.open();
        // enforce() attaches the rule to this record set, so post() below throws DatabaseError for
        // a refused name instead of saving.
        UserNames::enforce(users);
        int posted = 0;
        // Counts completed saves; it must stay at zero while the name is refused.
        users.afterPost.connect([&] { ++posted; });
        // Both paths are tested: a new record, and an edit of the current record, which the check
        // below on Id 1 shows is left unchanged in the table.
        inserting ? users.append() : users.edit();
        users.setValue(User, QStringLiteral("AYŞE"));
        // A second typed field shows that everything typed survives the refusal, not only the
        // name.
        users.setValue(QStringLiteral("Message"), QStringLiteral("yazılan"));
        try {
            users.post();
            QFAIL("a second AYŞE was saved");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("zaten var")), qPrintable(e.message()));
        }
        // After the refusal the record stays in Insert or Edit mode instead of being cancelled.
        QCOMPARE(users.state(), inserting ? DataSetState::Insert : DataSetState::Edit);
        QCOMPARE(users.asString(User), QStringLiteral("AYŞE"));
        QCOMPARE(users.asString(QStringLiteral("Message")), QStringLiteral("yazılan"));
        QCOMPARE(posted, 0);
        // Still the five rows from fill(): nothing was written.
        QCOMPARE(c.count(QStringLiteral("Kullanici")), 5);
        QCOMPARE(c.value(QStringLiteral("Kullanici"), 1, User).toString(), QStringLiteral("İsmail"));
        // Corrected, the same record saves.
        users.setValue(User, QStringLiteral("Zeynep"));
        users.post();
        QCOMPARE(users.state(), DataSetState::Browse);
        QCOMPARE(posted, 1);
        // An insert adds a sixth row; an edit keeps five.
        QCOMPARE(c.count(QStringLiteral("Kullanici")), inserting ? 6 : 5);
    }
};

QTEST_GUILESS_MAIN(TestUserNames)
#include "test_usernames.moc"
