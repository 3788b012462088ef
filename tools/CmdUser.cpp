// kelvora-db user: the users who may log in, and their passwords (stored as Argon2id hashes only).
#include "Commands.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "PasswordHash.h"
#include "RecordSet.h"
#include "ServerSettings.h"
#include "UserNames.h"
#include "UserRules.h"

#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace {
// BadArguments marks a wrong command line; Failed covers every other refusal or error.
enum ExitCode { Ok = 0, Failed = 1, BadArguments = 2 };

// Thrown by refuse and caught in cmdUser, which prints the message and returns exitCode.
struct Refusal {
    QString message;
    int exitCode = Failed;
};

const char Usage[] =
    "Kullanım:\n"
    "  kelvora-db user add AD [KLASÖR] [--password-stdin]     kullanıcı ekler\n"
    "  kelvora-db user passwd AD [KLASÖR] [--password-stdin]  parolasını değiştirir\n"
    "  kelvora-db user list [KLASÖR]                          kullanıcıları listeler\n"
    "  kelvora-db user remove AD [KLASÖR]                     kullanıcıyı siler\n"
    "\n"
    "KLASÖR verilmezse bulunulan klasördeki DATA.tnv (Sunucu.ini varsa gösterdiği sunucu) kullanılır.\n"
    "Parola uçbirimden iki kez, ekrana yazılmadan sorulur; --password-stdin ile standart girdinin ilk\n"
    "satırından okunur.\n"
    "Boş parola, parolasız bir hesap demektir. Parola en çok 20 karakter olabilir.\n";

// Never returns; without a code the refusal exits with Failed.
[[noreturn]] void refuse(const QString& message, int code = Failed) {
    throw Refusal{message, code};
}

// ---- reading a password ------------------------------------------------------------------------------

// The terminal settings to put back if the user interrupts while echo is off.
termios savedTerminal;
// Set only while echo is off, so the signal handler restores the terminal only when there is
// something to restore.
volatile std::sig_atomic_t echoIsOff = 0;

// Puts the saved settings back if echo was off, then restores the default action and raises the
// signal again. The process therefore ends as it would have without the handler.
extern "C" void restoreTerminalAndExit(int sig) {
    if (echoIsOff)
        tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// One line from the terminal, read byte by byte so that nothing beyond it is consumed.
std::optional<QByteArray> readLine(int fd) {
    QByteArray line;
    char c;
    for (;;) {
        // One byte per read, so input after the newline stays unread for the next prompt; a read
        // interrupted by a signal is retried.
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        // At end of input or on error, a partial line is still returned; only when nothing was
        // read does this give nullopt. "abc" then end of input gives "abc".
        if (n <= 0)
            return line.isEmpty() ? std::nullopt : std::optional<QByteArray>(line);
        // The newline ends the line and is not kept.
        if (c == '\n')
            return line;
        line += c;
    }
}

// Strips one trailing carriage return, so a line ending in CRLF gives the same password, then
// decodes the bytes as UTF-8.
QString chomp(QByteArray line) {
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

QString askHidden(CommandIo& io, const QString& prompt) {
    termios t;
    // Kept in the global so the signal handler can reach the same settings.
    tcgetattr(STDIN_FILENO, &savedTerminal);
    t = savedTerminal;
    // Without ECHO the typed characters stay hidden; ECHONL still echoes the Enter key, so the
    // next prompt starts on a fresh line.
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    t.c_lflag |= ECHONL;
    struct sigaction sa {
    }, oldInt{}, oldTerm{};
    sa.sa_handler = restoreTerminalAndExit;
    sigemptyset(&sa.sa_mask);
    // The previous handlers are saved here and put back after the read.
    sigaction(SIGINT, &sa, &oldInt);
    sigaction(SIGTERM, &sa, &oldTerm);
    // The flag is set before echo goes off, so a signal arriving between the two steps still
    // restores the terminal.
    echoIsOff = 1;
    // Echo goes off before the prompt shows, and what was typed ahead is kept.
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
    io.err << prompt;
    // Flushed so the prompt is visible before the read blocks.
    io.err.flush();
    const std::optional<QByteArray> line = readLine(STDIN_FILENO);
    // Echo and the handlers are restored before the end-of-input check, so the terminal is back to
    // normal even when the read fails.
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    echoIsOff = 0;
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    if (!line)
        refuse(QStringLiteral("parola okunamadı (girdi bitti); hiçbir şey değiştirilmedi."));
    return chomp(*line);
}

// Whatever UserRules::passwordProblem reports is refused, with a note that nothing was changed.
void checkLength(const QString& password) {
    const QString problem = UserRules::passwordProblem(password);
    if (!problem.isEmpty())
        refuse(problem + QStringLiteral(" Hiçbir şey değiştirilmedi."));
}

// With --password-stdin one line is read from io.in; otherwise the password is asked twice on the
// terminal. Both ways go through checkLength.
QString readPassword(CommandIo& io, bool fromStdin) {
    if (fromStdin) {
        QString password;
        // A trailing carriage return is removed here too, so piped input with CRLF line endings
        // works.
        if (!io.in.readLineInto(&password))
            refuse(QStringLiteral("standart girdide parola yok; hiçbir şey değiştirilmedi."));
        if (password.endsWith(QLatin1Char('\r')))
            password.chop(1);
        checkLength(password);
        return password;
    }
    // Without a terminal there is nowhere to ask, so this is treated as a wrong command line.
    if (!isatty(STDIN_FILENO))
        refuse(QStringLiteral(
                   "parola sorulamadı: standart girdi bir uçbirim değil. Parolayı --password-stdin ile "
                   "standart girdiden verin."),
               BadArguments);
    const QString first = askHidden(io, QStringLiteral("Parola: "));
    // The first answer is checked before the second prompt, so a password that is too long fails
    // before it is typed again.
    checkLength(first);
    const QString second = askHidden(io, QStringLiteral("Parola (yeniden): "));
    if (first != second)
        refuse(QStringLiteral("iki parola aynı değil; hiçbir şey değiştirilmedi."));
    return first;
}

// ---- the catalogue -----------------------------------------------------------------------------------

struct Arguments {
    // The first positional: add, passwd, list or remove.
    QString action;
    // Empty for list; parse ensures it is set for the other actions.
    QString name;
    // Empty means the current directory.
    QString folder;
    bool passwordStdin = false;
};

// --password-stdin may appear anywhere; other dash words are refused, but a lone "-" is a
// positional. The positionals are the action, the name (except for list), then an optional folder;
// "passwd ali /data" gives name "ali" and folder "/data".
Arguments parse(const QStringList& args) {
    Arguments a;
    QStringList positional;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--password-stdin"))
            a.passwordStdin = true;
        else if (arg.startsWith(QLatin1String("--")) || (arg.startsWith(QLatin1Char('-')) && arg.size() > 1))
            refuse(QStringLiteral("bilinmeyen seçenek: %1\n\n%2").arg(arg, QString::fromUtf8(Usage)),
                   BadArguments);
        else
            positional << arg;
    }
    if (positional.isEmpty())
        refuse(QStringLiteral("ne yapılacağı verilmedi (add, passwd, list ya da remove).\n\n%1")
                   .arg(QString::fromUtf8(Usage)),
               BadArguments);
    a.action = positional.takeFirst();
    const bool named = a.action == QLatin1String("add") || a.action == QLatin1String("passwd") ||
                       a.action == QLatin1String("remove");
    if (!named && a.action != QLatin1String("list"))
        refuse(QStringLiteral("bilinmeyen işlem: %1\n\n%2").arg(a.action, QString::fromUtf8(Usage)),
               BadArguments);
    if (named) {
        if (positional.isEmpty())
            refuse(QStringLiteral("kullanıcı adı verilmedi. Kullanım: kelvora-db user %1 AD [KLASÖR]")
                       .arg(a.action),
                   BadArguments);
        a.name = positional.takeFirst();
    }
    // More than one value left over is refused, and the extras are listed in the message.
    if (positional.size() > 1)
        refuse(QStringLiteral("fazla değer: %1\n\n%2")
                   .arg(positional.mid(1).join(' '), QString::fromUtf8(Usage)),
               BadArguments);
    a.folder = positional.value(0);
    // Refused for list and remove, where no password is read.
    if (a.passwordStdin && a.action != QLatin1String("add") && a.action != QLatin1String("passwd"))
        refuse(QStringLiteral("--password-stdin yalnızca add ve passwd ile kullanılır."), BadArguments);
    return a;
}

void checkName(const QString& name) {
    if (const QString why = UserRules::nameProblem(name); !why.isEmpty())
        refuse(why, BadArguments);
}

// The rows (0-based, in Id order) whose name is exactly name.
QList<int> rowsNamed(RecordSet& users, const QString& name) {
    QList<int> rows;
    for (int row = 0; row < users.recordCount(); ++row)
        if (users.rowValue(row, QStringLiteral("User")).toString() == name)
            rows << row;
    return rows;
}

// Moves to the one user called name; refuses an unknown or ambiguous name.
void moveToUser(RecordSet& users, const QString& name) {
    const QList<int> rows = rowsNamed(users, name);
    if (rows.isEmpty())
        refuse(QStringLiteral("%1 adında bir kullanıcı yok. Var olan kullanıcılar için: kelvora-db user list")
                   .arg(name));
    if (rows.size() > 1)
        refuse(QStringLiteral("%1 adında %2 kullanıcı var; hangisi olduğu belli değil. Adlarını programın "
                              "Ayarlar ▸ Kullanıcı penceresinden ayırın.")
                   .arg(name)
                   .arg(rows.size()));
    // moveTo takes a 1-based record number, so row 0 is record 1.
    users.moveTo(rows.first() + 1);
}

// Opens the users table ordered by Id, so row numbers match rowsNamed and moveTo, then carries out
// the action. The name is checked, and for add its uniqueness too, before any password is asked.
int run(const Arguments& a, CommandIo& io) {
    // list without a name skips the check; every other action always checks its name.
    if (!a.name.isEmpty() || a.action != QLatin1String("list"))
        checkName(a.name);
    const QString path =
        QDir(a.folder.isEmpty() ? QStringLiteral(".") : a.folder).filePath(QStringLiteral("DATA.tnv"));
    const QString shown = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Needs either DATA.tnv or a Sunucu.ini in the folder; otherwise it refuses and suggests init
    // with the same folder.
    if (!QFileInfo::exists(path) && !ServerSettings::present(QFileInfo(path).absolutePath()))
        refuse(
            QStringLiteral("veritabanı bulunamadı: %1. Doğru klasörü verin ya da önce bir katalog oluşturun: "
                           "kelvora-db init%2")
                .arg(shown, a.folder.isEmpty() ? QString() : QLatin1Char(' ') + a.folder));

    Connection connection(QStringLiteral("kelvora-db"), path);
    connection.open();
    RecordSet users(connection, QStringLiteral("Kullanici"));
    users.setSql(QStringLiteral("SELECT * FROM Kullanici ORDER BY Id"));
    users.open();
    // Called on the opened table before any action runs.
    UserNames::enforce(users);

    if (a.action == QLatin1String("list")) {
        if (users.recordCount() == 0) {
            io.out << "Hiç kullanıcı yok. Eklemek için: kelvora-db user add AD\n";
            return Ok;
        }
        for (int row = 0; row < users.recordCount(); ++row) {
            // An empty Pass column is listed as "(parolasız)".
            const bool hasPassword = !users.rowValue(row, QStringLiteral("Pass")).toString().isEmpty();
            io.out << users.rowValue(row, QStringLiteral("User")).toString()
                   << (hasPassword ? QString() : QStringLiteral("  (parolasız)")) << "\n";
        }
        return Ok;
    }

    if (a.action == QLatin1String("remove")) {
        moveToUser(users, a.name);
        // Deletes the record that moveToUser selected.
        users.deleteRecord();
        io.out << "Kullanıcı silindi: " << a.name << "\n";
        if (users.recordCount() == 0)
            io.out << "Artık hiç kullanıcı yok; programa girebilmek için önce: kelvora-db user add AD\n";
        return Ok;
    }

    if (a.action == QLatin1String("add")) {
        QString clash;
        // When UserNames::problem fills clash with an existing name, the refusal suggests passwd
        // for that user instead of a plain error.
        if (const QString why = UserNames::problem(connection, a.name, 0, &clash); !why.isEmpty())
            refuse(clash.isEmpty() ? why + QLatin1Char('.')
                                   : QStringLiteral("%1. Onun parolasını değiştirmek için: kelvora-db user "
                                                    "passwd %2")
                                         .arg(why, clash));
    } else {
        moveToUser(users, a.name);
    }
    // Ask only after the name is known to be right, so that a mistyped name costs no typing.
    const QString password = readPassword(io, a.passwordStdin);
    const QString stored = PasswordHash::hash(password);
    if (a.action == QLatin1String("add")) {
        // add appends a new record and sets its name; passwd edits the record that moveToUser
        // selected.
        users.append();
        users.setValue(QStringLiteral("User"), a.name);
    } else {
        users.edit();
    }
    // An empty hash is stored as NULL, not as an empty string.
    users.setValue(QStringLiteral("Pass"), stored.isEmpty() ? QVariant() : QVariant(stored));
    users.post();
    const QString how = password.isEmpty() ? QStringLiteral(" (parolasız: giriş penceresinde şifre alanı boş "
                                                            "bırakılarak girilir)")
                                           : QString();
    io.out << (a.action == QLatin1String("add") ? "Kullanıcı eklendi: " : "Parola değiştirildi: ") << a.name
           << how << "\n";
    return Ok;
}
} // namespace

// --help is honoured only when it is the only argument; anywhere else parse refuses it as an
// unknown option. A Refusal keeps its exit code, while a DatabaseError or any other std::exception
// returns Failed. Each message is prefixed with the command name.
int cmdUser(const QStringList& args, CommandIo& io) {
    const QString prefix = QStringLiteral("kelvora-db user: ");
    try {
        if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
            io.out << Usage;
            return Ok;
        }
        return run(parse(args), io);
    } catch (const Refusal& r) {
        io.err << prefix << r.message << "\n";
        return r.exitCode;
    } catch (const DatabaseError& e) {
        io.err << prefix << e.message() << "\n";
        return Failed;
    } catch (const std::exception& e) {
        io.err << prefix << QString::fromUtf8(e.what()) << "\n";
        return Failed;
    }
}
