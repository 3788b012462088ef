/*
 * Builds a new SQLite catalogue in a folder without ever leaving a half-made DATA.tnv. create
 * checks the folder and removes stale temporaries. It reserves a hidden temporary file under a
 * CatalogueSwap lock, then fills it through fillDatabase. When that is done it syncs the file,
 * writes default report templates and renames the file onto FileName. Leftovers undoes every file
 * and folder made along the way unless keep is reached after the rename. InterruptGuard deletes
 * the temporary file if a signal ends the process. folderArgument and guarded turn command-line
 * input and thrown errors into messages and exit codes.
 */
#include "NewCatalogue.h"

#include "CatalogueSwap.h"
#include "Commands.h"
#include "DatabaseError.h"
#include "FullTextIndex.h"
#include "ReportTemplate.h"
#include "Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
using NewCatalogue::Refusal;

// Removes the temporary catalogue (with SQLite's side files) and any template written for it, unless the
// whole job succeeded.
class Leftovers {
public:
    // Runs on every exit from create, so an exception anywhere before keep removes what was made;
    // a file already gone is simply not removed.
    ~Leftovers() {
        if (done_)
            return;
        for (const QString& f : files_)
            QFile::remove(f);
        // Folders come from missingFolders, deepest first, so each child is gone before its parent
        // is tried.
        for (const QString& d : folders_) // deepest first; rmdir leaves a folder that is not empty
            QDir().rmdir(d);
    }
    void add(const QString& file) { files_ << file; }
    void addFolder(const QString& folder) { folders_ << folder; }
    // SQLite may create any of these side files next to the database, so all four are queued.
    void addDatabase(const QString& file) {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            files_ << file + QLatin1String(suffix);
    }
    void keep() { done_ = true; }

private:
    QStringList files_, folders_;
    bool done_ = false;
};

// The folders of path that do not exist yet, deepest first.
QStringList missingFolders(const QString& path) {
    QStringList missing;
    for (QString d = QDir::cleanPath(QFileInfo(path).absoluteFilePath()); !QFileInfo::exists(d);) {
        missing << d;
        const QString parent = QFileInfo(d).path();
        if (parent == d)
            break;
        d = parent;
    }
    return missing;
}

// Ctrl+C during a long generate must not leave gigabytes in a hidden file: while the temporary catalogue
// exists, an interrupt removes it (async-signal-safe calls only) and then ends the program as usual.
char g_temporary[4096];
const int g_interrupts[] = {SIGINT, SIGTERM, SIGHUP};

// After removing the file it restores the default action and raises the signal again, so the
// process ends with that signal's usual status.
extern "C" void onInterrupt(int sig) {
    if (g_temporary[0] != '\0')
        ::unlink(g_temporary);
    static const char message[] =
        "\nkelvora-db: yarıda kesildi; yarım katalog silindi, DATA.tnv oluşturulmadı.\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

class InterruptGuard {
public:
    // A path too long for the buffer leaves the guard inactive and installs no handler.
    explicit InterruptGuard(const QString& temporary) {
        const QByteArray path = QFile::encodeName(temporary);
        if (path.size() >= qsizetype(sizeof g_temporary))
            return;
        // The extra byte copies the terminating zero that QByteArray keeps after its data.
        std::memcpy(g_temporary, path.constData(), size_t(path.size()) + 1);
        struct sigaction sa {};
        sa.sa_handler = onInterrupt;
        sigemptyset(&sa.sa_mask);
        for (size_t i = 0; i < std::size(g_interrupts); ++i)
            ::sigaction(g_interrupts[i], &sa, &previous_[i]);
        active_ = true;
    }
    // The previous handlers are restored before the name is cleared.
    ~InterruptGuard() {
        if (!active_)
            return;
        for (size_t i = 0; i < std::size(g_interrupts); ++i)
            ::sigaction(g_interrupts[i], &previous_[i], nullptr);
        g_temporary[0] = '\0';
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct sigaction previous_[std::size(g_interrupts)]{};
    bool active_ = false;
};

void exec(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DatabaseError(q.lastError().text());
}

// The data must be on disk before the rename makes it the catalogue.
void syncFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0)
        throw DatabaseError(
            QStringLiteral("Yeni katalog diske yazılamadı (%1). Diskte yer olduğunu denetleyin.")
                .arg(f.errorString()));
}

// The connection name is unique, so repeated or nested calls never share a Qt connection.
void fillDatabase(const QString& path, bool bulk, const NewCatalogue::Filler& fill) {
    const QString name = QStringLiteral("kelvora-new-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        try {
            if (!db.open())
                throw DatabaseError(QStringLiteral("Yeni katalog açılamadı: %1").arg(db.lastError().text()));
            if (bulk) {
                // A crash mid-way only loses the temporary file, so the journal buys nothing here.
                exec(db, QStringLiteral("PRAGMA journal_mode=OFF"));
                exec(db, QStringLiteral("PRAGMA synchronous=OFF"));
                exec(db,
                     QStringLiteral("PRAGMA cache_size=-262144")); // 256 MB: keeps the name indexes in memory
            }
            // The schema is created outside the fill transaction, so a null fill still gives an
            // empty but complete catalogue.
            Schema::create(db);
            if (fill) {
                if (!db.transaction())
                    throw DatabaseError(db.lastError().text());
                fill(db);
                // Runs inside the transaction, so the index is optimised before the single commit.
                FullTextIndex::optimize(FullTextIndex::handle(db));
                if (!db.commit())
                    throw DatabaseError(db.lastError().text());
            }
            // The program opens catalogues in WAL mode; setting it here saves that first open a write.
            exec(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        } catch (...) {
            // The handle is dropped before removeDatabase, then the original error is rethrown.
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
} // namespace

// Returns an empty string when no folder is given; for example, two values are refused, reporting
// 2.
QString NewCatalogue::folderArgument(const QString& command, const QStringList& args) {
    // Any value starting with '-', even a lone "-", is taken as an unknown option.
    for (const QString& a : args)
        if (a.startsWith(QLatin1Char('-')))
            throw Refusal{
                QStringLiteral("bilinmeyen seçenek: %1. Kullanım: kelvora-db %2 [KLASÖR]").arg(a, command),
                BadArguments};
    if (args.size() > 1)
        throw Refusal{
            QStringLiteral("en çok bir klasör verilebilir, %1 değer verildi. Kullanım: kelvora-db %2 "
                           "[KLASÖR]")
                .arg(args.size())
                .arg(command),
            BadArguments};
    if (args.size() == 1 && args[0].trimmed().isEmpty())
        throw Refusal{QStringLiteral("klasör adı boş. Kullanım: kelvora-db %1 [KLASÖR]").arg(command),
                      BadArguments};
    return args.value(0);
}

QString NewCatalogue::prepareFolder(const QString& folder) {
    // An empty folder means the current one; the returned path is absolute and cleaned.
    const QFileInfo info(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QString abs = QDir::cleanPath(info.absoluteFilePath());
    if (info.exists() && !info.isDir())
        throw Refusal{
            QStringLiteral("%1 bir klasör değil, bir dosya. Katalog için bir klasör adı verin.").arg(abs)};
    if (!info.exists() && !QDir().mkpath(abs))
        throw Refusal{QStringLiteral("%1 klasörü oluşturulamadı. Yolun doğru olduğunu ve oraya yazma izniniz "
                                     "olduğunu denetleyin.")
                          .arg(abs)};
    const QFileInfo target(QDir(abs).filePath(QLatin1String(FileName)));
    // isSymLink also catches a dangling link, which exists reports as absent but rename could not
    // safely replace.
    if (target.exists() || target.isSymLink())
        throw Refusal{
            QStringLiteral("%1 zaten var; var olan bir katalogun üzerine yazılmaz. Başka bir klasör "
                           "verin ya da eski dosyayı önce kendiniz taşıyın.")
                .arg(target.absoluteFilePath())};
    return abs;
}

NewCatalogue::Result NewCatalogue::create(const Options& options, const Filler& fill) {
    Leftovers leftovers;
    // Computed before prepareFolder creates them, so only folders this call makes are removed on
    // failure.
    for (const QString& d : missingFolders(options.folder.isEmpty() ? QStringLiteral(".") : options.folder))
        leftovers.addFolder(d); // made by us, so removed again on failure
    const QString folder = prepareFolder(options.folder);
    Result result;
    result.path = QDir(folder).filePath(QLatin1String(FileName));
    // Run before the reservation, so this call's own temporary file is not among those removed.
    result.staleRemoved = CatalogueSwap::removeStaleTemporaries(folder);

    // Reserving the name also proves the folder is writable before any real work starts.
    QString temp;
    // Held until the end: while it is, the next command in the folder knows the file is in use.
    std::unique_ptr<CatalogueSwap::TemporaryLock> lock;
    {
        QTemporaryFile reserve(QDir(folder).filePath(QStringLiteral(".DATA.tnv-XXXXXX")));
        // The file must outlive the QTemporaryFile object, since it becomes the catalogue.
        reserve.setAutoRemove(false);
        if (!reserve.open())
            throw Refusal{
                QStringLiteral("%1 klasörüne yazılamıyor (%2). Klasörün yazma iznini ve diskteki boş "
                               "yeri denetleyin.")
                    .arg(folder, reserve.errorString())};
        temp = reserve.fileName();
        lock = std::make_unique<CatalogueSwap::TemporaryLock>(temp);
        leftovers.addDatabase(temp);
        // The temporary name is private (0600); the catalogue gets the permissions of any new file.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        if (::chmod(QFile::encodeName(temp).constData(), 0666 & ~mask) != 0)
            throw Refusal{QStringLiteral("%1 dosyasının izinleri ayarlanamadı.").arg(temp)};
    }

    // Armed only once the temporary name is known and recorded in Leftovers.
    InterruptGuard interrupts(temp);
    fillDatabase(temp, options.bulk, fill);
    // Synced after fillDatabase has closed the connection, so every SQLite write is on disk before
    // the rename.
    syncFile(temp);

    if (options.writeTemplates)
        for (const QString& file : writeTemplates(folder, result))
            leftovers.add(QDir(folder).filePath(file));

    // QFile::rename never replaces an existing file, so a catalogue made meanwhile by someone else survives.
    if (!QFile::rename(temp, result.path)) {
        if (QFileInfo::exists(result.path))
            throw Refusal{QStringLiteral("%1 bu arada başka biri tarafından oluşturuldu; üzerine yazılmadı.")
                              .arg(result.path)};
        throw Refusal{
            QStringLiteral("%1 yerine konamadı. Klasörün yazma iznini denetleyin.").arg(result.path)};
    }
    // Only reached after the rename, so the catalogue and the new templates stay.
    leftovers.keep();
    return result;
}

// Only files it writes are returned and listed in templatesWritten; an existing file of the same
// name is left and listed in templatesKept.
QStringList NewCatalogue::writeTemplates(const QString& folder, Result& result) {
    QStringList written;
    for (const char* table : {"Hastalik", "Bitkiler"}) {
        const QString file = ReportTemplate::defaultFileName(table);
        const QString path = QDir(folder).filePath(file);
        if (QFileInfo::exists(path)) { // the user's own design stays
            result.templatesKept << file;
            continue;
        }
        ReportTemplate::defaultFor(table).saveToFile(path);
        written << file;
        result.templatesWritten << file;
    }
    return written;
}

void NewCatalogue::reportStale(CommandIo& io, const QString& command, const Result& result) {
    for (const QString& f : result.staleRemoved)
        io.err << "kelvora-db " << command << ": yarıda kesilmiş bir işin geçici dosyası silindi: " << f
               << "\n";
}

// Each kind of error is written after the command prefix and turned into an exit code; a Refusal
// carries its own code, while DatabaseError and other standard exceptions give Failed.
int NewCatalogue::guarded(const QString& command, CommandIo& io, const std::function<int()>& body) {
    const QString prefix = QStringLiteral("kelvora-db ") + command + QStringLiteral(": ");
    try {
        return body();
    } catch (const Refusal& r) {
        io.err << prefix << r.message << "\n";
        return r.exitCode;
    } catch (const DatabaseError& e) {
        io.err << prefix << e.message() << "\n";
        if (!e.details().isEmpty())
            io.err << "  (" << e.details() << ")\n";
        return Failed;
    } catch (const std::exception& e) {
        io.err << prefix << QString::fromUtf8(e.what()) << "\n";
        return Failed;
    }
}
