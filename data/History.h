#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

class Backend;
class BackendStatement;
struct TableDef;
struct sqlite3;

// Earlier versions of the disease and plant records. Every save and delete through RecordWriter adds one
// entry, in the writer's transaction: which fields it changed, their earlier values, when (UTC), who
// (the logged-in user) and which running program (its session, for undo). An insert keeps no values, a
// delete keeps the whole record. Pictures are kept once per distinct content (SHA-256) in a table of
// their own. The user list keeps no history: earlier password hashes must not outlive a change.
//
// Versions are rebuilt backwards from the stored record: the state before an entry is the state after
// it with the entry's earlier values put back.
class History {
public:
    enum class Step { Insert, Change, Delete, Restore }; // Restore: a deleted record brought back

    struct Version {
        qint64 entry = 0; // 0: the record as it was before history began (no entry of its own)
        Step step = Step::Change;
        QDateTime when; // UTC
        QString user;
        QString session;
        qint64 undoes = 0;   // the entry this one undid, or 0
        QStringList changed; // fields this step changed
        QVariantList values; // the record after the step (for a delete: as it was deleted)
        QVariantList before; // the record before the step (empty for an insert)
    };

    struct Deleted {
        qint64 entry = 0;
        qint64 id = 0;
        QDateTime when;
        QString user;
        QVariantList values; // the whole record, picture included
    };

    struct Size {
        qint64 entries = 0;
        qint64 pictures = 0;
        qint64 bytes = 0; // pages of both tables (0 where the engine cannot count them)
    };

    // The tables that keep versions: diseases and plants.
    static bool covers(const TableDef& table);
    static QStringList createStatements();
    // Adds the history tables to a catalogue made before them, in one transaction; nothing else changes.
    static void ensure(sqlite3* db);

    // Who writes, for the entries of this program: the logged-in user (empty: the system user's name).
    static void setUser(const QString& user);
    static QString user();
    // This run of the program; entries carry it so that undo finds its own.
    static const QString& session();
    // While one lives, entries written by this thread record that they undo entry.
    class UndoScope {
    public:
        explicit UndoScope(qint64 entry);
        ~UndoScope();
        UndoScope(const UndoScope&) = delete;
        UndoScope& operator=(const UndoScope&) = delete;

    private:
        qint64 previous_;
    };
    // Off only for measuring what the history costs (bench); on by default.
    static void setRecording(bool on);

    // The entries of one table, read and written through backend (the upkeep above is SQLite's own).
    History(Backend& backend, const TableDef& table);

    // Called by RecordWriter inside its transaction. fields are declared field indexes; earlier holds the
    // whole record in declared order (only the listed fields are read from it).
    void inserted(qint64 id, const QVariantList& record, Step step = Step::Insert);
    void changed(qint64 id, const QList<int>& fields, const QVariantList& earlier,
                 const QVariantList& written);
    void deleted(qint64 id, const QVariantList& record);
    // An entry that changes nothing: an undo answered by keeping the other writer's values is done too.
    void unchanged(qint64 id);

    // The versions of one record, newest first.
    QList<Version> versions(qint64 id);
    // Records of the table deleted and not brought back, newest first.
    QList<Deleted> deletedRecords(int limit = 1000);
    // The newest entry of this session on the table not yet undone (and not an undo itself); 0 if none.
    qint64 lastUndoable();
    // The version an entry made, with the state before it.
    Version version(qint64 entry);
    // What an entry wrote, for an undo to check that it is still there: the fields it wrote (all for an
    // insert) and, aligned with the record, their values as written. A picture is compared by content:
    // where current holds the picture written, its bytes; otherwise a value no picture equals.
    struct Written {
        qint64 id = 0;
        Step step = Step::Change;
        QList<int> fields;
        QVariantList values;
    };
    Written written(qint64 entry, const QVariantList& current);

    // Keeps, per record, the newest keepPerRecord entries and every entry newer than keepDays days;
    // removes pictures no entry refers to. Returns the entries removed.
    // The same on any engine (a server catalogue's too); inside the caller's write transaction if one
    // is open, else in one of its own.
    static qint64 prune(sqlite3* db, int keepPerRecord = 100, int keepDays = 365);
    static qint64 prune(Backend& backend, int keepPerRecord = 100, int keepDays = 365);
    static Size size(sqlite3* db);
    static Size size(Backend& backend);

private:
    std::unique_ptr<BackendStatement> prepare(QString sql);
    QVariantList stored(qint64 id, bool& found);
    void add(qint64 id, Step step, const QList<int>& fields, const QVariantList& earlier,
             const QList<int>& writtenFields, const QVariantList& written);
    QString encode(const QList<int>& fields, const QVariantList& values, bool keepPictures, QString* picture);
    QString pictureRef(const QVariant& picture);
    QVariant pictureBytes(const QString& ref);

    Backend& backend_;
    const TableDef& table_;
};
