/*
 * A SQLite VFS that wraps the default one and can make reads or writes of the main database and
 * its WAL fail, or return damaged data, after a chosen number of calls. install registers it once
 * as the new default by copying the base VFS and replacing only xOpen. Each opened file gets a
 * File header followed, in the same allocation, by the base VFS's own file structure, and every
 * I/O method forwards to that inner structure. One process-wide Plan holds the countdowns, the
 * error codes and the counts of watched reads and writes; failReads, failWrites and damageReads
 * arm it, and reset disarms it and zeroes the counts. Files of other kinds pass straight through,
 * uncounted.
 */
#include "FaultVfs.h"

#include <cstring>
#include <sqlite3.h>

namespace {
struct Plan {
    int readsLeft = -1; // -1: not armed
    int readCode = SQLITE_OK;
    // damageReads and failReads share readsLeft; the later call decides whether a due read fails
    // or is damaged.
    bool damage = false;
    int writesLeft = -1;
    int writeCode = SQLITE_OK;
    // Count every watched call, armed or not, including the ones made to fail.
    int reads = 0;
    int writes = 0;
} plan;

// Null until install; also what makes a second install return at once.
sqlite3_vfs* base = nullptr;
sqlite3_vfs faulty;

struct File {
    sqlite3_file file; // must be first: SQLite sees this
    sqlite3_file* real;
    // Set from the open flags, so journals and temporary files are never counted or failed.
    bool watched; // the catalogue or its WAL
};

sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->real;
}

// True when this call is to fail (or be damaged): the counter runs down to zero and stays there.
bool due(int& left) {
    // With after = 2, calls one and two pass (left goes 2, 1, 0) and the third and every later
    // call is due.
    if (left < 0)
        return false;
    if (left == 0)
        return true;
    --left;
    return false;
}

int xClose(sqlite3_file* f) {
    // The inner structure may hold no methods when its open failed partway; then there is nothing
    // to close.
    const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
    return rc;
}
int xRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    auto* file = reinterpret_cast<File*>(f);
    if (file->watched) {
        ++plan.reads;
        if (due(plan.readsLeft)) {
            if (!plan.damage)
                return plan.readCode;
            // The real read runs and its code is kept, so SQLite sees a success but gets bytes
            // overwritten with one fixed value.
            const int rc = real(f)->pMethods->xRead(real(f), buf, n, off);
            std::memset(buf, 0xA5, static_cast<size_t>(n));
            return rc;
        }
    }
    return real(f)->pMethods->xRead(real(f), buf, n, off);
}
int xWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    auto* file = reinterpret_cast<File*>(f);
    if (file->watched) {
        ++plan.writes;
        if (due(plan.writesLeft))
            return plan.writeCode;
    }
    return real(f)->pMethods->xWrite(real(f), buf, n, off);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int l) {
    return real(f)->pMethods->xLock(real(f), l);
}
int xUnlock(sqlite3_file* f, int l) {
    return real(f)->pMethods->xUnlock(real(f), l);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), pg, sz, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int del) {
    return real(f)->pMethods->xShmUnmap(real(f), del);
}
// No memory-mapped reads: every page read must pass through xRead to be counted.
int xFetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    return SQLITE_OK;
}
int xUnfetch(sqlite3_file*, sqlite3_int64, void*) {
    return SQLITE_OK;
}

// Version 3 of the method table, the one that includes the shared-memory and fetch methods.
const sqlite3_io_methods methods = {3,
                                    xClose,
                                    xRead,
                                    xWrite,
                                    xTruncate,
                                    xSync,
                                    xFileSize,
                                    xLock,
                                    xUnlock,
                                    xCheckReservedLock,
                                    xFileControl,
                                    xSectorSize,
                                    xDeviceCharacteristics,
                                    xShmMap,
                                    xShmLock,
                                    xShmBarrier,
                                    xShmUnmap,
                                    xFetch,
                                    xUnfetch};

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    // The inner file structure starts right after the header; install sizes szOsFile to hold both.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->watched = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL)) != 0;
    // The inner structure is zeroed before the base open fills it.
    std::memset(file->real, 0, static_cast<size_t>(base->szOsFile));
    const int rc = base->xOpen(base, name, file->real, flags, outFlags);
    // SQLite calls xClose only when pMethods is set: leave it unset when the real open failed.
    f->pMethods = rc == SQLITE_OK && file->real->pMethods ? &methods : nullptr;
    return rc;
}
} // namespace

void FaultVfs::install() {
    if (base)
        return;
    base = sqlite3_vfs_find(nullptr);
    // A copy of the base, so every method but xOpen stays the base's own.
    faulty = *base;
    faulty.zName = "kelvora-faults";
    // Room for the File header plus the base VFS's own file structure behind it.
    faulty.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
    faulty.xOpen = xOpen;
    faulty.pAppData = nullptr;
    faulty.pNext = nullptr;
    // Registered as the default, so connections opened afterwards without naming a VFS go through
    // it.
    sqlite3_vfs_register(&faulty, 1);
}

// Leaves the write plan as it is; after = 0 fails the very next watched read.
void FaultVfs::failReads(int after, int code) {
    plan.readsLeft = after;
    plan.readCode = code;
    plan.damage = false;
}

void FaultVfs::failWrites(int after, int code) {
    plan.writesLeft = after;
    plan.writeCode = code;
}

void FaultVfs::damageReads(int after) {
    plan.readsLeft = after;
    plan.damage = true;
}

void FaultVfs::reset() {
    // Also zeroes the read and write counts.
    plan = Plan();
}

int FaultVfs::reads() {
    return plan.reads;
}

int FaultVfs::writes() {
    return plan.writes;
}
