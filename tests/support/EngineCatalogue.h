#pragma once

#include "PgCluster.h"
#include "ServerCatalogue.h"
#include "TestCatalogue.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

class Backend;
class BackendStatement;

// A fresh, empty catalogue on the engine this test run is about, in a temporary folder made the current
// directory while the object lives: DATA.tnv (TestCatalogue), or, when the run's environment says
// KELVORA_TEST_ENGINE=server, a catalogue on the test program's throwaway server with a folder whose
// Sunucu.ini names it (ServerCatalogue). The same test code fills and checks either one; a test that needs
// the SQLite file itself says so with KELVORA_SQLITE_ONLY and is skipped on the server run.
class EngineCatalogue {
public:
    explicit EngineCatalogue(bool enter = true);
    ~EngineCatalogue();
    EngineCatalogue(const EngineCatalogue&) = delete;
    EngineCatalogue& operator=(const EngineCatalogue&) = delete;

    // True when this test run is the server run (KELVORA_TEST_ENGINE=server).
    static bool onServer();

    QString dir() const;
    QString path() const; // DATA.tnv in the folder (on the server: the name only, there is no such file)

    // One record as every writer writes it (search keys, counts); returns its Id.
    qint64 insert(const QString& table, const QVariantMap& values);
    qint64 plant(const QString& genelAdi, const QString& latinceAdi = {}, const QString& yerelAdi = {});
    qint64 disease(const QString& genelAdi, const QString& latinceAdi = {});
    qint64 user(const QString& name, const QString& password); // stored hashed
    int count(const QString& table);
    QVariant value(const QString& table, qint64 id, const QString& field);

    // The fixture's own connection, beside the program's: what goes through it is another writer's.
    // SQL for it is written once for both engines (parameters ?N, names through quote()).
    Backend& backend();
    // Another program's SQL, past the record writer (an SQLite tool, psql), with params bound to ?1, ?2...
    void exec(const QString& sql, const QVariantList& params = {});
    // The first column of the first row of sql with params bound to ?1, ?2...; invalid when no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    // The SQLite file's own connection. Only for tests marked KELVORA_SQLITE_ONLY: aborts on the server run.
    TestCatalogue& file();
    QSqlDatabase& db() { return file().db(); }

private:
    // sql prepared on backend() with params bound to ?1, ?2...
    std::unique_ptr<BackendStatement> bound(const QString& sql, const QVariantList& params);

    std::optional<TestCatalogue> file_;
    std::optional<ServerCatalogue> server_;
    std::unique_ptr<Backend> fileBackend_; // on file_'s handle, made at first use
};

// In initTestCase of a program that runs on both engines: on the server run, skips the program when the
// server programs are not installed and fails it when the cluster cannot start.
#define KELVORA_REQUIRE_ENGINE()                                                                             \
    do {                                                                                                     \
        if (EngineCatalogue::onServer())                                                                     \
            KELVORA_REQUIRE_PG();                                                                            \
    } while (false)

// Skips the calling test function on the server run: it reaches what only DATA.tnv has (the file, its
// locks, its SQLite connection). reason: a string literal.
#define KELVORA_SQLITE_ONLY(reason)                                                                          \
    do {                                                                                                     \
        if (EngineCatalogue::onServer())                                                                     \
            QSKIP("DATA.tnv only: " reason);                                                                 \
    } while (false)
