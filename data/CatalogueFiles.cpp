/*
 * Keeps a count of open connections per absolute catalogue path, guarded by one mutex, and answers
 * whether a path the user named is one of those catalogues' files. opened() and closed() keep the
 * counts. isInUse() stats the wanted path once and compares it with each open catalogue and its
 * three log names, by device and inode, or by name while the path does not exist.
 */
#include "CatalogueFiles.h"

#include "DatabaseError.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <mutex>
#include <sys/stat.h>

namespace {

const char* const Suffixes[] = {"", "-wal", "-shm", "-journal"};

std::mutex& lock() {
    static std::mutex m;
    return m;
}

QHash<QString, int>& open() { // absolute database path -> connections
    static QHash<QString, int> paths;
    return paths;
}

QString absolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool sameFile(const struct stat& a, const QString& path) {
    struct stat b {};
    return ::stat(QFile::encodeName(path).constData(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

} // namespace

void CatalogueFiles::opened(const QString& databasePath) {
    const std::lock_guard guard(lock());
    // A path seen for the first time starts at 0, so two connections to it give a count of 2.
    ++open()[absolute(databasePath)];
}

void CatalogueFiles::closed(const QString& databasePath) {
    const std::lock_guard guard(lock());
    const auto it = open().find(absolute(databasePath));
    // A close without a matching open is ignored; the path is forgotten when its count reaches 0.
    if (it != open().end() && --it.value() <= 0)
        open().erase(it);
}

bool CatalogueFiles::isInUse(const QString& path) {
    if (path.isEmpty())
        return false;
    const QString wanted = absolute(path);
    struct stat st {};
    // The stat runs before the lock is taken, so the wait on the mutex does not include it.
    const bool exists = ::stat(QFile::encodeName(wanted).constData(), &st) == 0;
    const std::lock_guard guard(lock());
    for (auto it = open().cbegin(); it != open().cend(); ++it) {
        for (const char* suffix : Suffixes) {
            const QString file = it.key() + QLatin1String(suffix);
            // A path reached through a link or another spelling matches by device and inode; a
            // -wal that does not exist yet matches only by its absolute name.
            if (exists ? sameFile(st, file) : file == wanted)
                return true;
        }
    }
    return false;
}

void CatalogueFiles::refuseInUse(const QString& path, const QString& use) {
    if (!isInUse(path))
        return;
    throw DatabaseError(QStringLiteral("%1 Kelvora'nın açık katalog dosyalarından biri; %2 kullanılamaz. "
                                       "Başka bir dosya seçin")
                            .arg(QFileInfo(path).fileName(), use));
}
