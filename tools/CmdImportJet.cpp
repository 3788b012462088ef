/*
 * Converts an old Jet DATA.tnv into a new catalogue through JetImport::run, then reports the
 * tables, pictures, text and any backup taken. Arguments are parsed, and a Sunucu.ini folder is
 * refused, before anything is read. For the read itself, QuietLibrary sends fd 2 to /dev/null and
 * keeps the real stderr for this program's output. CrashGuard installs handlers that remove the
 * half-written temporary file on a fatal signal. ProgressPrinter draws progress on the saved
 * stderr. Both guards are scoped, so fd 2 and the signal handlers are back in place before the
 * report is printed. Exit codes are 2 for bad arguments, 1 for failure and 0 for success.
 */
#include "Commands.h"

#include "DatabaseError.h"
#include "JetImport.h"
#include "ServerSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
// libmdb trusts the file it reads; a damaged one can still bring it down. The handler removes the
// half-written temporary file and says what happened, using only async-signal-safe calls.
char g_temporaryFile[4096];
// Where onCrash writes its message. It points at the saved real stderr while the library is
// quieted and is reset afterwards.
int g_errorFd = STDERR_FILENO;
const char g_crashMessage[] =
    "kelvora-db import-jet: eski dosya okunurken program durdu; dosya büyük olasılıkla bozuk. DATA.tnv "
    "değiştirilmedi. Access'te \"Veritabanını Sıkıştır ve Onar\" yapıp yeniden deneyin.\n";
// The order of these signals also fixes the slot in previous_ for each one.
const int g_crashSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

// Uses only unlink, write and _exit. It removes the temporary file only when a path was recorded,
// and writes the message without its trailing NUL. _exit skips destructors and atexit handlers,
// which could touch the corrupted state.
extern "C" void onCrash(int) {
    if (g_temporaryFile[0] != '\0')
        ::unlink(g_temporaryFile);
    [[maybe_unused]] const ssize_t n = ::write(g_errorFd, g_crashMessage, sizeof g_crashMessage - 1);
    ::_exit(1);
}

class CrashGuard {
public:
    // Saves each signal's previous handler in the slot that index() gives, so the destructor can
    // restore exactly that handler.
    CrashGuard() {
        for (int s : g_crashSignals)
            previous_[index(s)] = std::signal(s, onCrash);
    }
    // Restoring the handlers and clearing the path means a later crash neither runs onCrash nor
    // deletes a file the import finished with.
    ~CrashGuard() {
        for (int s : g_crashSignals)
            std::signal(s, previous_[index(s)]);
        g_temporaryFile[0] = '\0';
    }
    CrashGuard(const CrashGuard&) = delete;
    CrashGuard& operator=(const CrashGuard&) = delete;

    // Passed to JetImport as onTemporaryFile. It copies the path, with its NUL, into the static
    // buffer so that the handler never has to allocate. A path of 4096 bytes or more is not
    // stored, and the buffer is emptied, so a crash would then leave that file behind.
    static void setTemporaryFile(const QString& path) {
        const QByteArray p = path.toLocal8Bit();
        if (p.size() >= static_cast<qsizetype>(sizeof g_temporaryFile)) {
            g_temporaryFile[0] = '\0';
            return;
        }
        std::memcpy(g_temporaryFile, p.constData(), static_cast<size_t>(p.size()) + 1);
    }

private:
    // Returns the slot of a signal in g_crashSignals. A signal not in the list maps to slot 0.
    static size_t index(int s) {
        for (size_t i = 0; i < std::size(g_crashSignals); ++i)
            if (g_crashSignals[i] == s)
                return i;
        return 0;
    }
    using Handler = void (*)(int);
    Handler previous_[std::size(g_crashSignals)] = {};
};

// libmdb reports what it trips over on stderr, in English and out of context ("offset ... is beyond EOF");
// the import says it in Turkish. While reading, fd 2 goes to /dev/null and our own output to the real stderr.
class QuietLibrary {
public:
    // Flushes stdio first, so text already buffered for stderr reaches the real terminal before
    // the swap. fd 2 is redirected only if both dup and open succeeded; otherwise the library's
    // output stays visible.
    QuietLibrary() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
    // Flushes whatever stdio buffered during the read (it goes to /dev/null), then puts the saved
    // descriptor back on fd 2 and closes the copy.
    ~QuietLibrary() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietLibrary(const QuietLibrary&) = delete;
    QuietLibrary& operator=(const QuietLibrary&) = delete;

    // If dup failed, fd 2 was never redirected, so it is still the real stderr.
    int fd() const { return saved_ >= 0 ? saved_ : STDERR_FILENO; } // the real stderr

private:
    int saved_ = -1;
};

// Progress on stderr: redrawn in place on a terminal, a line every few seconds in a log.
class ProgressPrinter {
public:
    // tty detection uses the given fd, which is the saved real stderr; fd 2 itself points at
    // /dev/null.
    ProgressPrinter(QTextStream& err, int fd) : err_(err), tty_(::isatty(fd) == 1) { timer_.start(); }

    // Updates are throttled to one every 100 ms on a terminal and one every 2 s in a log, but the
    // line where done reaches total is always printed. With total 0 that first call counts as the
    // end and shows 100%.
    void operator()(const JetImportProgress& p) {
        const bool end = p.done >= p.total;
        const qint64 now = timer_.elapsed();
        if (!end && now - last_ < (tty_ ? 100 : 2000))
            return;
        last_ = now;
        const int percent = p.total > 0 ? static_cast<int>(p.done * 100 / p.total) : 100;
        const QString line =
            QStringLiteral("%1: %2/%3 kayıt (%%4)").arg(p.table).arg(p.done).arg(p.total).arg(percent);
        if (tty_)
            err_ << '\r' << line.leftJustified(width_) << (end ? "\n" : "");
        else
            err_ << line << '\n';
        width_ = std::max<int>(width_, static_cast<int>(line.size()));
        if (end)
            width_ = 0;
        err_.flush();
    }

private:
    QTextStream& err_;
    bool tty_;
    QElapsedTimer timer_;
    qint64 last_ = 0;
    int width_ = 0;
};

QString size(qint64 bytes) {
    return QLocale(QLocale::Turkish).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

void usage(QTextStream& s) {
    s << "Kullanım: kelvora-db import-jet ESKİ.tnv [KLASÖR] [--replace]\n"
         "\n"
         "Eski programın Jet 4 (Access 2000) biçimindeki DATA.tnv dosyasını KLASÖR içinde (verilmezse\n"
         "geçerli klasörde) yeni bir DATA.tnv dosyasına aktarır. Kayıtlar, resimler ve Id'ler olduğu\n"
         "gibi taşınır; parolalar özet (hash) olarak saklanır. Eski dosya değiştirilmez.\n"
         "\n"
         "  --replace   KLASÖR içinde DATA.tnv varsa onu DATA.tnv.bak adıyla yedekleyip yerine yenisini "
         "yazar\n";
}
} // namespace

// Not wrapped in NewCatalogue::guarded. Argument errors return 2 here, and import exceptions are
// caught below and return 1.
int cmdImportJet(const QStringList& args, CommandIo& io) {
    JetImportOptions options;
    QStringList positional;
    for (const QString& a : args) {
        if (a == QLatin1String("--replace")) {
            options.replace = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            usage(io.out);
            return 0;
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            io.err << "kelvora-db import-jet: bilinmeyen seçenek: " << a << "\n\n";
            usage(io.err);
            return 2;
        } else {
            positional << a;
        }
    }
    if (positional.isEmpty() || positional.size() > 2) {
        io.err << (positional.isEmpty()
                       ? "kelvora-db import-jet: aktarılacak eski DATA.tnv dosyasını verin.\n\n"
                       : "kelvora-db import-jet: en çok bir dosya ve bir klasör verilebilir.\n\n");
        usage(io.err);
        return 2;
    }
    options.source = positional.at(0);
    options.directory = positional.value(1);
    if (ServerSettings::present(options.directory.isEmpty() ? QStringLiteral(".") : options.directory)) {
        io.err
            << "kelvora-db import-jet: " << QDir::toNativeSeparators(QDir(options.directory).absolutePath())
            << " bir sunucu kataloğu kullanıyor (Sunucu.ini); burada DATA.tnv oluşturulmadı, çünkü program "
               "bu klasörde sunucuyu kullanır. Eski dosyayı boş bir klasöre aktarıp \"kelvora-db push "
               "KLASÖR --server BAĞLANTI\" ile boş bir sunucu kataloğuna kopyalayın.\n";
        return 1;
    }
    options.onTemporaryFile = &CrashGuard::setTemporaryFile;

    JetImportSummary s;
    QString failure;
    // Pending output on io.err is flushed before fd 2 is redirected, so it is not lost in
    // /dev/null.
    io.err.flush();
    {
        // The scope ends QuietLibrary's redirection before any report is printed. errFile writes
        // to the saved descriptor with DontCloseHandle, because QuietLibrary closes that
        // descriptor itself.
        QuietLibrary quiet;
        g_errorFd = quiet.fd();
        QFile errFile;
        errFile.open(quiet.fd(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
        QTextStream err(&errFile);
        try {
            // The guard lives inside the try block, so its destructor restores the signal handlers
            // during unwinding, before the catch body runs.
            CrashGuard guard;
            ProgressPrinter progress(err, quiet.fd());
            // std::ref hands the same ProgressPrinter to every callback, so its timer and line
            // width carry over between calls.
            s = JetImport::run(options, std::ref(progress));
        } catch (const std::exception& e) {
            failure = exceptionMessage(e);
        }
        err.flush();
        // Reset before QuietLibrary closes the saved descriptor, so onCrash never writes to a
        // closed fd.
        g_errorFd = STDERR_FILENO;
    }
    if (!failure.isEmpty()) {
        io.err << "kelvora-db import-jet: " << failure << '\n';
        return 1;
    }

    for (const QString& f : s.staleRemoved)
        io.err << "kelvora-db import-jet: yarıda kesilmiş bir işin geçici dosyası silindi: " << f << '\n';
    io.out << "Aktarma tamamlandı: " << QDir::toNativeSeparators(s.target) << " (" << size(s.targetBytes)
           << ")\n";
    for (const auto& t : s.tables) {
        io.out << "  " << t.name << ": " << t.rows << " kayıt";
        if (t.name == QLatin1String("Kullanici") && s.passwords > 0)
            io.out << " (" << s.passwords << " parola özet olarak saklandı)";
        io.out << '\n';
    }
    io.out << "  Resimler: " << s.pictures << " (" << size(s.pictureBytes) << ")\n";
    io.out << "  Metinler: " << size(s.textBytes) << '\n';
    if (!s.backup.isEmpty())
        io.out << "Var olan DATA.tnv yedeklendi: " << QDir::toNativeSeparators(s.backup) << '\n';
    // The new catalogue keeps only hashes; the files it came from still hold the passwords as they were.
    if (s.passwords > 0) {
        io.out << "Uyarı: eski Jet dosyası "
               << QDir::toNativeSeparators(s.backupIsSource ? s.backup : options.source);
        io.out << " eski parolaları hâlâ açık metin olarak tutuyor. Artık gerekmiyorsa bu dosyaları "
                  "silin ya da yalnızca sizin okuyabileceğiniz bir yere taşıyın.\n";
    }
    return 0;
}
