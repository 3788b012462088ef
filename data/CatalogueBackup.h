#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

// Copies of DATA.tnv taken while it is in use, with SQLite's online backup: one consistent snapshot,
// copied a few hundred pages at a time with a short pause between the steps, so that the program and
// other writers go on working (in WAL they never wait for the copy). Every copy passes the engine's
// integrity check before it takes its name. Daily copies live in "Yedekler" beside the catalogue, named
// by date (DATA-2026-12-13.tnv); the last 7 daily and 4 weekly ones are kept.
namespace CatalogueBackup {

inline constexpr char FolderName[] = "Yedekler";

struct Options {
    int pagesPerStep = 1024; // 4 MB of 4 KB pages
    int pauseMs = 2;         // between steps: room for the other writers
    std::function<void(qint64 done, qint64 total)> progress;
    std::function<bool()> stop; // true: give up between two steps (the program is ending)
    // The target is the caller's own temporary file (empty, or not there yet), which the caller locks and
    // renames: the copy is written straight into it, with no temporary file of its own that a kill would
    // leave behind under a name the caller does not know.
    bool intoTarget = false;
};

struct Result {
    QString path;
    qint64 bytes = 0;
    int steps = 0;
    qint64 longestStepMs = 0;
    qint64 elapsedMs = 0;
    qint64 historyPruned = 0;
    QStringList removed; // older backups removed by the rotation
};

// True when folder is a server catalogue's folder (Sunucu.ini): its backups are the server's.
bool serverFolder(const QString& folder);

// Copies the catalogue at source into target, which must not exist (or, with intoTarget, be empty).
// Throws DatabaseError; on failure nothing is left at target.
Result copy(const QString& source, const QString& target, const Options& options = {});

// Throws DatabaseError saying what is wrong when path is not a sound Kelvora catalogue.
void checkCatalogue(const QString& path);

QString folderFor(const QString& catalogue); // Yedekler beside it
QString dailyName(const QDate& day);         // DATA-yyyy-MM-dd.tnv
// True when the newest copy in folder is older than a day (or there is none).
bool due(const QString& folder);
// Removes the copies beyond the last 7 daily and 4 weekly ones; returns the names removed.
QStringList rotate(const QString& folder);

// Applies the history's pruning rule (History::prune) to the catalogue; returns the entries removed.
qint64 pruneHistory(const QString& catalogue);

// The daily copy: prunes the catalogue's history, copies into Yedekler (replacing today's copy when
// there is one), rotates. Throws DatabaseError.
Result daily(const QString& catalogue, const Options& options = {});

} // namespace CatalogueBackup
