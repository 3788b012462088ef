#pragma once

#include "DatabaseError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>

// A prepared statement of a Backend. Errors are thrown as DatabaseError: a Turkish message that says what
// to do, the engine's own words in its details.
class BackendStatement {
public:
    virtual ~BackendStatement() = default;

    virtual void reset() = 0;                                // ready to run again, bindings cleared
    virtual void bind(int index, const QVariant& value) = 0; // 1-based; invalid/null binds NULL, bytes a blob
    virtual void bindText(int index, const QString& text) = 0;
    virtual void bindInt(int index, qint64 value) = 0;
    virtual bool step() = 0; // true while a row is available
    void run() {
        while (step()) {
        }
    }

    virtual int columnCount() const = 0;
    virtual qint64 columnInt(int col) const = 0;
    virtual QVariant column(int col, bool asText) const = 0; // NULL -> invalid QVariant; asText: QString
};

// A record another program wrote, as the server tells it (table as Schema spells it).
struct BackendChange {
    enum class Kind { Insert, Update, Delete };
    QString table;
    qint64 id = 0;
    Kind kind = Kind::Update;
    bool operator==(const BackendChange&) const = default;
};

// What the record sets, the writer and the keepers of derived rows need from a database engine, and
// nothing more: statements, transactions, and the few things the engines spell differently. SQL given to
// prepare() is written once for every engine: parameters as ?N (1-based) or ?, identifiers through
// quote(), engine-specific conditions through the helpers below; a backend translates the rest.
class Backend {
public:
    enum class Engine { Sqlite, Postgres };

    virtual ~Backend() = default;
    virtual Engine engine() const = 0;

    // Distinct for every backend made in this process, even one made where a closed one lay: statements
    // kept from open to open are known by it to belong to this backend.
    quint64 serial() const { return serial_; }

    virtual std::unique_ptr<BackendStatement> prepare(const QString& sql) = 0;
    // For a prepared statement whose best plan does not hang on its parameters' values (a range on one
    // index, a short LIMIT): a server that would plan it anew at every run plans it once. An engine that
    // plans at prepare ignores it.
    virtual void planOnce(const QString& sql) { Q_UNUSED(sql) }
    virtual void exec(const QString& sql) = 0; // no parameters, results dropped
    // A table or field name as this engine's SQL must spell it.
    virtual QString quote(const QString& identifier) const = 0;

    // A write transaction that holds the write lock from its start, so what it reads cannot change
    // before its commit (SQLite: BEGIN IMMEDIATE). Not nested.
    virtual void beginWrite() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    virtual bool inTransaction() const = 0;

    // One read snapshot over many reads (ReadSnapshot). False when a transaction is open already.
    virtual bool beginRead() = 0;
    virtual void endRead() noexcept = 0;

    // The fields of a table as stored (empty when there is no such table).
    virtual QStringList columns(const QString& table) = 0;
    virtual bool hasTable(const QString& table) = 0;

    // A condition true when column still holds the value bound at ?placeholder, compared as the record
    // set reads it (text as text, a picture as its bytes); NULL equals NULL.
    virtual QString holds(const QString& column, bool blob, int placeholder) const = 0;

    // Other programs' writes, for live refresh. An engine that tells none (SQLite: each program reads
    // afresh at its next move) keeps these defaults. watchChanges() starts listening; news is called
    // synchronously whenever takeChanges() may have something or changeSocket() changed (it may only
    // schedule work: it runs in the middle of a statement). An empty news stops the calls.
    virtual bool watchChanges(std::function<void()> news) {
        (void)news;
        return false;
    }
    // Readable when news may have come; -1 while there is no connection.
    virtual int changeSocket() const { return -1; }
    // What other programs committed since the last call, in order; never throws.
    virtual QList<BackendChange> takeChanges() { return {}; }

    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

protected:
    Backend() = default;

private:
    static quint64 nextSerial() {
        static std::atomic<quint64> last{0};
        return ++last;
    }
    quint64 serial_ = nextSerial();
};

// One write transaction on a backend, rolled back unless committed.
class WriteTransaction {
public:
    explicit WriteTransaction(Backend& backend) : backend_(backend) { backend_.beginWrite(); }
    ~WriteTransaction() {
        if (open_)
            backend_.rollback();
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit() {
        backend_.commit();
        open_ = false;
    }

private:
    Backend& backend_;
    bool open_ = true;
};
