// kelvora-db init --server, push and pull: a catalogue on a PostgreSQL server, and the copies between it
// and DATA.tnv.
#include "Commands.h"

#include "CatalogueSwap.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "NewCatalogue.h"
#include "PgBackend.h"
#include "PgSchema.h"
#include "Schema.h"
#include "ServerCopy.h"
#include "ServerSettings.h"

#include <QDir>
#include <QFileInfo>

namespace {
using NewCatalogue::Refusal;

// Help text for init --server; also appended to its argument refusals.
const char InitUsage[] =
    "Kullanım: kelvora-db init --server BAĞLANTI [KLASÖR]\n"
    "\n"
    "BAĞLANTI'nın gösterdiği boş PostgreSQL veritabanında katalog tablolarını oluşturur ve KLASÖR'e\n"
    "(verilmezse bulunulan klasöre) o sunucuyu gösteren Sunucu.ini ile rapor şablonlarını yazar.\n"
    "BAĞLANTI bir libpq bağlantı satırıdır (\"host=SUNUCU dbname=VERİTABANI user=KULLANICI\") ya da\n"
    "\"service=AD\". Parola Sunucu.ini'ye yazılmaz: ~/.pgpass ya da libpq hizmet dosyası kullanılır.\n";

// Help text for push; also appended to its argument refusals.
const char PushUsage[] =
    "Kullanım: kelvora-db push [KLASÖR] --server BAĞLANTI\n"
    "\n"
    "KLASÖR'deki (verilmezse bulunulan klasördeki) DATA.tnv'yi olduğu gibi (kullanıcılar ve parola\n"
    "özetleri, iki katalog, resimler, kayıt numaraları, arama anahtarları, geçmiş) sunucudaki boş kataloğa\n"
    "tek işlemde kopyalar; boş olmayan bir kataloğa kopyalamaz. Başarılıysa KLASÖR'e Sunucu.ini yazılır:\n"
    "program o klasörde artık sunucuyu kullanır, DATA.tnv yerinde kalır. Sunucu.ini'yi her masaya "
    "kopyalayın.\n";

// Help text for pull; also appended to its argument refusals.
const char PullUsage[] =
    "Kullanım: kelvora-db pull --server BAĞLANTI [KLASÖR]\n"
    "\n"
    "Sunucudaki kataloğu KLASÖR'de (verilmezse bulunulan klasörde) yeni bir DATA.tnv'ye kopyalar; var olan\n"
    "bir DATA.tnv'nin üzerine yazmaz. Kopya sunucunun tek bir anındaki halidir.\n";

// The parsed command line shared by init --server, push and pull: the connection string, at most
// one positional folder, and the help flag.
struct Arguments {
    QString server;
    QStringList positional;
    bool help = false;
};

// Accepts help, "--server VALUE", "--server=VALUE" and one positional, in any order; a later
// --server replaces an earlier one. The connection string is required unless help was asked for.
Arguments parse(const QString& command, const QStringList& args, const char* usage) {
    Arguments a;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            a.help = true;
        } else if (arg == QLatin1String("--server")) {
            if (i + 1 >= args.size())
                throw Refusal{QStringLiteral("--server bir bağlantı satırı bekliyor.\n\n%1")
                                  .arg(QString::fromUtf8(usage)),
                              NewCatalogue::BadArguments};
            a.server = args[++i];
        } else if (arg.startsWith(QLatin1String("--server="))) {
            // Drops the nine characters of "--server=": "--server=service=cat" gives
            // "service=cat".
            a.server = arg.mid(9);
        } else if (arg.startsWith(QLatin1Char('-')) || !a.positional.isEmpty()) {
            throw Refusal{QStringLiteral("beklenmeyen argüman: %1\n\n%2").arg(arg, QString::fromUtf8(usage)),
                          NewCatalogue::BadArguments};
        } else {
            a.positional << arg;
        }
    }
    // A whitespace-only connection string counts as missing.
    if (!a.help && a.server.trimmed().isEmpty())
        throw Refusal{
            QStringLiteral("%1 için --server BAĞLANTI gerekli.\n\n%2").arg(command, QString::fromUtf8(usage)),
            NewCatalogue::BadArguments};
    return a;
}

// Uses the positional or the current directory, made absolute and cleaned: "a/../b" becomes
// "<cwd>/b".
QString absoluteFolder(const Arguments& a) {
    return QDir::cleanPath(QFileInfo(a.positional.value(0, QStringLiteral("."))).absoluteFilePath());
}

void refuseServerFolder(const QString& folder) {
    if (ServerSettings::present(folder))
        throw Refusal{
            QStringLiteral("%1 zaten bir sunucu kataloğu kullanıyor (Sunucu.ini var). Başka bir klasör "
                           "verin ya da Sunucu.ini'yi önce kendiniz kaldırın.")
                .arg(QDir::toNativeSeparators(folder))};
}

// Checks the connection string, then opens the server; the caller owns the returned backend.
std::unique_ptr<PgBackend> connectTo(const QString& conninfo) {
    // The return value is not used here.
    ServerSettings::withoutPassword(conninfo); // an unreadable connection string is said plainly first
    auto server = std::make_unique<PgBackend>(conninfo);
    server->open();
    return server;
}

// ServerSettings::write returns true when a password had to be left out of the file, and only then
// is the note printed on stderr.
void writeSettings(const QString& folder, const QString& conninfo, CommandIo& io) {
    if (ServerSettings::write(folder, conninfo))
        io.err
            << "Not: bağlantı satırındaki parola Sunucu.ini'ye yazılmadı. Parolayı ~/.pgpass dosyasına yazın "
               "ya da program sorduğunda girin.\n";
    io.out << "Sunucu.ini yazıldı: "
           << QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("Sunucu.ini"))) << "\n";
}

void reportRows(CommandIo& io, const ServerCopy::Rows& rows) {
    io.out << "  " << rows.value(Schema::users().name) << " kullanıcı, "
           << rows.value(Schema::diseases().name) << " hastalık, " << rows.value(Schema::plants().name)
           << " bitki, " << rows.value(QStringLiteral("Gecmis")) << " geçmiş kaydı\n";
}
} // namespace

// The local checks come first, then the folder is created, and only then is the server contacted.
// The tables are created before Sunucu.ini is written, so a server failure leaves no settings file
// pointing at a half-made catalogue.
int cmdInitServer(const QStringList& args, CommandIo& io) {
    return NewCatalogue::guarded(QStringLiteral("init"), io, [&] {
        const Arguments a = parse(QStringLiteral("init --server"), args, InitUsage);
        if (a.help)
            return (io.out << InitUsage, int(NewCatalogue::Ok));
        const QString folder = absoluteFolder(a);
        refuseServerFolder(folder);
        // A DATA.tnv here would be ignored once Sunucu.ini exists, so init refuses and points to
        // push instead.
        if (QFileInfo::exists(QDir(folder).filePath(QLatin1String(NewCatalogue::FileName))))
            throw Refusal{
                QStringLiteral("%1 içinde bir DATA.tnv var; Sunucu.ini onu kullanılmaz kılardı. Bu "
                               "kataloğu sunucuya taşımak için: kelvora-db push %1 --server BAĞLANTI")
                    .arg(QDir::toNativeSeparators(folder))};
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(folder))
            throw Refusal{
                QStringLiteral("%1 klasörü oluşturulamadı. Yolun doğru olduğunu ve oraya yazma izniniz "
                               "olduğunu denetleyin.")
                    .arg(QDir::toNativeSeparators(folder))};
        auto server = connectTo(a.server);
        PgSchema::create(*server);
        io.out << "Sunucuda boş katalog oluşturuldu: " << server->serverName() << "\n";
        writeSettings(folder, a.server, io);
        // Used only to collect the names of the report templates that were written.
        NewCatalogue::Result r;
        NewCatalogue::writeTemplates(folder, r);
        if (!r.templatesWritten.isEmpty())
            io.out << "  Rapor şablonları yazıldı: " << r.templatesWritten.join(QStringLiteral(", ")) << "\n";
        io.out << "Henüz kullanıcı yok; eklemek için: kelvora-db user add AD "
               << QDir::toNativeSeparators(folder) << "\n";
        return int(NewCatalogue::Ok);
    });
}

// Opens the local catalogue before connecting to the server and copies it with ServerCopy::push.
// Sunucu.ini is written only after the copy succeeded, and DATA.tnv is left in place.
int cmdPush(const QStringList& args, CommandIo& io) {
    return NewCatalogue::guarded(QStringLiteral("push"), io, [&] {
        const Arguments a = parse(QStringLiteral("push"), args, PushUsage);
        if (a.help)
            return (io.out << PushUsage, int(NewCatalogue::Ok));
        const QString folder = absoluteFolder(a);
        refuseServerFolder(folder);
        const QString path = QDir(folder).filePath(QLatin1String(NewCatalogue::FileName));
        Connection file(QStringLiteral("kelvora-db"), path);
        file.open(); // a missing, foreign or damaged file is said plainly before the server is touched
        auto server = connectTo(a.server);
        // The returned per-table counts are printed by reportRows.
        const ServerCopy::Rows rows = ServerCopy::push(file.handle(), *server);
        file.close();
        io.out << "Katalog sunucuya kopyalandı: " << server->serverName() << "\n";
        reportRows(io, rows);
        writeSettings(folder, a.server, io);
        io.out
            << "Bu klasörde program artık sunucuyu kullanır; DATA.tnv olduğu gibi yerinde kaldı. Her masada "
               "katalog klasörüne bu Sunucu.ini'yi kopyalayın.\n";
        return int(NewCatalogue::Ok);
    });
}

// Connects first, then lets NewCatalogue::create build a new DATA.tnv in the folder, filling it
// from the server inside the callback.
int cmdPull(const QStringList& args, CommandIo& io) {
    return NewCatalogue::guarded(QStringLiteral("pull"), io, [&] {
        const Arguments a = parse(QStringLiteral("pull"), args, PullUsage);
        if (a.help)
            return (io.out << PullUsage, int(NewCatalogue::Ok));
        const QString folder = absoluteFolder(a);
        refuseServerFolder(folder);
        auto server = connectTo(a.server); // an unreachable server fails before any file is made
        NewCatalogue::Options options;
        options.folder = folder;
        ServerCopy::Rows rows;
        const NewCatalogue::Result r = NewCatalogue::create(
            options, [&](QSqlDatabase& db) { rows = ServerCopy::pull(*server, Schema::handle(db)); });
        NewCatalogue::reportStale(io, QStringLiteral("pull"), r);
        io.out << "Sunucudaki katalog kopyalandı: " << QDir::toNativeSeparators(r.path) << "\n";
        reportRows(io, rows);
        return int(NewCatalogue::Ok);
    });
}
