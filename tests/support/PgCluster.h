#pragma once

#include <QString>
#include <memory>

class QTemporaryDir;

// A throwaway PostgreSQL server for one test program: initdb into a temporary folder, a private port on
// 127.0.0.1, trust authentication, no fsync. Started at first use, stopped and removed when the program
// ends; a watchdog process removes it too when the program dies without ending (a crash, a kill).
// Under root (CI) the server runs as the system user the postgresql package creates, since initdb and
// the server refuse root.
class PgCluster {
public:
    // The one cluster of this test program, started on first call. Check ok() before use.
    static PgCluster& shared();

    // False when the PostgreSQL server programs are not installed: the only reason to skip a server test.
    static bool binariesPresent();
    static QString binDir(); // empty when absent

    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; } // why the cluster could not be started
    int port() const { return port_; }
    QString superuser() const { return QStringLiteral("kelvora_test"); }
    // A role that must give its password (SCRAM) over TCP, for the tests of where a password comes from.
    QString passwordUser() const { return QStringLiteral("kelvora_parola"); }
    QString password() const { return QStringLiteral("Gizli-Parola-1"); }

    // A libpq connection string for a database of this cluster.
    QString conninfo(const QString& database = QStringLiteral("postgres")) const;
    // A new database copied from templateName (by default empty: template0, UTF-8); returns its connection
    // string. Empty on failure, with error() saying why.
    QString freshDatabase(const QString& templateName = QStringLiteral("template0"));
    // Runs SQL on a database of the cluster as the superuser; false (and error()) on failure.
    bool run(const QString& sql, const QString& database = QStringLiteral("postgres"));

    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

private:
    PgCluster();
    void start();
    void stop();
    bool tool(const QString& program, const QStringList& args, QString* output = nullptr);
    void startWatchdog();

    std::unique_ptr<QTemporaryDir> dir_;
    QString runAs_; // system user the server runs as (when this program runs as root)
    QString error_;
    int port_ = 0;
    int databases_ = 0;
    bool running_ = false;
};

// Skips the calling test function (or initTestCase) when the server programs are not installed, and
// fails it when they are but the cluster could not start.
#define KELVORA_REQUIRE_PG()                                                                                 \
    do {                                                                                                     \
        if (!PgCluster::binariesPresent())                                                                   \
            QSKIP("PostgreSQL server programs are not installed (initdb, pg_ctl); install the postgresql "   \
                  "package (scripts/install-deps) to run the server tests");                                 \
        QVERIFY2(PgCluster::shared().ok(), qPrintable(PgCluster::shared().error()));                         \
    } while (false)
