#pragma once

#include <QString>
#include <QStringList>

// The file-level steps the catalogue commands share: temporary files that survive a kill only until the
// next command, the check that no other program has a catalogue open, and the swap of a new catalogue
// onto an old one that keeps a DATA.tnv in place at every instant.
namespace CatalogueSwap {

// Holds an flock() lock on a temporary file for as long as the command that writes it runs: the next
// command in the folder tells a live job's file from one left behind by a killed process by that lock.
// flock() and SQLite's fcntl() locks are independent, and this descriptor is closed only once the file's
// SQLite connection is closed, so closing it never drops one of SQLite's locks.
class TemporaryLock {
public:
    TemporaryLock() = default;
    explicit TemporaryLock(const QString& path);
    ~TemporaryLock();
    TemporaryLock(const TemporaryLock&) = delete;
    TemporaryLock& operator=(const TemporaryLock&) = delete;

private:
    int fd_ = -1;
};

// Removes the temporary catalogues (".DATA.tnv-*", ".DATA.tnv.import-*" with SQLite's side files) of
// commands that are no longer running; returns the names removed, for a note to the user.
QStringList removeStaleTemporaries(const QString& folder);

// Who else has the catalogue open, in Turkish ("1234 numaralı işlem (kelvora)"), or empty. Looks at the
// open files of every process this user may see, and at the lock every SQLite connection in WAL mode
// holds on the -shm file (which also shows other users' programs). Never opens the catalogue itself.
QString openElsewhere(const QString& catalogue);

// Puts newFile in place of target, keeping the old one as backup (a hard link made first, so that a
// DATA.tnv exists at every instant, then one rename). newFile gets the old file's permissions and, when
// allowed, its owner. Throws DatabaseError naming the step that failed; on failure target is unchanged.
void replace(const QString& newFile, const QString& target, const QString& backup);

// Unsaved pages of an old catalogue (a -wal or hot -journal left by a crash) are written into it before it
// is replaced: they belong to the old file, and must never meet the new one under the same name. Throws
// DatabaseError when they cannot be.
void settleSideFiles(const QString& target);

// fsync() of a folder, so that renames and links in it are on disk.
void syncFolder(const QString& folder);
} // namespace CatalogueSwap
