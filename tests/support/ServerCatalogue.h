#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

class PgBackend;

// A fresh, empty catalogue on this test program's throwaway server (PgCluster) and a temporary folder whose
// Sunucu.ini names it, made the current directory while the object lives: the server's counterpart of
// TestCatalogue. Call KELVORA_REQUIRE_PG() first; check ok() before use.
class ServerCatalogue {
public:
    explicit ServerCatalogue(bool enter = true);
    ~ServerCatalogue();
    ServerCatalogue(const ServerCatalogue&) = delete;
    ServerCatalogue& operator=(const ServerCatalogue&) = delete;

    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    QString dir() const { return dir_.path(); }
    const QString& conninfo() const { return conninfo_; }
    QString database() const; // the database's name on the cluster

    // The fixture's own connection, beside the one under test: what it writes lands as another writer's.
    PgBackend& backend() { return *backend_; }

    // One record through the record writer (search keys, counts and history as every writer keeps them,
    // the history entry under a session of its own, as another program's); returns its Id.
    qint64 insert(const QString& table, const QVariantMap& values);
    qint64 plant(const QString& genelAdi, const QString& latinceAdi = {}, const QString& yerelAdi = {});
    qint64 disease(const QString& genelAdi, const QString& latinceAdi = {});
    qint64 user(const QString& name, const QString& password); // stored hashed
    QVariant value(const QString& table, qint64 id, const QString& field);
    qint64 count(const QString& table);

private:
    QTemporaryDir dir_;
    QString oldCwd_;
    QString conninfo_;
    QString error_;
    std::unique_ptr<PgBackend> backend_;
};
