/*
 * Takes copies of an SQLite catalogue while it stays in use, and keeps the dated daily copies in
 * their folder. copy() opens the source through the local Db wrapper and holds one read
 * transaction on it. It drives SQLite's online backup step by step into a hidden temporary file
 * beside the target, or straight into the target with intoTarget. It checks the result with
 * checkOpen, syncs it and only then gives it the target's name; any throw removes what was
 * written. daily() prunes the history, copies to a .yeni name, renames that over today's name and
 * rotates; rotation reads the folder through copies() and dailyPattern().
 */
#include "CatalogueBackup.h"

#include "DatabaseError.h"
#include "History.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sqlite3.h>
#include <unistd.h>

namespace {
// Gives every path as an absolute, cleaned path with the platform's separators, so each message
// names a file the same way whatever form the caller passed.
QString shown(const QString& path) {
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

// A raw connection closed on every way out.
class Db {
public:
    // On a failed open SQLite may still have made a handle that holds the error text, so the text
    // is read from it before it is closed. The handle is closed here because a throwing
    // constructor never reaches the destructor.
    Db(const QString& path, int flags) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr) != SQLITE_OK) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_close(db_);
            db_ = nullptr;
            throw DatabaseError(
                QStringLiteral("%1 açılamadı. Dosyanın ve klasörünün izinlerini denetleyin").arg(shown(path)),
                why);
        }
        // A statement waits up to 5 seconds for another connection's lock before it fails as busy.
        sqlite3_busy_timeout(db_, 5000);
    }
    ~Db() { sqlite3_close(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;
    // Converts implicitly, so the wrapper can be passed straight to the sqlite3_* calls that take
    // a handle.
    operator sqlite3*() const { return db_; }

    // Runs sql and returns the first column of every row as text. A failed prepare throws, and so
    // does a step that ends in anything but done; in that case the statement is finalized before
    // the throw.
    QStringList rows(const char* sql) {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK)
            throw DatabaseError(QStringLiteral("Veritabanı okunamadı: bozuk ya da SQLite dosyası değil"),
                                QString::fromUtf8(sqlite3_errmsg(db_)));
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw DatabaseError(QStringLiteral("Veritabanı okunamadı: bozuk ya da kilitli"),
                                QString::fromUtf8(sqlite3_errmsg(db_)));
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

void checkOpen(Db& db, const QString& path) {
    // The check stops after 5 problems. A sound file gives exactly one row, ok, so anything else
    // throws, for example two problem lines, which become the details.
    const QStringList integrity = db.rows("PRAGMA integrity_check(5)");
    if (integrity != QStringList{QStringLiteral("ok")})
        throw DatabaseError(QStringLiteral("%1 bozuk: SQLite'ın bütünlük denetimi sorun buldu. Başka bir "
                                           "yedek seçin")
                                .arg(shown(path)),
                            integrity.join(QLatin1Char('\n')));
    // Table names are unique in sqlite_master, so 3 rows means all three tables exist; a file with
    // only two of them gives 2 and is refused.
    const QStringList tables = db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN "
                                       "('Kullanici', 'Hastalik', 'Bitkiler')");
    if (tables.size() != 3)
        throw DatabaseError(QStringLiteral("%1 bir Kelvora kataloğu değil (Kullanici, Hastalik ve Bitkiler "
                                           "tabloları yok). Doğru dosyayı seçin")
                                .arg(shown(path)));
}

// Flushes a file to disk, or, given a folder path, the folder's entry list. A path that cannot be
// opened is passed over without an error.
void syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Matches only the dated names themselves, so .yeni files and hidden temporary copies are never
// counted by due() or removed by rotate().
const QRegularExpression& dailyPattern() {
    static const QRegularExpression re(QStringLiteral("^DATA-(\\d{4}-\\d{2}-\\d{2})\\.tnv$"));
    return re;
}

// The dated copies in folder, newest first.
QList<std::pair<QDate, QString>> copies(const QString& folder) {
    QList<std::pair<QDate, QString>> out;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        const auto m = dailyPattern().match(name);
        // A name that fits the pattern but names no real day, such as DATA-2027-02-30.tnv, gives
        // an invalid date and is left out.
        const QDate d = m.hasMatch() ? QDate::fromString(m.captured(1), Qt::ISODate) : QDate();
        if (d.isValid())
            out.append({d, name});
    }
    // Sorted by the date in the name, not by file time; each day has only one name, so no two
    // entries tie.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return out;
}
} // namespace

// Only checks that Sunucu.ini exists in the folder; its content is not read.
bool CatalogueBackup::serverFolder(const QString& folder) {
    return QFileInfo::exists(QDir(folder).filePath(QStringLiteral("Sunucu.ini")));
}

void CatalogueBackup::checkCatalogue(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("%1 okunamıyor: %2. Dosyanın yolunu ve okuma iznini denetleyin")
                                .arg(shown(path), f.errorString()));
    // A file whose first bytes are not SQLite's header text is refused before SQLite is asked to
    // open it.
    if (!f.read(16).startsWith("SQLite format 3"))
        throw DatabaseError(QStringLiteral("%1 bir Kelvora kataloğu ya da yedeği değil (dosya başlığı "
                                           "tanınmadı). Doğru dosyayı seçin")
                                .arg(shown(path)));
    f.close();
    // Opened read-only, so checking a file never changes it.
    Db db(path, SQLITE_OPEN_READONLY);
    checkOpen(db, path);
}

CatalogueBackup::Result CatalogueBackup::copy(const QString& source, const QString& target,
                                              const Options& options) {
    // An existing target is refused, except with intoTarget when it is still empty: a 0-byte file
    // passes, while 1 byte or more throws.
    if (QFileInfo::exists(target) && !(options.intoTarget && QFileInfo(target).size() == 0))
        throw DatabaseError(
            QStringLiteral("%1 zaten var; üzerine yazılmadı. Başka bir dosya adı verin").arg(shown(target)));
    QElapsedTimer clock;
    clock.start();
    Result result;
    // Without intoTarget, the copy is built under a hidden name in the target's own folder. For
    // target DATA.tnv that is .DATA.tnv- followed by the first 12 characters of a fresh UUID, so
    // the final rename stays inside one folder and a half-written copy never carries the target's
    // name.
    const QString temp = options.intoTarget ? target
                                            : QFileInfo(target).absolutePath() + QStringLiteral("/.") +
                                                  QFileInfo(target).fileName() + QLatin1Char('-') +
                                                  QUuid::createUuid().toString(QUuid::Id128).left(12);
    // Removes the temporary file and the log files SQLite may have made beside it. With
    // intoTarget, the temporary file is the target itself.
    auto cleanUp = [&] {
        for (const char* s : {"", "-journal", "-wal", "-shm"})
            QFile::remove(temp + QLatin1String(s));
    };
    try {
        Db src(source, SQLITE_OPEN_READWRITE);
        // One read transaction for the whole copy: a consistent snapshot that the other writers do not
        // disturb (in WAL they go on writing; without it every write would restart the copy).
        if (sqlite3_exec(src, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DatabaseError(QStringLiteral("%1 okunamadı").arg(shown(source)),
                                QString::fromUtf8(sqlite3_errmsg(src)));
        // In SQLite, BEGIN alone takes no snapshot; the first read does, so this read fixes the
        // snapshot before the backup starts.
        src.rows("SELECT count(*) FROM sqlite_master");
        {
            // The destination is closed at the end of this block, before the source commits and
            // before the file is synced and renamed.
            Db dst(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
            if (!b)
                throw DatabaseError(QStringLiteral("Yedek başlatılamadı: %1").arg(shown(target)),
                                    QString::fromUtf8(sqlite3_errmsg(dst)));
            int rc = SQLITE_OK;
            // Busy and locked results are retried at the next step, and done ends the loop. Any
            // other code also ends the loop and is reported as an error below.
            while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                QElapsedTimer step;
                step.start();
                // With the default 1024 pages per step, a 10,000-page catalogue takes 10 steps,
                // and progress reports 1024, 2048, up to 10,000 of 10,000.
                rc = sqlite3_backup_step(b, options.pagesPerStep);
                ++result.steps;
                // Only the time inside one backup step is measured, not the pause after it.
                result.longestStepMs = std::max(result.longestStepMs, step.elapsed());
                if (options.progress)
                    options.progress(sqlite3_backup_pagecount(b) - sqlite3_backup_remaining(b),
                                     sqlite3_backup_pagecount(b));
                // Stop is asked only between the steps of an unfinished copy, so a copy that has
                // just completed is kept. The backup is finished before the throw so its object is
                // freed, and the catch removes the file.
                if (rc != SQLITE_DONE && options.stop && options.stop()) {
                    sqlite3_backup_finish(b);
                    throw DatabaseError(QStringLiteral("Yedek yarıda bırakıldı; program kapanıyor"));
                }
                // There is no pause after the last step.
                if (rc != SQLITE_DONE && options.pauseMs > 0)
                    sqlite3_sleep(options.pauseMs);
            }
            // Finishing frees the backup object in every case; success is decided by the loop's
            // last code, not by what finish returns.
            sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE)
                throw DatabaseError(QStringLiteral("Yedek alınamadı: %1. Diskte yer olduğunu ve klasörün "
                                                   "yazılabilir olduğunu denetleyin")
                                        .arg(shown(target)),
                                    QString::fromUtf8(sqlite3_errstr(rc)));
            // A backup is one file on its own: no log beside it.
            dst.rows("PRAGMA journal_mode=DELETE");
            // Messages name the target, though the file checked is still the temporary one.
            checkOpen(dst, target);
        }
        // Ends the read snapshot on the source; its result is not checked.
        sqlite3_exec(src, "COMMIT", nullptr, nullptr, nullptr);
        // The data are flushed to disk before the rename, so the target name is never given to a
        // file whose content has not been flushed.
        syncFile(temp);
        if (!options.intoTarget) {
            if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0)
                throw DatabaseError(
                    QStringLiteral("Yedek %1 adına taşınamadı. Klasörün yazma iznini denetleyin")
                        .arg(shown(target)));
            // Syncing the folder writes the rename itself to disk.
            syncFile(QFileInfo(target).absolutePath());
        }
    } catch (...) {
        // Any exception, a DatabaseError or another kind, removes what was written and is rethrown
        // unchanged.
        cleanUp();
        throw;
    }
    result.path = target;
    // The size is read after the rename, from the final file.
    result.bytes = QFileInfo(target).size();
    result.elapsedMs = clock.elapsed();
    return result;
}

QString CatalogueBackup::folderFor(const QString& catalogue) {
    return QFileInfo(catalogue).absoluteDir().filePath(QLatin1String(FolderName));
}

QString CatalogueBackup::dailyName(const QDate& day) {
    // For 2027-01-05 this gives DATA-2027-01-05.tnv, the form that dailyPattern matches.
    return QStringLiteral("DATA-%1.tnv").arg(day.toString(Qt::ISODate));
}

bool CatalogueBackup::due(const QString& folder) {
    const auto all = copies(folder);
    if (all.isEmpty())
        return true;
    QDateTime newest;
    // The newest file time decides, not the newest date in a name. A copy written 23 hours ago
    // makes the folder not due; one written 24 hours ago or more makes it due.
    for (const auto& c : all)
        newest = std::max(newest, QFileInfo(QDir(folder).filePath(c.second)).lastModified());
    return newest.secsTo(QDateTime::currentDateTime()) >= 24 * 3600;
}

QStringList CatalogueBackup::rotate(const QString& folder) {
    const auto all = copies(folder);
    QStringList removed;
    std::map<std::pair<int, int>, bool> weeks; // ISO year and week already kept
    int daily = 0;
    // Walking newest first, the first 7 copies are always kept as daily ones. After them, the
    // newest copy of each new ISO week is kept until 4 weeks are held; every other copy is
    // removed.
    for (const auto& [day, name] : all) {
        if (daily < 7) {
            ++daily;
            continue;
        }
        // The ISO year can differ from the calendar year: 2027-01-01 is in week 53 of 2026.
        int year = 0;
        const int week = day.weekNumber(&year);
        // If the 8th and 9th copies fall in the same ISO week, the 8th is kept and the 9th
        // removed. Weeks of the first 7 copies are not recorded, so a later copy can still keep a
        // week those daily copies touch.
        if (!weeks.count({year, week}) && weeks.size() < 4) {
            weeks[{year, week}] = true;
            continue;
        }
        // A copy that cannot be removed stays, and is left out of the returned list.
        if (QFile::remove(QDir(folder).filePath(name)))
            removed << name;
    }
    return removed;
}

qint64 CatalogueBackup::pruneHistory(const QString& catalogue) {
    // Opens the live catalogue read-write with the 5-second busy wait, and runs History::ensure
    // before the prune.
    Db db(catalogue, SQLITE_OPEN_READWRITE);
    History::ensure(db);
    return History::prune(db);
}

CatalogueBackup::Result CatalogueBackup::daily(const QString& catalogue, const Options& options) {
    const QString folder = folderFor(catalogue);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw DatabaseError(
            QStringLiteral("Yedek klasörü %1 oluşturulamadı. Klasörün yazma iznini denetleyin")
                .arg(shown(folder)));
    // Temporary copies of a backup killed on the way (an hour old: not one running now) are removed.
    for (const QFileInfo& left : QDir(folder).entryInfoList(
             {QStringLiteral(".DATA-*"), QStringLiteral("DATA-*.yeni")}, QDir::Files | QDir::Hidden))
        if (left.lastModified().secsTo(QDateTime::currentDateTime()) > 3600)
            QFile::remove(left.absoluteFilePath());
    // Pruning comes before the copy, so today's copy holds the pruned history.
    const qint64 pruned = pruneHistory(catalogue);
    const QString target = QDir(folder).filePath(dailyName(QDate::currentDate()));
    // Today's earlier copy gives way to the newer one only once that is complete.
    const QString fresh = target + QStringLiteral(".yeni");
    // copy() refuses an existing target, so a .yeni file left by an earlier failed run is removed
    // first.
    QFile::remove(fresh);
    Result r = copy(catalogue, fresh, options);
    // Until this rename succeeds, today's earlier copy keeps its name; the rename replaces it in
    // one step.
    if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(fresh);
        throw DatabaseError(
            QStringLiteral("Yedek %1 adına taşınamadı. Klasörün yazma iznini denetleyin").arg(shown(target)));
    }
    r.path = target;
    r.historyPruned = pruned;
    // Rotation runs after the new copy has its name, so the new copy counts among the 7 kept.
    r.removed = rotate(folder);
    return r;
}
