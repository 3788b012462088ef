// The login window: who gets in (passwords kept as hashes), the user list's type-ahead and drop-down, the
// banner, and the main menu's modal run after a good login.
#include "FormsFixture.h"
#include "PasswordHash.h"
#include "ProgramRun.h"
#include "TypeText.h"

#include "DBLookupComboBox.h"
#include "Menuler.h"
#include "Unit3.h"

#include <QListView>
#include <QSqlQuery>
#include <QtTest>
#include <sodium.h>

namespace {
// Checks who the login window lets in, how its user list chooses a user, and how the window looks
// and behaves. Each login row seeds users through FormsFixture, may pick a user with TypeAhead,
// types into Edit2 and calls pressOk, then compares whether the menu ran with the dialogs
// recorded. TypeAhead replaces the list's clock with a counter, so pauses between keys are set
// exactly and never waited for. The password is checked against the record the login query's
// cursor is on, which the list, its drop-down and direct cursor moves can each change. The
// PasswordHash tests call the hashing directly and through a login, covering renewal of a cheap
// hash and refusal of an absurd one.
const QString Refused = QStringLiteral("Kullanıcı Adı veya Şifresi Hatalı!");
// A 40-character name, longer than the 32-character type-ahead prefix, so 33 a keys still choose
// it while the prefix stops at 32.
const QString LongName = QString(40, QLatin1Char('a'));

// Types into the user list as a person would, with the type-ahead clock moved on by gapMs first.
struct TypeAhead {
    // The clock starts well above zero and moves only when key is called.
    qint64 now = 100000;
    explicit TypeAhead(DBLookupComboBox* combo) : combo_(combo) {
        // The list reads the time through this lambda, which returns now of this object, so later
        // keys see the advanced value.
        combo_->clock = [this] { return now; };
    }
    // Advances the clock before typing; the typeAhead rows show that a gap over 2000 ms starts a
    // new search, which is why callers pass 5000 for a first key.
    void key(const QString& text, qint64 gapMs = 100) {
        now += gapMs;
        typeText(combo_, text);
    }

private:
    DBLookupComboBox* combo_;
};

// The user at the login query's current record, which can differ from the text the list shows.
QString currentUser() {
    return Giris1->ADOQuery1.asString(QStringLiteral("User"));
}
} // namespace

class TestLogin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_ENGINE(); }
    // ---- who gets in ---------------------------------------------------------------------------------

    void login_data() {
        QTest::addColumn<bool>("withUsers");
        QTest::addColumn<bool>("closeUsers");
        QTest::addColumn<QString>("pick"); // typed into the user list first; empty: nothing chosen
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("getsIn");

        // m picks the user whose name begins with m and whose password is Parola2; neighbouring
        // rows vary only the typed text.
        QTest::newRow("right password") << true << false << "m"
                                        << "Parola2" << true;
        QTest::newRow("another user's password") << true << false << "m"
                                                 << "Gizli1" << false;
        QTest::newRow("case differs") << true << false << "m"
                                      << "parola2" << false;
        QTest::newRow("one character short") << true << false << "m"
                                             << "Parola" << false;
        // With nothing picked the cursor is on the first user by Id, so only that user's password
        // gets in.
        QTest::newRow("nothing picked: first user by Id") << true << false << ""
                                                          << "Gizli1" << true;
        QTest::newRow("nothing picked: not the second user") << true << false << ""
                                                             << "Parola2" << false;
        // A user without a stored password gets in only with an empty field.
        QTest::newRow("no stored password, nothing typed") << true << false << "n"
                                                           << "" << true;
        QTest::newRow("no stored password, something typed") << true << false << "n"
                                                             << "x" << false;
        // Edit2 takes at most 20 characters, so the 21-character password arrives cut to 20 and
        // fails.
        QTest::newRow("stored password of 21 characters") << true << false << "u"
                                                          << "abcdefghijklmnopqrstu" << false;
        // With no users, or with the user query closed, nothing can match, not even an empty
        // password.
        QTest::newRow("no users at all") << false << false << ""
                                         << "" << false;
        QTest::newRow("user record set closed") << true << true << ""
                                                << "" << false;
    }

    void login() {
        QFETCH(bool, withUsers);
        QFETCH(bool, closeUsers);
        QFETCH(QString, pick);
        QFETCH(QString, typed);
        QFETCH(bool, getsIn);

        FormsFixture f([&](EngineCatalogue& c) {
            // Returning early leaves the user table empty.
            if (!withUsers)
                return;
            c.user(QStringLiteral("ayşe"), QStringLiteral("Gizli1"));
            c.user(QStringLiteral("mehmet"), QStringLiteral("Parola2"));
            c.user(QStringLiteral("nermin"), QString());
            c.user(QStringLiteral("uzun"), QStringLiteral("abcdefghijklmnopqrstu"));
        });
        if (closeUsers)
            Giris1->ADOQuery1.close();
        TypeAhead ahead(Giris1->DBLookupComboBox1);
        if (!pick.isEmpty())
            ahead.key(pick, 5000);
        typeText(Giris1->Edit2, typed);
        const QString inField = Giris1->Edit2->text();
        // For every row the field must hold no more than PasswordHash::MaxPasswordLength
        // characters.
        QVERIFY(inField.size() <= PasswordHash::MaxPasswordLength);

        // pressOk reports the run: whether the menu ran, how the windows were shown and whether
        // the program ended.
        const LoginRun run = pressOk();
        QCOMPARE(run.menuRan, getsIn);
        if (getsIn) {
            QVERIFY(run.loginHiddenMeanwhile);
            QVERIFY(run.menuMaximized);
            QVERIFY(f.dialogs.shown.isEmpty());
            // Closing the menu ends the program; the login window shows again on the way out.
            QVERIFY(run.programEnded);
            QVERIFY(run.loginShownAfter);
        } else {
            // A refusal shows exactly one dialog with the refusal text and no icon, and the login
            // window stays visible.
            QCOMPARE(f.dialogs.texts(), QStringList{Refused});
            QCOMPARE(f.dialogs.shown.first().caption, QStringLiteral("Kelvora"));
            QCOMPARE(f.dialogs.shown.first().icon, Dialogs::Icon::None);
            QVERIFY(!run.programEnded);
            QVERIFY(Giris1->isVisible());
            QCOMPARE(Giris1->Edit2->text(), inField); // the typed password stays for another try
        }
    }

    void enterPressesOkAndEscapeEndsTheProgram() {
        FormsFixture f([](EngineCatalogue& c) { c.user(QStringLiteral("ayşe"), QStringLiteral("Gizli1")); });
        typeText(Giris1->Edit2, QStringLiteral("yanlış"));
        // The runs differ in result: 1 after Return presses OK with a wrong password and is
        // refused, 0 after Escape.
        int rc = runInLoop([&] {
            Giris1->show();
            QTest::keyClick(Giris1->Edit2, Qt::Key_Return);
        });
        QCOMPARE(rc, 1);
        QCOMPARE(f.dialogs.texts(), QStringList{Refused});
        rc = runInLoop([&] {
            Giris1->show();
            QTest::keyClick(Giris1->Edit2, Qt::Key_Escape);
        });
        QCOMPARE(rc, 0);
    }

    void passwordHashing_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        // Matching is exact on the typed characters: dotted and dotless i, case, a trailing space
        // and a prefix all fail, and an empty password matches only an empty entry.
        QTest::newRow("same") << "Gizli1"
                              << "Gizli1" << true;
        QTest::newRow("Turkish letters") << "Şifre-ığüşöç"
                                         << "Şifre-ığüşöç" << true;
        QTest::newRow("dotted and dotless i differ") << "ılık"
                                                     << "ilik" << false;
        QTest::newRow("case") << "Gizli1"
                              << "GİZLİ1" << false;
        QTest::newRow("trailing space") << "Gizli1"
                                        << "Gizli1 " << false;
        QTest::newRow("prefix") << "Gizli1"
                                << "Gizli" << false;
        QTest::newRow("empty typed") << "Gizli1"
                                     << "" << false;
        QTest::newRow("no password, empty typed") << ""
                                                  << "" << true;
        QTest::newRow("no password, something typed") << ""
                                                      << " " << false;
    }

    void passwordHashing() {
        QFETCH(QString, password);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        // The hash is made here and then verified against the typed text.
        const QString stored = PasswordHash::hash(password);
        QCOMPARE(PasswordHash::verify(stored, typed), matches);
        // For an empty password only verification is checked; the format checks below apply to
        // non-empty ones.
        if (password.isEmpty())
            return;
        QVERIFY(PasswordHash::isHash(stored));
        QVERIFY(stored.startsWith(QLatin1String("$argon2id$")));
        QVERIFY(!stored.contains(password));
        // The stored string must fit the Pass column size the schema declares.
        QVERIFY(stored.size() <= Schema::users().field(QStringLiteral("Pass"))->size);
        QVERIFY(PasswordHash::hash(password) != stored); // salted: the same password never stores alike
    }

    void aClearTextStoredPasswordLetsNobodyIn() {
        FormsFixture f([](EngineCatalogue& c) {
            // The Pass column holds the password as it was typed, not as a hash; typing that same
            // text must still be refused.
            c.insert(QStringLiteral("Kullanici"), {{QStringLiteral("User"), QStringLiteral("eski")},
                                                   {QStringLiteral("Pass"), QStringLiteral("1234")}});
        });
        typeText(Giris1->Edit2, QStringLiteral("1234"));
        QVERIFY(!pressOk().menuRan);
        QCOMPARE(f.dialogs.texts(), QStringList{Refused});
    }

    // A hash made at a lower cost than today's is renewed once its password has been typed right.
    void aWeakHashIsRenewedAtLogin() {
        // A buffer of the size libsodium requires for a hash string; sodium_init must succeed
        // before any other libsodium call.
        char weak[crypto_pwhash_STRBYTES];
        QVERIFY(sodium_init() >= 0);
        // Six is the length of the password; the hash costs one pass and 8 MiB of memory, little
        // enough that needsRenewal reports it.
        QVERIFY(crypto_pwhash_str(weak, "Gizli1", 6, 1, 8 * 1024 * 1024) == 0);
        FormsFixture f([&](EngineCatalogue& c) {
            c.insert(QStringLiteral("Kullanici"), {{QStringLiteral("User"), QStringLiteral("ayşe")},
                                                   {QStringLiteral("Pass"), QString::fromLatin1(weak)}});
        });
        QVERIFY(PasswordHash::needsRenewal(QString::fromLatin1(weak)));
        typeText(Giris1->Edit2, QStringLiteral("Gizli1"));
        // After a right password the stored hash is replaced by one that needs no renewal and
        // still verifies, and no dialog is shown.
        QVERIFY(pressOk().menuRan);
        const QString stored =
            f.catalogue.value(QStringLiteral("Kullanici"), 1, QStringLiteral("Pass")).toString();
        QVERIFY(stored != QString::fromLatin1(weak));
        QVERIFY(!PasswordHash::needsRenewal(stored));
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("Gizli1")));
        QVERIFY(f.dialogs.shown.isEmpty());
    }

    void anAbsurdHashIsRefusedNotComputed() {
        FormsFixture f([](EngineCatalogue& c) {
            // The stored hash asks for 4194304 KiB of memory and 100 passes; login must refuse it
            // with a single dialog whose text contains olağan dışı, which VERIFY2 prints on
            // failure.
            c.insert(QStringLiteral("Kullanici"),
                     {{QStringLiteral("User"), QStringLiteral("ayşe")},
                      {QStringLiteral("Pass"),
                       QStringLiteral("$argon2id$v=19$m=4194304,t=100,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
                                      "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g")}});
        });
        typeText(Giris1->Edit2, QStringLiteral("x"));
        QVERIFY(!pressOk().menuRan);
        QCOMPARE(f.dialogs.shown.size(), 1);
        QVERIFY2(f.dialogs.shown.first().text.contains(QStringLiteral("olağan dışı")),
                 qPrintable(f.dialogs.shown.first().text));
    }

    // ---- the user list -------------------------------------------------------------------------------

    void typeAhead_data() {
        QTest::addColumn<QStringList>("keys");
        // The clock advance before each key; typeAhead adds 5000 ms to the first so every row
        // starts a fresh search.
        QTest::addColumn<QList<int>>("gaps"); // milliseconds before each key
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("prefix");

        QTest::newRow("one letter") << QStringList{"a"} << QList<int>{0} << "Ali"
                                    << "a";
        QTest::newRow("a longer prefix") << QStringList{"a", "y", "t"} << QList<int>{0, 100, 100} << "Ayten"
                                         << "ayt";
        QTest::newRow("without regard to case")
            << QStringList{"A", "Y", "Ş"} << QList<int>{0, 10, 10} << "ayşe"
            << "AYŞ";
        QTest::newRow("capital I is dotless") << QStringList{"I", "Ş"} << QList<int>{0, 10} << "Işık"
                                              << "IŞ";
        QTest::newRow("small ı") << QStringList{"ı"} << QList<int>{0} << "ırmak"
                                 << "ı";
        QTest::newRow("small i is dotted") << QStringList{"i"} << QList<int>{0} << "İsmail"
                                           << "i";
        // 2000 ms is the longest pause that keeps the prefix; at 2001 the search restarts with z
        // alone.
        QTest::newRow("a pause of 2000 ms keeps the prefix")
            << QStringList{"a", "y"} << QList<int>{0, 2000} << "ayşe"
            << "ay";
        QTest::newRow("a longer pause starts anew")
            << QStringList{"a", "z"} << QList<int>{0, 2001} << "Zeynep"
            << "z";
        // x after a would match no name, so it is dropped and y continues from a.
        QTest::newRow("a key that matches nothing is dropped")
            << QStringList{"a", "x", "y"} << QList<int>{0, 10, 10} << "ayşe"
            << "ay";
        // Without a match nothing is shown and the prefix stays empty.
        QTest::newRow("no name begins so") << QStringList{"q"} << QList<int>{0} << ""
                                           << "";
        QStringList many;
        QList<int> quick;
        // 33 a keys, 10 ms apart; the prefix stops at 32 characters and the only name that long is
        // LongName.
        for (int i = 0; i < 33; ++i) {
            many << "a";
            quick << 10;
        }
        QTest::newRow("at most 32 characters") << many << quick << LongName << QString(32, QLatin1Char('a'));
    }

    void typeAhead() {
        QFETCH(QStringList, keys);
        QFETCH(QList<int>, gaps);
        QFETCH(QString, shown);
        QFETCH(QString, prefix);
        FormsFixture f([](EngineCatalogue& c) {
            for (const char* name : {"Ali", "ayşe", "Ayten", "ırmak", "Işık", "İsmail", "Zeynep"})
                c.user(QString::fromUtf8(name), QString());
            c.user(LongName, QString());
        });
        DBLookupComboBox* list = Giris1->DBLookupComboBox1;
        TypeAhead ahead(list);
        for (int i = 0; i < keys.size(); ++i)
            ahead.key(keys[i], gaps[i] + 5000 * (i == 0));
        QCOMPARE(list->text(), shown);
        // Only the prefix length is compared, so its case need not match what was typed.
        QCOMPARE(list->searchText().size(), prefix.size());
        // When nothing matches, the cursor stays on the first user.
        QCOMPARE(currentUser(), shown.isEmpty() ? QStringLiteral("Ali") : shown);
        QVERIFY(f.dialogs.shown.isEmpty());
    }

    void upAndDownChooseTheNeighbour() {
        FormsFixture f([](EngineCatalogue& c) {
            for (const char* name : {"Ali", "Banu", "Cem"})
                c.user(QString::fromUtf8(name), QString());
        });
        DBLookupComboBox* list = Giris1->DBLookupComboBox1;
        QCOMPARE(list->text(), QString()); // nothing chosen at first
        // Down from no choice picks the first user, Down at the last user stays there, and Up goes
        // back one; every step moves the cursor too.
        const QList<std::pair<Qt::Key, QString>> steps{{Qt::Key_Down, "Ali"},
                                                       {Qt::Key_Down, "Banu"},
                                                       {Qt::Key_Down, "Cem"},
                                                       {Qt::Key_Down, "Cem"},
                                                       {Qt::Key_Up, "Banu"}};
        for (const auto& [key, name] : steps) {
            QTest::keyClick(list, key);
            QCOMPARE(list->text(), name);
            QCOMPARE(currentUser(), name);
        }
    }

    void theListKeepsItsChoiceWhenTheCursorMovesElsewhere() {
        FormsFixture f([](EngineCatalogue& c) {
            c.user(QStringLiteral("Ali"), QStringLiteral("ali1"));
            c.user(QStringLiteral("Banu"), QStringLiteral("banu1"));
        });
        TypeAhead(Giris1->DBLookupComboBox1).key(QStringLiteral("a"));
        // The cursor moves to the last user without going through the list.
        Giris1->ADOQuery1.last();
        // The list still shows its earlier choice, while the password below is checked against the
        // last user.
        QCOMPARE(Giris1->DBLookupComboBox1->text(), QStringLiteral("Ali"));
        // The password is checked against the record the cursor is on.
        typeText(Giris1->Edit2, QStringLiteral("banu1"));
        QVERIFY(pressOk().menuRan);
    }

    void droppingDownMovesTheCursorToTheChoice() {
        FormsFixture f([](EngineCatalogue& c) {
            for (const char* name : {"Ali", "Banu", "Cem"})
                c.user(QString::fromUtf8(name), QString());
        });
        DBLookupComboBox* list = Giris1->DBLookupComboBox1;
        Giris1->ADOQuery1.last();
        // Dropping down with no choice moves the cursor to the first user and highlights row 0,
        // though the cursor was on the last.
        list->dropDown(); // nothing chosen yet: the first user
        QCOMPARE(currentUser(), QStringLiteral("Ali"));
        QCOMPARE(list->listView()->currentIndex().row(), 0);
        QTest::keyClick(list->listView(), Qt::Key_Down);
        // Return takes the highlighted user and closes the list.
        QTest::keyClick(list->listView(), Qt::Key_Return);
        QVERIFY(!list->isDroppedDown());
        QCOMPARE(list->text(), QStringLiteral("Banu"));
        Giris1->ADOQuery1.first();
        // With the cursor back on the first record, dropping down again moves it to the chosen
        // user in row 1.
        list->dropDown();
        QCOMPARE(currentUser(), QStringLiteral("Banu"));
        QCOMPARE(list->listView()->currentIndex().row(), 1);
        list->closeUp(false);
    }

    void escapeAfterMovingTheHighlightComparesWithTheHighlightedUser() {
        FormsFixture f([](EngineCatalogue& c) {
            c.user(QStringLiteral("Ali"), QStringLiteral("ali1"));
            c.user(QStringLiteral("Banu"), QStringLiteral("banu1"));
        });
        DBLookupComboBox* list = Giris1->DBLookupComboBox1;
        TypeAhead(list).key(QStringLiteral("a"));
        // Alt+Down opens the list; moving the highlight then moves the cursor on its own.
        QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
        QVERIFY(list->isDroppedDown());
        QTest::keyClick(list->listView(), Qt::Key_Down);
        QCOMPARE(currentUser(), QStringLiteral("Banu"));
        // Escape restores the shown text but not the cursor, so the first user's password is
        // refused and the highlighted user's accepted.
        QTest::keyClick(list->listView(), Qt::Key_Escape);
        QVERIFY(!list->isDroppedDown());
        QCOMPARE(list->text(), QStringLiteral("Ali"));
        typeText(Giris1->Edit2, QStringLiteral("ali1"));
        QVERIFY(!pressOk().menuRan);
        // A refused password stays in the field, so it is cleared before the second try.
        Giris1->Edit2->clear();
        typeText(Giris1->Edit2, QStringLiteral("banu1"));
        QVERIFY(pressOk().menuRan);
    }

    // ---- the window ----------------------------------------------------------------------------------

    void bannerReturnsToItsStartAfterAsManyTicksAsCharacters() {
        FormsFixture f;
        const QString start = Giris1->Label3->text();
        // The banner is 241 characters and starts with 65 spaces.
        QCOMPARE(start.size(), 241);
        QVERIFY(start.startsWith(QString(65, QLatin1Char(' ')) +
                                 QStringLiteral("Şifrenizi girerken [Caps Lock]")));
        // The timer runs every 150 ms, but the test calls the handler directly rather than
        // waiting.
        QCOMPARE(Giris1->Timer1.interval(), 150);
        QVERIFY(Giris1->Timer1.isActive());
        Giris1->Timer1Timer();
        // One tick moves the first character to the end.
        QCOMPARE(Giris1->Label3->text(), start.mid(1) + start.at(0));
        // After 240 ticks in all the text is still rotated; the 241st, one per character, brings
        // it back.
        for (int tick = 1; tick < 240; ++tick)
            Giris1->Timer1Timer();
        QVERIFY(Giris1->Label3->text() != start);
        Giris1->Timer1Timer();
        QCOMPARE(Giris1->Label3->text(), start);
    }

    void layoutAndFocusOrder() {
        FormsFixture f([](EngineCatalogue& c) { c.user(QStringLiteral("ayşe"), QStringLiteral("x")); });
        QCOMPARE(Giris1->windowTitle(), QStringLiteral("Giriş"));
        QCOMPARE(Giris1->size(), QSize(315, 157));
        QCOMPARE(Giris1->DBLookupComboBox1->geometry(), QRect(72, 28, 121, 19));
        QCOMPARE(Giris1->Edit2->geometry(), QRect(72, 60, 121, 18));
        // At most 20 characters, which the 21-character login row depends on.
        QCOMPARE(Giris1->Edit2->maxLength(), 20);
        QCOMPARE(Giris1->Edit2->echoMode(), QLineEdit::Password);
        QCOMPARE(Giris1->BitBtn2->text(), QStringLiteral("Vazgeç"));
        QCOMPARE(Giris1->Label3->toolTip(), QStringLiteral("Kayan Yardım  <---->  Scroll Help!  "));
        // BitBtn1 is the default button, so Return in the password field presses it.
        QVERIFY(Giris1->BitBtn1->isDefault());
        Giris1->show();
        QVERIFY(QTest::qWaitForWindowActive(Giris1));
        // The password field has the focus when the window first shows.
        QCOMPARE(QApplication::focusWidget(), Giris1->Edit2);
        const QList<QWidget*> order{Giris1->BitBtn1, Giris1->BitBtn2, Giris1->DBLookupComboBox1,
                                    Giris1->Edit2};
        // Tab runs from the password field through BitBtn1, BitBtn2 and the list back to the
        // password field.
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Labels end before their fields, whatever font stands in for Tahoma.
        QVERIFY(Giris1->Label2->geometry().right() < Giris1->DBLookupComboBox1->x());
        QVERIFY(Giris1->Label1->geometry().right() < Giris1->Edit2->x());
        Giris1->hide();
    }
};

// QTEST_MAIN supplies main, and the moc include supplies the meta-object code for the Q_OBJECT
// class in this file.
QTEST_MAIN(TestLogin)
#include "test_login.moc"
