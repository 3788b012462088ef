#pragma once

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

// The program's one database connection (the login window's ADOConnection1): DATA.tnv in the
// working directory, SQLite in WAL mode with a busy timeout. It never creates the file or its tables.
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

    // Opens the file (does nothing when open); throws DatabaseError with a message that says what to do.
    void open();
    void close();
    bool isOpen() const;

    QSqlDatabase& db() { return db_; }
    sqlite3* handle() const; // the raw handle for the hot paths; nullptr while closed

    static constexpr int BusyTimeoutMs = 5000;

    // The journal mode SQLite actually gave ("wal", or "delete" where the file system cannot share memory).
    const QString& journalMode() const { return journalMode_; }

    // True while a record set's read batch holds a read snapshot open on this connection.
    bool readBatchOpen = false;

    // Throws when path is not a usable SQLite catalogue (missing, Jet, not SQLite); nothing is written.
    static void checkFile(const QString& path);

private:
    QString name_;
    QString fileName_;
    QString connectionName_;
    QSqlDatabase db_;
    QString journalMode_;
};
