#pragma once

// A SQLite VFS for tests that wraps the platform's default one and fails on command, under the engine
// (as SQLite's own test_vfs.c does): the Nth read or write of the catalogue or its WAL from now returns
// an error, or reads come back damaged. Installed as the default VFS, so every connection of the test
// process, Qt SQL's included, goes through it. Not thread-safe; tests drive it from one thread.
namespace FaultVfs {
void install(); // once per process; later calls do nothing

// From the (after+1)th read/write counted from now on, every one fails with code (an SQLITE_IOERR_* or
// SQLITE_BUSY / SQLITE_FULL ...) until reset().
void failReads(int after, int code);
void failWrites(int after, int code);
// From the (after+1)th read on, reads succeed but return damaged bytes.
void damageReads(int after);
void reset(); // everything works again

int reads();  // reads of catalogue and WAL files since the last reset
int writes(); // writes likewise
} // namespace FaultVfs
