// The user list: users are added and changed through the grid on the login window's record set; the
// "Parola" column never shows a stored password and stores what is typed as its hash.
#include "FormsFixture.h"
#include "PasswordHash.h"
#include "ProgramRun.h"
#include "TypeText.h"

#include "DBGrid.h"
#include "DBLookupComboBox.h"
#include "DBNavigator.h"
#include "Unit3.h"
#include "Unit4.h"

#include <QAction>
#include <QLineEdit>
#include <QProcess>
#include <QToolButton>
#include <QtTest>

namespace {
// Grid column indices: the user name is column 0 and the password is column 1.
constexpr int UserColumn = 0;
constexpr int PassColumn = 1;

// The user list shown and active, with keys going where the focus is, as a user's do.
struct UserList {
    // The fixture fills the catalogue through the given lambda and creates the forms, so AyarForm4
    // and Giris1 exist by the time the constructor body runs.
    FormsFixture f;
    DBGrid* grid = nullptr;

    explicit UserList(const std::function<void(EngineCatalogue&)>& fill) : f(fill) {
        grid = AyarForm4->DBGrid1;
        AyarForm4->show();
        AyarForm4->activateWindow();
        // Keys only reach the grid once its window is active. A failed wait only warns, so a later
        // comparison is what reports the failure.
        if (!QTest::qWaitForWindowActive(AyarForm4))
            qWarning("user list not active");
        grid->setFocus();
    }
    ~UserList() { AyarForm4->hide(); }

    // The key goes to whatever has focus, which is the cell editor once one is open, and falls
    // back to the grid. Processing events afterwards lets posts and messages triggered by the key
    // finish before the test checks them.
    void key(Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QWidget* w = QApplication::focusWidget();
        QTest::keyClick(w ? w : grid, k, m);
        QCoreApplication::processEvents();
    }
    void type(const QString& text) {
        // Focus is read again before each character, because the first character can open a cell
        // editor and move the focus partway through the string.
        for (QChar c : text) {
            QWidget* w = QApplication::focusWidget();
            typeText(w ? w : grid, QString(c));
        }
    }
    // Clicks the centre of the cell's rectangle in the viewport, where a user would click.
    void click(int row, int column) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, column)).center());
    }
    QString shown(int row, int column) const { return grid->model()->index(row, column).data().toString(); }
    QVariant stored(const QString& user) {
        EngineCatalogue& c = f.catalogue;
        // No password reads as an empty one, as before; no such row as a marker.
        const QVariant pass =
            c.scalar(QStringLiteral("SELECT coalesce(Pass, '') FROM Kullanici WHERE %1 = ?1")
                         .arg(c.backend().quote(QStringLiteral("User"))),
                     {user});
        // coalesce turns a null password into an empty string, so an invalid QVariant means no row
        // matched at all.
        return pass.isValid() ? pass : QVariant(QStringLiteral("<no such user>"));
    }
};
} // namespace

class TestUserList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_ENGINE(); }
    void layout() {
        UserList u([](EngineCatalogue& c) { c.user(QStringLiteral("admin"), QStringLiteral("x")); });
        QCOMPARE(AyarForm4->windowTitle(), QStringLiteral("Ayarlar"));
        QCOMPARE(AyarForm4->size(), QSize(226, 238));
        QCOMPARE(AyarForm4->DBNavigator1->geometry(), QRect(11, 2, 207, 22));
        QCOMPARE(AyarForm4->ControlBar1->height(), 33);
        QCOMPARE(u.grid->model()->headerData(UserColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Kullanıcı"));
        QCOMPARE(u.grid->model()->headerData(PassColumn, Qt::Horizontal).toString(),
                 QStringLiteral("Parola"));
        QCOMPARE(u.grid->columnWidth(UserColumn), 143);
        QCOMPARE(u.grid->columnWidth(PassColumn), 55);
        // The navigator's Refresh button passes if it was never created or is not visible.
        QVERIFY(!AyarForm4->DBNavigator1->button(DBNavigator::Refresh) ||
                !AyarForm4->DBNavigator1->button(DBNavigator::Refresh)->isVisible());
        // One record set, two data sources: the list shows the login window's users.
        QCOMPARE(AyarForm4->DataSource1.dataSet(), &Giris1->ADOQuery1);
        QVERIFY(&AyarForm4->DataSource1 != &Giris1->DataSource1);
    }

    void storedPasswordsAreNeverShown() {
        UserList u([](EngineCatalogue& c) {
            c.user(QStringLiteral("ayşe"), QStringLiteral("Gizli1"));
            c.user(QStringLiteral("nermin"), QString());
        });
        // Rows follow insertion order. ayşe has a password, so her cell shows the mask. nermin has
        // none, so her cell shows empty rather than the mask.
        QCOMPARE(u.shown(0, PassColumn), TAyarForm4::PasswordMask);
        QCOMPARE(u.shown(1, PassColumn), QString());
        u.click(0, PassColumn);
        // F2 opens the editor empty, with no mask and no hash in it, and in password echo mode.
        u.key(Qt::Key_F2);
        QVERIFY(u.grid->cellEditor());
        QCOMPARE(u.grid->cellEditor()->text(), QString());
        QCOMPARE(u.grid->cellEditor()->echoMode(), QLineEdit::Password);
        // Opened and left without typing, the password stays as it was.
        u.key(Qt::Key_Return);
        u.key(Qt::Key_Down);
        QVERIFY(PasswordHash::verify(u.stored(QStringLiteral("ayşe")).toString(), QStringLiteral("Gizli1")));
    }

    void aUserAddedHereCanLogInAtOnce() {
        UserList u([](EngineCatalogue& c) { c.user(QStringLiteral("admin"), QStringLiteral("Yönetici1")); });
        u.click(0, UserColumn);
        // Insert adds row 1. After the name, Tab moves to the password cell, which opens in
        // password echo.
        u.key(Qt::Key_Insert);
        u.type(QStringLiteral("zeynep"));
        u.key(Qt::Key_Tab);
        u.type(QStringLiteral("Çiçek.2026"));
        QCOMPARE(u.grid->cellEditor()->echoMode(), QLineEdit::Password);
        AyarForm4->DBNavigator1->press(DBNavigator::Post);
        QCOMPARE(Giris1->ADOQuery1.state(), DataSetState::Browse);

        const QString stored = u.stored(QStringLiteral("zeynep")).toString();
        QVERIFY2(PasswordHash::isHash(stored), qPrintable(stored));
        QVERIFY(!stored.contains(QStringLiteral("Çiçek")));
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("Çiçek.2026")));
        QCOMPARE(u.shown(1, PassColumn), TAyarForm4::PasswordMask);
        // The login window's lookup combo shares the record set, so it lists the new user as soon
        // as the post is done.
        QCOMPARE(Giris1->DBLookupComboBox1->items(),
                 (QStringList{QStringLiteral("admin"), QStringLiteral("zeynep")}));
        QVERIFY(u.f.dialogs.shown.isEmpty());

        AyarForm4->hide();
        // The combo's clock is pinned to a constant value before the letter is typed.
        Giris1->DBLookupComboBox1->clock = [] { return qint64(1000000); };
        typeText(Giris1->DBLookupComboBox1, QStringLiteral("z"));
        QCOMPARE(Giris1->DBLookupComboBox1->text(), QStringLiteral("zeynep"));
        typeText(Giris1->Edit2, QStringLiteral("Çiçek.2026"));
        // Logging in with the new user's password gets through to the menu in the same run, with
        // no restart.
        QVERIFY(pressOk().menuRan);
    }

    // A new row starts in "Kullanıcı"; a user without a name, or with another's (İ/i, I/ı paired, case
    // ignored), is refused with the record kept as typed; Tab from the last cell saves and adds no row.
    void usersHaveNamesOfTheirOwn_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refused"); // a word of the message; empty when saved
        QTest::newRow("no name") << ""
                                 << "boş olamaz";
        QTest::newRow("spaces only") << "  "
                                     << "boş olamaz";
        // İ is paired with i, so ADMİN collides with admin. Dotless ı is paired only with I, so
        // admın is a name of its own and is saved.
        QTest::newRow("another user's name in capitals") << "ADMİN"
                                                         << "zaten var";
        QTest::newRow("dotless ı is another letter") << "admın"
                                                     << "";
        QTest::newRow("a name of its own") << "Zeynep"
                                           << "";
    }

    void usersHaveNamesOfTheirOwn() {
        QFETCH(QString, name);
        QFETCH(QString, refused);
        UserList u([](EngineCatalogue& c) { c.user(QStringLiteral("admin"), QStringLiteral("Yönetici1")); });
        // Insert is pressed while the focus is in the password column. The new row still starts in
        // the user column, which is row 1, column 0.
        u.click(0, PassColumn);
        AyarForm4->DBNavigator1->press(DBNavigator::Insert);
        QCOMPARE(u.grid->currentIndex(), u.grid->model()->index(1, UserColumn));
        u.type(name);
        u.key(Qt::Key_Tab);
        QCOMPARE(u.grid->currentIndex().column(), PassColumn);
        u.type(QStringLiteral("Gizli9"));
        u.key(Qt::Key_Tab); // from the last cell: saves, and adds no row
        // Whether the row is saved or refused, the grid still has only admin plus the one new row.
        QCOMPARE(u.grid->model()->rowCount(), 2);
        if (refused.isEmpty()) {
            QVERIFY(u.f.dialogs.shown.isEmpty());
            QCOMPARE(Giris1->ADOQuery1.state(), DataSetState::Browse);
            QVERIFY(PasswordHash::verify(u.stored(name).toString(), QStringLiteral("Gizli9")));
            QCOMPARE(Giris1->DBLookupComboBox1->items(), (QStringList{QStringLiteral("admin"), name}));
            return;
        }
        QCOMPARE(u.f.dialogs.shown.size(), 1);
        const Dialogs::Message said = u.f.dialogs.shown.first();
        QVERIFY2(said.text.contains(refused), qPrintable(said.text));
        QCOMPARE(said.icon, Dialogs::Icon::Error);
        // Nothing typed is lost: the new user stays in insert state with its name and password.
        QCOMPARE(Giris1->ADOQuery1.state(), DataSetState::Insert);
        QCOMPARE(u.shown(1, UserColumn), name);
        QCOMPARE(u.shown(1, PassColumn), TAyarForm4::PasswordMask);
        // One stored row means the refused user never reached the table.
        QCOMPARE(u.f.catalogue.count(QStringLiteral("Kullanici")), 1);
        // Leaving the row or the navigator's Post is refused the same way.
        AyarForm4->DBNavigator1->press(DBNavigator::Post);
        // Post on the navigator shows a second message and leaves the record in Insert.
        QCOMPARE(u.f.dialogs.shown.size(), 2);
        QCOMPARE(Giris1->ADOQuery1.state(), DataSetState::Insert);
        // Corrected, it saves.
        u.click(1, UserColumn);
        u.key(Qt::Key_F2);
        u.grid->cellEditor()->selectAll();
        u.type(QStringLiteral("Nermin"));
        u.key(Qt::Key_Return);
        AyarForm4->DBNavigator1->press(DBNavigator::Post);
        QCOMPARE(Giris1->ADOQuery1.state(), DataSetState::Browse);
        QVERIFY(
            PasswordHash::verify(u.stored(QStringLiteral("Nermin")).toString(), QStringLiteral("Gizli9")));
        QCOMPARE(Giris1->DBLookupComboBox1->items(),
                 (QStringList{QStringLiteral("admin"), QStringLiteral("Nermin")}));
    }

    void aPasswordChangedHereIsStoredHashed() {
        UserList u([](EngineCatalogue& c) { c.user(QStringLiteral("ayşe"), QStringLiteral("Eski1")); });
        u.click(0, PassColumn);
        u.type(QStringLiteral("Yeni2"));
        u.key(Qt::Key_Return);
        // Up is the move that posts here, where the earlier test used Down.
        u.key(Qt::Key_Up); // leaving the row saves it
        const QString stored = u.stored(QStringLiteral("ayşe")).toString();
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("Yeni2")));
        QVERIFY(!PasswordHash::verify(stored, QStringLiteral("Eski1")));
    }

    void passwordLength_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("taken");
        // The limit is 20 characters: exactly 20 is taken, while 21 and 60 are refused before any
        // save.
        QTest::newRow("20 characters") << 20 << true;
        QTest::newRow("21 characters") << 21 << false;
        QTest::newRow("60 characters") << 60 << false;
    }

    void passwordLength() {
        QFETCH(int, length);
        QFETCH(bool, taken);
        UserList u([](EngineCatalogue& c) { c.user(QStringLiteral("ayşe"), QStringLiteral("Eski1")); });
        // A password of `length` repetitions of 'k'.
        const QString password = QString(length, QLatin1Char('k'));
        u.click(0, PassColumn);
        u.type(password);
        u.key(Qt::Key_Return);
        if (taken) {
            QVERIFY(u.f.dialogs.shown.isEmpty());
            AyarForm4->DBNavigator1->press(DBNavigator::Post);
            QVERIFY(PasswordHash::verify(u.stored(QStringLiteral("ayşe")).toString(), password));
            return;
        }
        QCOMPARE(u.f.dialogs.shown.size(), 1);
        const QString said = u.f.dialogs.shown.first().text;
        QVERIFY2(said.contains(QStringLiteral("en çok 20 karakter")) &&
                     said.contains(QStringLiteral("giriş")),
                 qPrintable(said));
        QVERIFY(!said.contains(password)); // a refused password is not repeated back either
        QCOMPARE(u.f.dialogs.shown.first().icon, Dialogs::Icon::Error);
        // The editor stays open with the refused text, and the stored hash still verifies against
        // Eski1.
        QVERIFY(u.grid->cellEditor()); // kept for correcting
        QVERIFY(PasswordHash::verify(u.stored(QStringLiteral("ayşe")).toString(), QStringLiteral("Eski1")));
    }

    // The program and kelvora-db at the same time: a rename in the grid saves the name only, so the
    // password the other process set meanwhile stays.
    void aRenameDoesNotUndoAPasswdFromKelvoraDb() {
        UserList u([](EngineCatalogue& c) { c.user(QStringLiteral("ayşe"), QStringLiteral("Eski1")); });
        // Left moves from the password cell to the name cell. End then puts the cursor after ayşe,
        // so typing nur renames her to ayşenur, and the record stays in Edit until it is posted.
        u.click(0, PassColumn);
        u.key(Qt::Key_Left);
        u.key(Qt::Key_F2);
        QVERIFY(u.grid->cellEditor());
        u.key(Qt::Key_End);
        u.type(QStringLiteral("nur"));
        u.key(Qt::Key_Return);
        QCOMPARE(Giris1->ADOQuery1.state(), DataSetState::Edit);

        QProcess p;
        p.setWorkingDirectory(u.f.catalogue.dir());
        // kelvora-db changes ayşe's password in the same catalogue folder while the grid still
        // holds its unposted edit. The tool reads the password from standard input, and the test
        // waits up to 60 seconds for it.
        p.start(QStringLiteral(KELVORA_BINARY_DIR "/tools/kelvora-db"),
                {QStringLiteral("user"), QStringLiteral("passwd"), QStringLiteral("ayşe"),
                 QStringLiteral("--password-stdin")});
        QVERIFY(p.waitForStarted());
        p.write("Yeni2\n");
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);

        // The post writes only the changed name, so no conflict message appears and the row keeps
        // the tool's Yeni2.
        AyarForm4->DBNavigator1->press(DBNavigator::Post);
        QVERIFY2(u.f.dialogs.shown.isEmpty(), qPrintable(u.f.dialogs.texts().join(QLatin1Char('|'))));
        const QString stored = u.stored(QStringLiteral("ayşenur")).toString();
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("Yeni2")));
    }

    void anEmptiedPasswordCellChangesNothing() {
        UserList u([](EngineCatalogue& c) { c.user(QStringLiteral("ayşe"), QStringLiteral("Eski1")); });
        const QString before = u.stored(QStringLiteral("ayşe")).toString();
        u.click(0, PassColumn);
        u.type(QStringLiteral("abc"));
        // Three Backspaces erase abc, leaving the cell empty. An empty password cell counts as no
        // change, so the stored hash stays byte for byte the same.
        for (int i = 0; i < 3; ++i)
            u.key(Qt::Key_Backspace);
        u.key(Qt::Key_Return);
        AyarForm4->DBNavigator1->press(DBNavigator::Post);
        QCOMPARE(u.stored(QStringLiteral("ayşe")).toString(), before);
        QCOMPARE(u.shown(0, PassColumn), TAyarForm4::PasswordMask);
    }

    void removingAPasswordIsAskedFirst_data() {
        QTest::addColumn<Dialogs::Button>("answer");
        QTest::newRow("Evet") << Dialogs::Button::Yes;
        QTest::newRow("Hayır") << Dialogs::Button::No;
    }

    void removingAPasswordIsAskedFirst() {
        QFETCH(Dialogs::Button, answer);
        UserList u([](EngineCatalogue& c) { c.user(QStringLiteral("ayşe"), QStringLiteral("Eski1")); });
        // The removal is a named action found on the form and attached to the grid. It always asks
        // first, with an answer queued from the test data.
        QAction* remove = AyarForm4->findChild<QAction*>(QStringLiteral("ParolaKaldir"));
        QVERIFY(remove);
        QVERIFY(u.grid->actions().contains(remove)); // offered in the grid's context menu
        u.f.dialogs.answers.enqueue(answer);
        remove->trigger();
        QCOMPARE(u.f.dialogs.shown.size(), 1);
        QVERIFY2(u.f.dialogs.shown.first().text.contains(
                     QStringLiteral("ayşe kullanıcısının parolası kaldırılsın mı?")),
                 qPrintable(u.f.dialogs.shown.first().text));
        const QString stored = u.stored(QStringLiteral("ayşe")).toString();
        // Yes empties the stored password, while No keeps the hash. Either way, the record set
        // ends in Browse.
        QCOMPARE(stored.isEmpty(), answer == Dialogs::Button::Yes);
        QCOMPARE(Giris1->ADOQuery1.state(), DataSetState::Browse);
    }
};

QTEST_MAIN(TestUserList)
#include "test_userlist.moc"
