#include "Connection.h"

#include "CatalogueFiles.h"
#include "DatabaseError.h"
#include "FullTextIndex.h"
#include "History.h"
#include "PgBackend.h"
#include "PgFullTextIndex.h"
#include "PgSchema.h"
#include "ResultCounts.h"
#include "SearchKeyFormat.h"
#include "ServerSettings.h"
#include "SqliteBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {
Connection::BusyHook busyHook;
} // namespace

void Connection::setBusyHook(BusyHook hook) {
    busyHook = std::move(hook);
}

// Replaces SQLite's own busy timeout (one blocking sleep loop) with the same wait in steps, so that the
// program can repaint and say that it is waiting. The outcome is that of the timeout: the lock, or
// SQLITE_BUSY after BusyTimeoutMs.
int Connection::onBusy(void* connection, int calls) {
    auto* c = static_cast<Connection*>(connection);
    if (calls == 0)
        c->busySince_.start();
    const qint64 waited = c->busySince_.elapsed();
    if (waited >= BusyTimeoutMs)
        return 0;
    if (busyHook && !c->inBusyHook_) {
        c->inBusyHook_ = true;
        busyHook(static_cast<int>(waited));
        c->inBusyHook_ = false;
    }
    const qint64 left = BusyTimeoutMs - c->busySince_.elapsed();
    if (left > 0)
        sqlite3_sleep(static_cast<int>(std::min<qint64>(BusyStepMs, left)));
    return 1;
}

Connection::Connection(QString name, QString fileName)
    : name_(std::move(name)), fileName_(std::move(fileName)),
      connectionName_(name_ + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

Connection::~Connection() {
    close();
    db_ = QSqlDatabase();
    if (QSqlDatabase::contains(connectionName_))
        QSqlDatabase::removeDatabase(connectionName_);
}

void Connection::setFileName(const QString& fileName) {
    close();
    fileName_ = fileName;
    declinedServer_.clear();
}

void Connection::checkFile(const QString& path) {
    const QFileInfo info(path);
    const QString shown = info.fileName();
    if (!info.exists())
        throw DatabaseError(
            QStringLiteral("Veritabanı dosyası %1 bulunamadı (%2). Programı katalog dosyasının "
                           "bulunduğu klasörde başlatın ya da \"kelvora-db init\" ile yeni bir "
                           "katalog oluşturun")
                .arg(shown, info.absoluteFilePath()));
    if (!info.isFile())
        throw DatabaseError(QStringLiteral("%1 bir dosya değil: %2").arg(shown, info.absoluteFilePath()));
    // Already open here through the engine, so already checked; opening it again would drop its locks.
    if (CatalogueFiles::isInUse(path))
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DatabaseError(
            QStringLiteral("Veritabanı dosyası %1 okunamıyor: %2. Dosyanın okuma iznini denetleyin")
                .arg(shown, f.errorString()));
    const QByteArray head = f.read(32);
    if (head.mid(4, 15) == "Standard Jet DB")
        throw DatabaseError(
            QStringLiteral("%1 eski programın Microsoft Jet (Access) biçiminde bir veritabanı. "
                           "Kelvora bu dosyayı doğrudan açamaz; önce aktarın: "
                           "kelvora-db import-jet ESKİ_DOSYA.tnv")
                .arg(shown));
    if (head.size() < 16 || !head.startsWith("SQLite format 3"))
        throw DatabaseError(QStringLiteral("%1 bir Kelvora veritabanı değil ya da bozuk (dosya başlığı "
                                           "tanınmadı). Doğru dosyayı kullandığınızdan emin olun")
                                .arg(shown));
    if (!info.isWritable())
        throw DatabaseError(
            QStringLiteral("Veritabanı dosyası %1 salt okunur; değişiklikler kaydedilemez. Dosyanın "
                           "yazma iznini denetleyin")
                .arg(shown));
}

void Connection::open() {
    if (isOpen())
        return;
    const QString folder = QFileInfo(fileName_).absolutePath();
    if (ServerSettings::present(folder)) {
        openServer(folder);
        return;
    }
    checkFile(fileName_);
    if (!QSqlDatabase::contains(connectionName_))
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    // URI with mode=rw: SQLite must never create the file.
    const QString uri =
        QStringLiteral("file:%1?mode=rw")
            .arg(QString::fromUtf8(QUrl::toPercentEncoding(QFileInfo(fileName_).absoluteFilePath(), "/")));
    db_.setDatabaseName(uri);
    db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!db_.open())
        throw DatabaseError(
            QStringLiteral("Veritabanı dosyası %1 açılamadı. Dosyanın ve klasörünün izinlerini "
                           "denetleyin")
                .arg(fileName_),
            db_.lastError().text());
    sqlite3_busy_handler(driverHandle(), &Connection::onBusy, this);
    QSqlQuery q(db_);
    // Reading the schema proves the file really is a database (a damaged one fails here, before any write),
    // and tells a Kelvora catalogue from any other SQLite file, which is closed again untouched: switching
    // it to WAL below would already write to it.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                               "('Kullanici', 'Hastalik', 'Bitkiler')")) ||
        !q.next()) {
        const QString why = q.lastError().text();
        q.finish();
        db_.close();
        throw DatabaseError(QStringLiteral("Veritabanı dosyası %1 okunamadı: bozuk ya da başka bir program "
                                           "tarafından kilitli. Dosyayı \"kelvora-db check\" ile denetleyin")
                                .arg(fileName_),
                            why);
    }
    const bool kelvora = q.value(0).toInt() > 0;
    q.finish();
    if (!kelvora) {
        db_.close();
        throw DatabaseError(
            QStringLiteral("%1 bir SQLite veritabanı ama Kelvora kataloğu değil (Kullanici, "
                           "Hastalik ve Bitkiler tablolarının hiçbiri yok); dosyaya dokunulmadı. "
                           "Doğru dosyayı kullandığınızdan emin olun")
                .arg(QFileInfo(fileName_).fileName()));
    }
    // WAL lets readers go on while one writer saves; where the file system cannot share memory SQLite
    // stays in its rollback journal, which is as safe: the mode obtained is kept for anyone to check.
    if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next()) {
        const QString why = q.lastError().text();
        q.finish();
        db_.close();
        throw DatabaseError(
            QStringLiteral("Veritabanı dosyası %1 açılamadı: yazılamıyor ya da kilitli. Yazma "
                           "iznini denetleyip yeniden deneyin")
                .arg(fileName_),
            why);
    }
    journalMode_ = q.value(0).toString().toLower();
    q.finish();
    if (journalMode_ != QLatin1String("wal"))
        qWarning("%s: WAL kullanılamadı, günlük kipi %s", qUtf8Printable(fileName_),
                 qUtf8Printable(journalMode_));
    // Every save that returns is on disk: the WAL is synced at each commit (see docs/reliability.md).
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    q.finish();
    q.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    // A read makes the engine open the log and shared-memory files: note which files they are.
    q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    q.finish();
    try {
        FullTextIndex::ensure(driverHandle()); // a catalogue made before the index gets it here, once
        History::ensure(driverHandle());       // and the history tables, empty
    } catch (const DatabaseError& e) {
        db_.close();
        throw DatabaseError(QStringLiteral("%1 için metin dizini oluşturulamadı: %2. Dosyanın yazılabilir "
                                           "olduğunu ve diskte yer bulunduğunu denetleyin")
                                .arg(fileName_, e.message()));
    }
    try {
        ResultCounts::ensure(driverHandle());    // and its row counts, also once
        SearchKeyFormat::ensure(driverHandle()); // keys of an older rule rewritten in alphabet order, once
    } catch (const DatabaseError& e) {
        db_.close();
        throw DatabaseError(
            QStringLiteral(
                "%1 için arama anahtarları ve kayıt sayıları hazırlanamadı: %2. Dosyanın yazılabilir "
                "olduğunu ve diskte yer bulunduğunu denetleyin")
                .arg(fileName_, e.message()));
    }
    openedPath_ = QFileInfo(fileName_).absoluteFilePath();
    wal_ = fileId(openedPath_ + QStringLiteral("-wal"));
    shm_ = fileId(openedPath_ + QStringLiteral("-shm"));
    CatalogueFiles::opened(openedPath_);
    backend_ = std::make_unique<SqliteBackend>(driverHandle());
}

// The server's catalogue is made whole by "kelvora-db init --server" or "push" (tables, kept counts and
// their triggers, history tables, full-text index). Only the full-text index is added here to a catalogue
// made before it, as on DATA.tnv; the rest is never created on a catalogue's behalf.
void Connection::openServer(const QString& folder) {
    const ServerSettings::Settings settings = ServerSettings::read(folder);
    for (const QString& w : settings.warnings)
        qWarning("%s", qUtf8Printable(w));
    // A cancelled password dialog is a failed open like any other, and is not asked again at every
    // window's open during the same start-up.
    const DatabaseError declined(
        QStringLiteral("PostgreSQL sunucusunun parolası girilmedi; sunucuya bağlanılmadı. Kelvora'yı yeniden "
                       "başlatıp parolayı girin ya da parolayı ~/.pgpass dosyasına yazın"));
    if (!declinedServer_.isEmpty() && declinedServer_ == settings.conninfo)
        throw declined;
    auto server = std::make_unique<PgBackend>(settings.conninfo);
    try {
        server->open();
    } catch (const AbortError&) {
        declinedServer_ = settings.conninfo;
        throw declined;
    } catch (const DatabaseError& e) {
        // Where the connection is set, for whoever has to correct it.
        throw DatabaseError(QStringLiteral("%1. Bağlantı satırı %2 dosyasındadır")
                                .arg(e.message(), QDir::toNativeSeparators(QDir(folder).filePath(
                                                      QLatin1String(ServerSettings::FileName)))),
                            e.details());
    }
    // As with DATA.tnv, one of the tables makes a catalogue: a missing one fails only the windows on it.
    if (!PgSchema::hasAnyTable(*server))
        throw DatabaseError(
            QStringLiteral(
                "%1 sunucusundaki veritabanı bir Kelvora kataloğu değil (Kullanici, Hastalik ve "
                "Bitkiler tablolarının hiçbiri yok); hiçbir şey yazılmadı. Sunucu.ini dosyasındaki "
                "bağlantının doğru veritabanını gösterdiğini denetleyin ya da kataloğu "
                "\"kelvora-db init --server\" veya \"kelvora-db push\" ile oluşturun")
                .arg(server->serverName()));
    try {
        PgFullTextIndex::ensure(*server);
    } catch (const DatabaseError& e) {
        // Not the tables' owner, say: the catalogue works as before, only "Metinde Ara" finds nothing new
        // until its owner adds the index (kelvora-db check --repair).
        qWarning("%s (%s)", qUtf8Printable(e.message()), qUtf8Printable(e.details()));
    }
    backend_ = std::move(server);
    onServer_ = true;
}

QString Connection::catalogueName() const {
    if (onServer_ && backend_)
        return static_cast<const PgBackend&>(*backend_).serverName();
    return QFileInfo(fileName_).fileName();
}

Connection::FileId Connection::fileId(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino), true};
}

bool Connection::logFilesOnDisk() const {
    return (!wal_.valid || fileId(openedPath_ + QStringLiteral("-wal")) == wal_) &&
           (!shm_.valid || fileId(openedPath_ + QStringLiteral("-shm")) == shm_);
}

void Connection::ensureLogFilesOnDisk() {
    if (!isOpen() || onServer_ || logFilesOnDisk())
        return;
    throw DatabaseError(
        QStringLiteral(
            "%1 veritabanının günlük dosyası (%1-wal) başka bir program tarafından silinmiş ya da "
            "değiştirilmiş; bu değişiklik diske ulaşmayacağı için kaydedilmedi. Yazdıklarınızı bir "
            "yere not edin, Kelvora'yı kapatıp yeniden başlatın")
            .arg(QFileInfo(fileName_).fileName()));
}

void Connection::open(std::unique_ptr<Backend> backend) {
    close();
    backend_ = std::move(backend);
    onServer_ = backend_ && backend_->engine() != Backend::Engine::Sqlite;
}

int Connection::watchOthers(ChangeFeed::Handler handler) {
    if (!isOpen() || !backend_)
        return 0;
    if (!feed_ && !feedTried_) {
        feedTried_ = true;
        feed_ = ChangeFeed::start(*backend_);
    }
    return feed_ ? feed_->add(std::move(handler)) : 0;
}

void Connection::unwatchOthers(int id) {
    if (feed_ && id)
        feed_->remove(id);
}

int Connection::onClose(std::function<void()> hook) {
    closeHooks_.emplace(++lastCloseHook_, std::move(hook));
    return lastCloseHook_;
}

void Connection::forgetOnClose(int id) {
    closeHooks_.erase(id);
}

void Connection::close() {
    for (const auto& [id, hook] : closeHooks_)
        hook();
    readBatchOpen = false;
    feed_.reset();
    feedTried_ = false;
    if (onServer_) {
        backend_.reset();
        onServer_ = false;
        return;
    }
    if (!isOpen())
        return;
    // Copying a log that is no longer on disk into the database would undo other programs' saves.
    if (!logFilesOnDisk())
        if (sqlite3* db = driverHandle())
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    backend_.reset();
    db_.close();
    CatalogueFiles::closed(openedPath_);
    openedPath_.clear();
    wal_ = shm_ = {};
}

bool Connection::isOpen() const {
    // A server connection lost mid-session stays open here: the backend connects again at the next action.
    return onServer_ || (db_.isValid() && db_.isOpen());
}

Backend& Connection::backend() {
    if (!backend_ || !isOpen())
        throw DatabaseError(QStringLiteral("Katalog açık değil. Programı DATA.tnv ya da Sunucu.ini "
                                           "dosyasının bulunduğu klasörde yeniden başlatın"));
    return *backend_;
}

sqlite3* Connection::handle() const {
    return backend_ && isOpen() ? SqliteBackend::handleOf(*backend_) : nullptr;
}

sqlite3* Connection::driverHandle() const {
    if (!isOpen())
        return nullptr;
    const QVariant v = db_.driver()->handle();
    if (qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.data());
}
