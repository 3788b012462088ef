#pragma once

#include "Backend.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

struct pg_conn;
struct pg_result;

// A catalogue on a PostgreSQL server, through libpq: one connection per program, statements prepared
// once per text and kept, parameters bound (never spliced). Tables and fields are spelled without quotes
// where PostgreSQL allows it, so they read as in DATA.tnv from psql (SELECT GenelAdi FROM Bitkiler).
//
// Other programs' saves are heard through LISTEN/NOTIFY (watchChanges): the catalogue's triggers tell
// NoticeChannel "table id I|U|D" for every row written, delivered when the writer commits.
//
// A connection lost mid-session (server restart, network) fails the action under way with a message that
// says so; the server rolls back whatever that action had begun, and the next action connects again.
class PgBackend : public Backend {
public:
    // conninfo: any libpq connection string ("host=... dbname=..." or "service=NAME"). Does not connect.
    explicit PgBackend(QString conninfo);
    ~PgBackend() override;
    PgBackend(const PgBackend&) = delete;
    PgBackend& operator=(const PgBackend&) = delete;

    // How long a statement waits for a row or table another connection holds (a desk's save, a bulk
    // import, a psql session left in a transaction) before it gives up with a message: a window never
    // hangs on a lock. A connection string's own options=-c lock_timeout=... wins.
    static constexpr int LockTimeoutSeconds = 10;

    // Connects (does nothing when connected); throws DatabaseError naming the server and what to check.
    void open();
    void close();
    bool isOpen() const;
    // The server's host as the messages name it ("db.klinik:5432", or the socket folder).
    QString serverName() const;

    // Asked for a password when the server wants one and libpq's own sources (~/.pgpass, PGPASSFILE, the
    // service file) had none: returns it, or nothing when the user cancels. It is kept in this object's
    // memory only, for reconnecting. One prompt for the whole program; none by default.
    using PasswordPrompt = std::function<std::optional<QString>(const QString& server, const QString& user)>;
    static void setPasswordPrompt(PasswordPrompt prompt);

    Engine engine() const override { return Engine::Postgres; }
    std::unique_ptr<BackendStatement> prepare(const QString& sql) override;
    // Runs sql under plan_cache_mode = force_generic_plan, set and reset in the same round trip.
    void planOnce(const QString& sql) override;
    void exec(const QString& sql) override;
    QString quote(const QString& identifier) const override;

    void beginWrite() override;
    void commit() override;
    void rollback() noexcept override;
    bool inTransaction() const override;
    bool beginRead() override;
    void endRead() noexcept override;

    QStringList columns(const QString& table) override;
    bool hasTable(const QString& table) override;
    QString holds(const QString& column, bool blob, int placeholder) const override;

    // LISTENs on NoticeChannel once connected (again after each reconnect), after adding the catalogue's
    // notice triggers where an older catalogue lacks them. This program's own writes are not reported.
    bool watchChanges(std::function<void()> news) override;
    int changeSocket() const override;
    QList<BackendChange> takeChanges() override;
    static constexpr const char* NoticeChannel = "kelvora";

    // The engine-neutral parameters (?N, ?) as the server's $N, outside quoted text and names.
    static QString translate(const QString& sql);
    // A name as the server stores it when written unquoted: lower-case; reserved words need quotes.
    static bool reserved(const QString& lowerCaseName);

    // For PgStatement: runs the prepared statement of sql (server form) with params; the result is
    // binary when it holds a bytea column. Throws DatabaseError; never returns a failed result.
    pg_result* run(const QString& sql, const QList<QVariant>& params, bool& binary);

private:
    struct Prepared {
        QByteArray name;
        QList<unsigned> paramTypes;
        bool binaryResult = false;
        bool planOnce = false;
    };
    const Prepared& prepared(const QString& sql);
    pg_conn* connection(); // connects again after a loss
    void simple(const char* sql);
    // The prepared statement p with what goes before and after it in the same round trip (libpq's
    // pipeline mode): the read's BEGIN when pending, the plan setting when p is planned once.
    pg_result* pipelined(const Prepared& p, int n, const char* const* values, const int* lengths,
                         const int* formats);
    [[noreturn]] void fail(pg_result* result, const QString& what);
    [[noreturn]] void lost(const QString& details);
    pg_conn* connect(const QString& password);
    void noteTransaction(); // after each statement: whether a transaction is open on the server
    void listen();
    void collectNotices(bool announce = true); // what libpq read along with the last answer
    void dropLost() noexcept;
    void settle() noexcept; // reads the answer of a COMMIT sent without waiting

    QString conninfo_;
    QString password_; // from the prompt only; never logged or shown
    pg_conn* conn_ = nullptr;
    QHash<QString, Prepared> prepared_;
    QSet<QString> planOnce_; // kept across reconnects, when prepared_ starts again
    int nextName_ = 0;
    bool inTransaction_ = false;  // as of the last statement that succeeded
    bool lostConnection_ = false; // lost inside a transaction, not yet rolled back
    bool beginPending_ = false;   // a read began: its BEGIN goes out with its first statement
    bool commitOwed_ = false;     // a read's COMMIT was sent; its answer is read before the next statement
    std::function<void()> news_;
    bool watching_ = false;
    bool noticesChecked_ = false; // the catalogue's notice triggers were looked for once
    QList<BackendChange> changes_;
};
