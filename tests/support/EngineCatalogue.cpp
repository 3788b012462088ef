/*
 * Hands each fixture call to whichever catalogue the constructor made, file_ for DATA.tnv or
 * server_ for the test server, chosen by onServer(), which reads the environment once per process.
 * On the file side a Backend over the file's own handle is made lazily at the first backend()
 * call, and the destructor drops it before the file closes. exec and scalar build on bound(),
 * which prepares on backend() and binds params from index 1.
 */
#include "EngineCatalogue.h"

#include "DatabaseError.h"
#include "PgBackend.h"
#include "Schema.h"
#include "SqliteBackend.h"

#include <QDir>

EngineCatalogue::EngineCatalogue(bool enter) {
    if (!onServer()) {
        file_.emplace(enter);
        return;
    }
    server_.emplace(enter);
    if (!server_->ok())
        throw DatabaseError(QStringLiteral("Sınama sunucusunda katalog yapılamadı"), server_->error());
}

EngineCatalogue::~EngineCatalogue() {
    fileBackend_.reset(); // its statements go before the file's connection closes
}

bool EngineCatalogue::onServer() {
    // Read once: a later change to the environment does not move the run to the other engine.
    static const bool server = qgetenv("KELVORA_TEST_ENGINE") == "server";
    return server;
}

QString EngineCatalogue::dir() const {
    return file_ ? file_->dir() : server_->dir();
}

QString EngineCatalogue::path() const {
    return file_ ? file_->path() : QDir(server_->dir()).filePath(QStringLiteral("DATA.tnv"));
}

qint64 EngineCatalogue::insert(const QString& table, const QVariantMap& values) {
    return file_ ? file_->insert(table, values) : server_->insert(table, values);
}

qint64 EngineCatalogue::plant(const QString& genelAdi, const QString& latinceAdi, const QString& yerelAdi) {
    return file_ ? file_->plant(genelAdi, latinceAdi, yerelAdi)
                 : server_->plant(genelAdi, latinceAdi, yerelAdi);
}

qint64 EngineCatalogue::disease(const QString& genelAdi, const QString& latinceAdi) {
    return file_ ? file_->disease(genelAdi, latinceAdi) : server_->disease(genelAdi, latinceAdi);
}

qint64 EngineCatalogue::user(const QString& name, const QString& password) {
    return file_ ? file_->user(name, password) : server_->user(name, password);
}

int EngineCatalogue::count(const QString& table) {
    return file_ ? file_->count(table) : int(server_->count(table));
}

QVariant EngineCatalogue::value(const QString& table, qint64 id, const QString& field) {
    return file_ ? file_->value(table, id, field) : server_->value(table, id, field);
}

Backend& EngineCatalogue::backend() {
    if (server_)
        return server_->backend();
    if (!fileBackend_)
        fileBackend_ = std::make_unique<SqliteBackend>(Schema::handle(file_->db()));
    return *fileBackend_;
}

std::unique_ptr<BackendStatement> EngineCatalogue::bound(const QString& sql, const QVariantList& params) {
    auto s = backend().prepare(sql);
    // params[0] binds to ?1, params[1] to ?2, and so on.
    for (int i = 0; i < params.size(); ++i)
        s->bind(i + 1, params[i]);
    return s;
}

void EngineCatalogue::exec(const QString& sql, const QVariantList& params) {
    if (params.isEmpty())
        backend().exec(sql); // may hold several statements
    else
        bound(sql, params)->run();
}

QVariant EngineCatalogue::scalar(const QString& sql, const QVariantList& params) {
    auto s = bound(sql, params);
    return s->step() ? s->column(0, false) : QVariant();
}

TestCatalogue& EngineCatalogue::file() {
    if (!file_)
        qFatal("a test that reaches DATA.tnv itself ran on the server: mark it KELVORA_SQLITE_ONLY");
    return *file_;
}
