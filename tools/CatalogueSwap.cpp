/*
 * Implements the catalogue file steps with POSIX calls. A stale temporary is recognised by its
 * name and by a flock that succeeds, since TemporaryLock holds that same lock while a command is
 * running. openElsewhere collects the device and inode of the catalogue and its side files, then
 * matches them against /proc/locks and against every visible process's fd directory. replace
 * copies permissions to the new file, fsyncs it, links the backup, syncs the folder, renames, and
 * syncs again. settleSideFiles writes leftover SQLite pages into the old file so that they never
 * meet the new one.
 */
#include "CatalogueSwap.h"

#include "DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
// SQLite's side files. They are deleted together with a temporary and are never treated as
// temporaries themselves.
const char* const SideSuffixes[] = {"-journal", "-wal", "-shm"};

// Converts to the local 8-bit file name encoding that the POSIX calls take.
QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Side-file names are refused because they are removed along with their main file. Example:
// .DATA.tnv-x-wal is not a temporary, but .DATA.tnv-x is.
bool isTemporaryName(const QString& name) {
    if (!name.startsWith(QLatin1String(".DATA.tnv-")) && !name.startsWith(QLatin1String(".DATA.tnv.import-")))
        return false;
    for (const char* s : SideSuffixes)
        if (name.endsWith(QLatin1String(s)))
            return false;
    return true;
}

// Returns "?" when the comm file cannot be read, for example when the process has exited or is not
// visible.
QString processName(long pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// Device and inode identify a file regardless of its name, so other paths and hard links to it
// still match.
struct FileId {
    dev_t dev;
    ino_t ino;
};

// Processes holding a lock on one of files, from /proc/locks: nothing is opened, so no lock of this
// process can be dropped by looking.
void lockHolders(const std::vector<FileId>& files, QSet<long>& pids) {
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        // "1: POSIX  ADVISORY  READ 1234 fd:01:1311 128 128"; blocked waiters carry "->".
        if (line.contains("->"))
            continue;
        // simplified collapses runs of spaces. Field 4 is the pid and field 5 is
        // major:minor:inode.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6)
            continue;
        const QList<QByteArray> id = f[5].split(':');
        if (id.size() != 3)
            continue;
        bool ok1 = false, ok2 = false, ok3 = false;
        // Major and minor are hexadecimal and the inode is decimal. Example: fd:01:1311 gives
        // major 253, minor 1, inode 1311.
        const unsigned maj = id[0].toUInt(&ok1, 16), min = id[1].toUInt(&ok2, 16);
        const qulonglong ino = id[2].toULongLong(&ok3);
        if (!ok1 || !ok2 || !ok3)
            continue;
        for (const FileId& file : files)
            if (major(file.dev) == maj && minor(file.dev) == min && file.ino == ino) {
                const long pid = f[4].toLong();
                pids.insert(pid); // -1: an open-file-description lock, owner unknown
            }
    }
}

// Processes with one of files among their open descriptors (those of this user, or all for root).
void openers(const std::vector<FileId>& files, QSet<long>& pids) {
    // Only numeric entries are processes. An fd directory that cannot be opened, such as another
    // user's when not root, is skipped.
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return;
    while (const dirent* e = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        if (*end != '\0' || pid <= 0)
            continue;
        const QByteArray fdDir = "/proc/" + QByteArray(e->d_name) + "/fd";
        DIR* fds = ::opendir(fdDir.constData());
        if (!fds)
            continue;
        while (const dirent* f = ::readdir(fds)) {
            // Skips . and ..
            if (f->d_name[0] == '.')
                continue;
            struct stat st {};
            // stat follows the fd link to the open file itself. A descriptor that closed in the
            // meantime simply fails and is skipped.
            if (::stat((fdDir + '/' + f->d_name).constData(), &st) != 0)
                continue;
            for (const FileId& file : files)
                if (st.st_dev == file.dev && st.st_ino == file.ino)
                    pids.insert(pid);
        }
        ::closedir(fds);
    }
    ::closedir(proc);
}

// Reads errno, so it must be called right after the failing call. This is why replace restores
// errno after its unlink.
[[noreturn]] void failed(const QString& step) {
    throw DatabaseError(QStringLiteral("%1: %2. DATA.tnv değiştirilmedi.")
                            .arg(step, QString::fromLocal8Bit(std::strerror(errno))));
}
} // namespace

CatalogueSwap::TemporaryLock::TemporaryLock(const QString& path) {
    // O_NOFOLLOW refuses a symlink. When another holder already has the lock, the descriptor is
    // closed and no lock is held, and nothing is reported.
    fd_ = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

CatalogueSwap::TemporaryLock::~TemporaryLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

QStringList CatalogueSwap::removeStaleTemporaries(const QString& folder) {
    QStringList removed;
    // An empty folder means the current directory.
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    // QDir::Hidden is needed because every one of these names starts with a dot.
    const QStringList names =
        dir.entryList({QStringLiteral(".DATA.tnv*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isTemporaryName(name))
            continue;
        const QString path = dir.filePath(name);
        // A job still running holds its lock; O_NONBLOCK: the name is ours, but never hang on a FIFO.
        const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // Files that are not regular are left alone. A lock we can take means that no running
        // command holds this file.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // Unlinked while the lock is still held. Side files are removed whether or not they exist,
        // and only the main file's removal is reported.
        bool gone = ::unlink(native(path).constData()) == 0;
        for (const char* s : SideSuffixes)
            ::unlink(native(path + QLatin1String(s)).constData());
        ::close(fd);
        if (gone)
            removed << name;
    }
    return removed;
}

QString CatalogueSwap::openElsewhere(const QString& catalogue) {
    std::vector<FileId> files;
    // Side files that do not exist are skipped. If none of the four exists, nobody can have it
    // open.
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        struct stat st {};
        if (::stat(native(catalogue + suffix).constData(), &st) == 0)
            files.push_back({st.st_dev, st.st_ino});
    }
    if (files.empty())
        return {};
    QSet<long> pids;
    lockHolders(files, pids);
    openers(files, pids);
    // This process is dropped from the set, since it may hold the files itself.
    pids.remove(long(::getpid()));
    QStringList who;
    for (long pid : pids)
        who << (pid > 0 ? QStringLiteral("%1 numaralı işlem (%2)").arg(pid).arg(processName(pid))
                        : QStringLiteral("başka bir işlem (kilidinin sahibi bilinmiyor)"));
    who.sort();
    return who.join(QStringLiteral(", "));
}

void CatalogueSwap::replace(const QString& newFile, const QString& target, const QString& backup) {
    struct stat old {};
    // lstat rather than stat, so a symlink at target is seen as a link and refused.
    if (::lstat(native(target).constData(), &old) != 0)
        failed(QStringLiteral("%1 okunamadı").arg(target));
    if (!S_ISREG(old.st_mode))
        throw DatabaseError(
            QStringLiteral("%1 sıradan bir dosya değil (bağ ya da aygıt); DATA.tnv değiştirilmedi. "
                           "Dosyayı kendiniz taşıyıp yeniden deneyin.")
                .arg(target));
    // The new catalogue takes the old one's permissions, and its owner and group where allowed (root).
    if (::chmod(native(newFile).constData(), old.st_mode & 07777) != 0)
        failed(QStringLiteral("Yeni dosyanın izinleri ayarlanamadı"));
    // EPERM is tolerated because only root may give a file away, so the new file then keeps the
    // caller's ownership.
    if (::chown(native(newFile).constData(), old.st_uid, old.st_gid) != 0 && errno != EPERM)
        failed(QStringLiteral("Yeni dosyanın sahibi ayarlanamadı"));
    // The new contents reach the disk before the file takes the catalogue's name.
    const int fd = ::open(native(newFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        failed(QStringLiteral("Yeni dosya diske yazılamadı"));
    }
    ::close(fd);

    // The backup is a second name of the old file: DATA.tnv stays in place until the rename replaces it.
    if (::link(native(target).constData(), native(backup).constData()) != 0)
        failed(QStringLiteral("Yedek %1 oluşturulamadı").arg(backup));
    const QString folder = QFileInfo(target).absolutePath();
    // Makes the backup link durable before the rename.
    syncFolder(folder);
    // Tests stop here to kill the command between the two steps.
    if (const char* delay = std::getenv("KELVORA_TEST_SWAP_DELAY_MS"))
        ::usleep(useconds_t(std::atoi(delay)) * 1000);
    // The rename replaces target in one step. On failure the backup link is removed again, and
    // errno is saved because unlink may change it.
    if (::rename(native(newFile).constData(), native(target).constData()) != 0) {
        const int saved = errno;
        ::unlink(native(backup).constData());
        errno = saved;
        failed(QStringLiteral("Yeni katalog %1 adına taşınamadı").arg(target));
    }
    syncFolder(folder);
    // The old shared-memory index belongs to the old file; nobody has it open (checked before).
    ::unlink(native(target + QStringLiteral("-shm")).constData());
}

void CatalogueSwap::syncFolder(const QString& folder) {
    // Errors are ignored, including a folder that cannot be opened.
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void CatalogueSwap::settleSideFiles(const QString& target) {
    bool pending = false;
    // Only a side file with data counts; a missing or empty one leaves nothing to settle.
    for (const char* s : {"-wal", "-journal"})
        pending = pending || QFileInfo(target + QLatin1String(s)).size() > 0;
    if (!pending)
        return;
    // A unique connection name, so this never clashes with another QSqlDatabase connection.
    const QString name = QStringLiteral("kelvora-settle-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(target);
        if (db.open()) {
            // Connection and query live inside this block because removeDatabase below needs every
            // handle to them destroyed first.
            QSqlQuery q(db);
            // Copies the WAL pages into the catalogue and truncates the WAL.
            q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")); // removes the -wal on close
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Checked again afterwards. A failed open leads here too, and it throws because the side files
    // are still there.
    for (const char* s : {"-wal", "-journal"})
        if (QFileInfo(target + QLatin1String(s)).size() > 0)
            throw DatabaseError(
                QStringLiteral("%1 dosyasının yanında kaydedilmemiş değişiklikler (%2) var ve "
                               "kataloğa yazılamadı; hiçbir şey değişmedi. Kelvora'yı bir kez "
                               "açıp kapatın ya da dosyanın yazma iznini denetleyin.")
                    .arg(QDir::toNativeSeparators(target), QFileInfo(target + QLatin1String(s)).fileName()));
}
