#pragma once

#include <QByteArray>
#include <QString>

// Reads a picture file the user chose, within bounds: only a regular file (a FIFO or a device would
// block the window for ever), at most MaxSize bytes, and never a file of the open catalogue (DATA.tnv
// and SQLite's side files are not pictures, and a descriptor opened and closed on them would drop
// SQLite's locks). Nothing is opened before those checks pass on the name.
namespace PictureFile {
inline constexpr qint64 MaxSize = 64 * 1024 * 1024; // far above any photograph; keeps memory in check

// Throws DatabaseError: "Cannot open file %1" when it cannot be read, a Turkish reason otherwise.
QByteArray read(const QString& path);

// Whether path is named like a catalogue or one of its side files (DATA.tnv, -wal, -shm, -journal): such
// a file is refused even when no catalogue of this process is open on it (CatalogueFiles::isInUse).
bool isCatalogueName(const QString& path);
} // namespace PictureFile
