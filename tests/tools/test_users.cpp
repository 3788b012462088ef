// kelvora-db user add|passwd|list|remove, run as the real binary: passwords reach the catalogue only as
// hashes, from standard input or from a terminal without echo, and every refusal changes nothing.
#include "PasswordHash.h"
#include "TestCatalogue.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The path is fixed at build time from KELVORA_BINARY_DIR.
const QString Binary = QStringLiteral(KELVORA_BINARY_DIR "/tools/kelvora-db");

// exitCode stays -1 when the process did not start, timed out or did not exit normally.
struct Run {
    int exitCode = -1;
    QString out, err;
};

// Prepends "user" to args and runs in workDir. Input is written only when non-empty, and closing
// the channel gives the program end of input.
Run kelvoraDb(const QStringList& args, const QString& workDir, const QByteArray& input = {},
              bool closeInput = true) {
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(Binary, QStringList{QStringLiteral("user")} + args);
    if (!p.waitForStarted())
        return {};
    if (!input.isEmpty())
        p.write(input);
    if (closeInput)
        p.closeWriteChannel();
    Run r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Runs kelvora-db on a terminal of its own, answering each "Parola" prompt with the next line. Returns the
// exit code and everything the terminal showed.
std::pair<int, QByteArray> onTerminal(const QStringList& args, const QString& workDir,
                                      const QList<QByteArray>& lines) {
    // Everything the child needs is made before the fork: it only changes folder and starts the program.
    const QByteArray dir = workDir.toLocal8Bit();
    // argv holds pointers into argv8's buffers, so argv8 must outlive the fork and execv.
    QList<QByteArray> argv8{Binary.toLocal8Bit(), QByteArrayLiteral("user")};
    for (const QString& a : args)
        argv8 << a.toUtf8();
    std::vector<char*> argv;
    for (QByteArray& a : argv8)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int master = -1;
    // forkpty gives the child a new pseudo-terminal as its standard streams. master is the test's
    // end, used for both reading and writing.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    // The child only calls chdir and execv. _exit skips the parent's exit handlers, and 126 or 127
    // tells a failed chdir from a failed exec.
    if (pid == 0) {
        if (chdir(dir.constData()) != 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        return {-1, {}};
    QByteArray screen;
    // Where the search for the next prompt starts, so each answer waits for a new "Parola" rather
    // than one already answered.
    qsizetype seen = 0;
    // Waits up to ms for output and appends at most 512 bytes. It returns false on timeout, error
    // or end of output.
    const auto readSome = [&](int ms) {
        pollfd pfd{master, POLLIN, 0};
        if (poll(&pfd, 1, ms) <= 0)
            return false;
        char buf[512];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            return false;
        screen.append(buf, n);
        return true;
    };
    for (const QByteArray& line : lines) {
        QElapsedTimer t;
        t.start();
        // Waits at most 20 s for a prompt, polling every 200 ms.
        while (screen.indexOf("Parola", seen) < 0 && t.elapsed() < 20000)
            readSome(200);
        // If no prompt came, indexOf gives -1 and seen becomes 0. If a prompt sits at offset 10,
        // seen becomes 11, past it.
        seen = screen.indexOf("Parola", seen) + 1;
        if (write(master, line.constData(), line.size()) < 0 || write(master, "\n", 1) < 0)
            break;
    }
    // Drains output until 2 s of silence or the end, so screen holds everything shown.
    while (readSome(2000)) {
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(master);
    // -1 when the child was killed rather than exiting.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, screen};
}

// Returns the Pass column, which is null for a user with no password. An unknown user gives a
// marker string that can equal neither a hash nor null.
QVariant passOf(TestCatalogue& c, const QString& user) {
    QSqlQuery q(c.db());
    q.prepare(QStringLiteral("SELECT Pass FROM Kullanici WHERE \"User\" = ?"));
    q.addBindValue(user);
    q.exec();
    return q.next() ? q.value(0) : QVariant(QStringLiteral("<no such user>"));
}

// User names in Id order.
QStringList usersOf(TestCatalogue& c) {
    QSqlQuery q(c.db());
    q.exec(QStringLiteral("SELECT \"User\" FROM Kullanici ORDER BY Id"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}
} // namespace

class TestUsers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addChangeListRemove() {
        TestCatalogue c(false);
        // Only the trailing newline is dropped: the leading and inner spaces are part of the
        // password.
        Run r = kelvoraDb({"add", "ayşe", "--password-stdin"}, c.dir(), "  Şifre ı \n");
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains(QStringLiteral("ayşe")));
        const QString hash = passOf(c, QStringLiteral("ayşe")).toString();
        QVERIFY(PasswordHash::isHash(hash));
        QVERIFY(PasswordHash::verify(hash, QStringLiteral("  Şifre ı "))); // exactly as typed, spaces too
        QVERIFY(!PasswordHash::verify(hash, QStringLiteral("Şifre ı")));

        // Runs from the temp folder with the catalogue folder given as an argument, not taken from
        // the working directory.
        QCOMPARE(kelvoraDb({"add", "mehmet", c.dir(), "--password-stdin"}, QDir::tempPath(), "\n").exitCode,
                 0);
        // A lone newline is an empty password, stored as NULL.
        QVERIFY(passOf(c, QStringLiteral("mehmet")).isNull()); // an empty password: no password

        r = kelvoraDb({"list"}, c.dir());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("ayşe"), QStringLiteral("mehmet  (parolasız)")}));
        // The listing never shows a hash.
        QVERIFY(!r.out.contains(QLatin1String("argon2")));

        // The trailing CR is dropped too, since "Yeni.2" verifies afterwards.
        QCOMPARE(kelvoraDb({"passwd", "mehmet", "--password-stdin"}, c.dir(), "Yeni.2\r\n").exitCode, 0);
        QVERIFY(
            PasswordHash::verify(passOf(c, QStringLiteral("mehmet")).toString(), QStringLiteral("Yeni.2")));
        QVERIFY(
            PasswordHash::verify(passOf(c, QStringLiteral("ayşe")).toString(), QStringLiteral("  Şifre ı ")));

        QCOMPARE(kelvoraDb({"remove", "ayşe"}, c.dir()).exitCode, 0);
        QCOMPARE(usersOf(c), QStringList{QStringLiteral("mehmet")});
        r = kelvoraDb({"remove", "mehmet"}, c.dir());
        QCOMPARE(r.exitCode, 0);
        // Removing the last user points to the command that adds one.
        QVERIFY(r.out.contains(QStringLiteral("kelvora-db user add")));
        QVERIFY(kelvoraDb({"list"}, c.dir()).out.contains(QStringLiteral("Hiç kullanıcı yok")));
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("says");

        QTest::newRow("passwd of an unknown user")
            << QStringList{"passwd", "yok", "--password-stdin"} << QByteArray("x\n") << 1
            << "yok adında bir kullanıcı yok";
        QTest::newRow("remove an unknown user")
            << QStringList{"remove", "yok"} << QByteArray() << 1 << "yok adında bir kullanıcı yok";
        QTest::newRow("add an existing user")
            << QStringList{"add", "ayşe", "--password-stdin"} << QByteArray("x\n") << 1 << "zaten var";
        // Names match without regard to case, so AYŞE is refused as ayşe already exists, and the
        // message points to passwd ayşe.
        QTest::newRow("add an existing user in capitals")
            << QStringList{"add", "AYŞE", "--password-stdin"} << QByteArray("x\n") << 1 << "passwd ayşe";
        QTest::newRow("add a blank name")
            << QStringList{"add", "  ", "--password-stdin"} << QByteArray("x\n") << 2 << "boş olamaz";
        // 21 characters, one past the limit of 20.
        QTest::newRow("password of 21 characters")
            << QStringList{"passwd", "ayşe", "--password-stdin"} << QByteArray("abcdefghijklmnopqrstu\n") << 1
            << "en çok 20 karakter";
        QTest::newRow("no password on standard input") << QStringList{"passwd", "ayşe", "--password-stdin"}
                                                       << QByteArray() << 1 << "standart girdide parola yok";
        // Without --password-stdin, a pipe on standard input is refused with code 2.
        QTest::newRow("not a terminal")
            << QStringList{"passwd", "ayşe"} << QByteArray() << 2 << "--password-stdin";
        QTest::newRow("no name") << QStringList{"add"} << QByteArray() << 2 << "kullanıcı adı verilmedi";
        // 51 characters, one past the limit of 50.
        QTest::newRow("name too long")
            << QStringList{"add", QString(51, QLatin1Char('n')), "--password-stdin"} << QByteArray("x\n") << 2
            << "en çok 50 karakter";
        QTest::newRow("unknown action")
            << QStringList{"rename", "ayşe"} << QByteArray() << 2 << "bilinmeyen işlem";
        QTest::newRow("unknown option")
            << QStringList{"list", "--all"} << QByteArray() << 2 << "bilinmeyen seçenek";
        QTest::newRow("missing database")
            << QStringList{"list", "başka-klasör"} << QByteArray() << 1 << "veritabanı bulunamadı";
    }

    // Each row starts from a catalogue holding only ayşe with password Eski1. After the refusal
    // the user list and ayşe's hash must be exactly as before.
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, says);
        TestCatalogue c(false);
        c.user(QStringLiteral("ayşe"), QStringLiteral("Eski1"));
        const QString before = passOf(c, QStringLiteral("ayşe")).toString();
        const Run r = kelvoraDb(args, c.dir(), input);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.startsWith(QStringLiteral("kelvora-db user: ")) && r.err.contains(says),
                 qPrintable(r.err));
        // Rows whose input is only whitespace or empty have no password to look for.
        if (!input.trimmed().isEmpty())
            QVERIFY(!r.err.contains(QString::fromUtf8(input.trimmed()))); // a password is never repeated back
        QCOMPARE(usersOf(c), QStringList{QStringLiteral("ayşe")});
        QCOMPARE(passOf(c, QStringLiteral("ayşe")).toString(), before);
    }

    void aTerminalIsAskedTwiceWithoutEcho_data() {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("added");
        QTest::newRow("the same twice") << QByteArray("Gül.Bahçe9") << QByteArray("Gül.Bahçe9") << true;
        QTest::newRow("different") << QByteArray("Gül.Bahçe9") << QByteArray("Gul.Bahce9") << false;
        // Only one line is given, since the too-long first answer ends the run before a second
        // prompt.
        QTest::newRow("too long") << QByteArray("abcdefghijklmnopqrstu") << QByteArray() << false;
    }

    void aTerminalIsAskedTwiceWithoutEcho() {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(bool, added);
        TestCatalogue c(false);
        // The second prompt is answered only when the row gives a second line.
        QList<QByteArray> lines{first};
        if (!second.isEmpty())
            lines << second;
        const auto [code, screen] = onTerminal({"add", "zeynep"}, c.dir(), lines);
        QVERIFY2(!screen.contains(first), screen.constData()); // what was typed never showed
        // There must be two prompts for a confirmed password and one when the first answer is
        // refused.
        QCOMPARE(screen.count("Parola"), lines.size());
        QCOMPARE(code == 0, added);
        if (added)
            QVERIFY(PasswordHash::verify(passOf(c, QStringLiteral("zeynep")).toString(),
                                         QString::fromUtf8(first)));
        else
            QVERIFY(usersOf(c).isEmpty());
    }
};

// A full application is made, since the fixture header pulls in Qt GUI types.
QTEST_MAIN(TestUsers)
#include "test_users.moc"
