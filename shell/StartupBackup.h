#pragma once

#include <QString>
#include <functional>

// The daily copy of the catalogue taken at start-up when the newest one in Yedekler/ is older than a day
// (CatalogueBackup::daily). It runs on a thread of its own, in steps, so the windows stay responsive; a
// failure is a note for the status bar, never a stop. A server folder (Sunucu.ini) is left alone: its
// backups are the server's.
namespace StartupBackup {
// Starts the copy of catalogue when it is due; note is called on the GUI thread with what to tell the
// user (only on failure). The program waits for an unfinished copy to give up when it ends.
void start(const QString& catalogue, std::function<void(const QString&)> note);
} // namespace StartupBackup
