#pragma once

#include "ChangeFeed.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <map>
#include <memory>

struct sqlite3;

// The program's one database connection (the login window's ADOConnection1): DATA.tnv in the
// working directory, SQLite in WAL mode; or, when that folder holds Sunucu.ini, the PostgreSQL catalogue
// it names (it wins over DATA.tnv). It never creates the file or its tables. While another program
// holds the write lock, a write waits up to BusyTimeoutMs in short steps, calling the busy hook between
// them, and then fails with the engine's "locked" error.
class Connection {
public:
    explicit Connection(QString name = QStringLiteral("ADOConnection1"),
                        QString fileName = QStringLiteral("DATA.tnv"));
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& name() const { return name_; }
    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& fileName); // closes first

    // Opens the file or connects to the folder's server (does nothing when open); throws DatabaseError
    // with a message that says what to do.
    void open();
    // Opens on a backend made and connected elsewhere (a catalogue on a server); closes first.
    void open(std::unique_ptr<Backend> backend);
    void close();
    bool isOpen() const;
    // True while open on a server catalogue (Sunucu.ini): only the backend reaches it, handle() is nullptr.
    bool onServer() const { return onServer_; }
    // Where the catalogue is, as messages name it: the DATA.tnv file name, or the server's host:port.
    QString catalogueName() const;

    // Calls handler from the event loop with the records other programs wrote, while open on an engine
    // that tells them (a server; nothing on DATA.tnv). Returns an id for unwatchOthers(), 0 when nothing
    // will be told.
    int watchOthers(ChangeFeed::Handler handler);
    void unwatchOthers(int id);
    // Calls hook at each close, before the engine goes, so what holds its statements gives them back (a
    // statement left alive would keep the file open past the close). Returns an id for forgetOnClose().
    int onClose(std::function<void()> hook);
    void forgetOnClose(int id);

    QSqlDatabase& db() { return db_; }
    // The engine the record sets read and write through; valid while open. Throws DatabaseError, saying
    // what to do, while closed.
    Backend& backend();
    // The raw SQLite handle, for the modules only SQLite has (full-text index, kept counts, backup);
    // nullptr while closed and on a server.
    sqlite3* handle() const;

    static constexpr int BusyTimeoutMs = 5000;
    static constexpr int BusyStepMs = 20;

    // Called between the steps of a wait for the write lock, with the time waited so far: lets the program
    // show that it is waiting. It must not use the waiting connection (SQLite forbids it) and must not
    // throw. One hook for the whole program; empty by default.
    using BusyHook = std::function<void(int waitedMs)>;
    static void setBusyHook(BusyHook hook);
    // True while this connection's busy hook runs: reads that would use the connection must wait.
    bool waitingForLock() const { return inBusyHook_; }

    // The journal mode SQLite actually gave ("wal", or "delete" where the file system cannot share memory).
    const QString& journalMode() const { return journalMode_; }

    // True while a record set's read batch holds a read snapshot open on this connection.
    bool readBatchOpen = false;

    // Throws when path is not a usable SQLite catalogue (missing, Jet, not SQLite); nothing is written.
    // A catalogue this process already has open is not read again (see CatalogueFiles).
    static void checkFile(const QString& path);

    // Throws, before a write, when the -wal or -shm file this connection works with is no longer the one
    // on disk: another program removed it, so a save would land in a deleted file and be lost.
    void ensureLogFilesOnDisk();

private:
    void openServer(const QString& folder);
    static int onBusy(void* connection, int calls);
    struct FileId {
        quint64 dev = 0;
        quint64 ino = 0;
        bool valid = false;
        bool operator==(const FileId&) const = default;
    };
    static FileId fileId(const QString& path);
    bool logFilesOnDisk() const;
    sqlite3* driverHandle() const;

    QString name_;
    QString fileName_;
    QString connectionName_;
    QSqlDatabase db_;
    // Made at open for the engine the catalogue is kept in (SQLite here), dropped at close.
    std::unique_ptr<Backend> backend_;
    bool onServer_ = false;
    // The password dialog was cancelled for this server: later opens fail at once instead of asking again.
    QString declinedServer_;
    std::unique_ptr<ChangeFeed> feed_; // started by the first watcher; dropped before the backend
    bool feedTried_ = false;
    std::map<int, std::function<void()>> closeHooks_;
    int lastCloseHook_ = 0;
    QString journalMode_;
    QElapsedTimer busySince_;
    bool inBusyHook_ = false;
    QString openedPath_; // absolute, while open
    FileId wal_, shm_;   // as they were when the engine opened them
};
