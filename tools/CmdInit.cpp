// kelvora-db init and demo: a new, empty catalogue or one filled with the demo content.
#include "Commands.h"

#include "DatabaseError.h"
#include "DemoCatalogue.h"
#include "NewCatalogue.h"
#include "UserRules.h"

#include <QFileInfo>
#include <sodium.h>

namespace {
// Help is shown only when the flag is the sole argument. "init --help X" goes on to folderArgument
// instead.
bool wantsHelp(const QStringList& args) {
    return args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"));
}

void reportTemplates(CommandIo& io, const NewCatalogue::Result& r) {
    if (!r.templatesWritten.isEmpty())
        io.out << "  Rapor şablonları yazıldı: " << r.templatesWritten.join(QStringLiteral(", ")) << "\n";
    if (!r.templatesKept.isEmpty())
        io.out << "  Var olan şablonlara dokunulmadı: " << r.templatesKept.join(QStringLiteral(", ")) << "\n";
}

// Ten characters a person can read back and type without doubt: no 0/O, 1/l/I.
QString readablePassword() {
    // The alphabet has 24 lowercase letters, 24 uppercase letters and 8 digits, 56 in all. sizeof
    // minus the NUL gives 56, and randombytes_uniform picks 0..55 without modulo bias, so ten
    // picks give 56^10 possible passwords.
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    // sodium_init returns a negative value only on failure; 1 just means it was already
    // initialized.
    if (sodium_init() < 0)
        throw DatabaseError(QStringLiteral("Parola üretilemedi: libsodium başlatılamadı."));
    QString password;
    for (int i = 0; i < 10; ++i)
        password += QLatin1Char(alphabet[randombytes_uniform(static_cast<uint32_t>(sizeof alphabet - 1))]);
    return password;
}

} // namespace

// "--server" or "--server=..." anywhere in the arguments hands the whole list to cmdInitServer,
// outside guarded.
int cmdInit(const QStringList& args, CommandIo& io) {
    for (const QString& a : args)
        if (a == QLatin1String("--server") || a.startsWith(QLatin1String("--server=")))
            return cmdInitServer(args, io);
    return NewCatalogue::guarded(QStringLiteral("init"), io, [&] {
        if (wantsHelp(args)) {
            io.out << "Kullanım: kelvora-db init [KLASÖR]\n"
                      "          kelvora-db init --server BAĞLANTI [KLASÖR]\n"
                      "KLASÖR içinde (verilmezse bulunulan klasörde) boş bir DATA.tnv ve varsayılan rapor "
                      "şablonlarını oluşturur; --server ile katalog BAĞLANTI'nın gösterdiği PostgreSQL "
                      "veritabanında oluşturulur ve KLASÖR'e Sunucu.ini yazılır.\n";
            return 0;
        }
        NewCatalogue::Options options;
        options.folder = NewCatalogue::folderArgument(QStringLiteral("init"), args);
        // An empty fill callback: the catalogue gets its tables and templates but no records and
        // no user.
        const NewCatalogue::Result r = NewCatalogue::create(options, {});
        NewCatalogue::reportStale(io, QStringLiteral("init"), r);
        io.out << "Boş katalog oluşturuldu: " << r.path << "\n";
        reportTemplates(io, r);
        // The hint uses the catalogue's absolute folder, so it still works when run from another
        // directory.
        io.out << "Henüz kullanıcı yok; eklemek için: kelvora-db user add AD "
               << QFileInfo(r.path).absolutePath() << "\n";
        return 0;
    });
}

int cmdDemo(const QStringList& args, CommandIo& io) {
    return NewCatalogue::guarded(QStringLiteral("demo"), io, [&] {
        if (wantsHelp(args)) {
            io.out
                << "Kullanım: kelvora-db demo [KLASÖR]\n"
                   "KLASÖR içinde (verilmezse bulunulan klasörde) örnek bitki ve hastalık kayıtlarıyla dolu "
                   "bir DATA.tnv, rapor şablonları ve rastgele parolalı bir admin kullanıcısı oluşturur.\n";
            return 0;
        }
        NewCatalogue::Options options;
        options.folder = NewCatalogue::folderArgument(QStringLiteral("demo"), args);
        // The password is made before create() is called, so a libsodium failure throws before any
        // catalogue is written.
        const QString password = readablePassword();
        DemoCatalogue::Counts counts;
        // The demo records and the admin user are written inside create()'s callback, in the same
        // creation as the tables.
        const NewCatalogue::Result r = NewCatalogue::create(options, [&](QSqlDatabase& db) {
            counts = DemoCatalogue::fill(db);
            UserRules::insert(db, QStringLiteral("admin"), password);
        });
        NewCatalogue::reportStale(io, QStringLiteral("demo"), r);
        io.out << "Örnek katalog oluşturuldu: " << r.path << "\n"
               << "  " << counts.plants << " bitki (" << counts.pictures << " tanesi resimli), "
               << counts.diseases << " hastalık, 1 kullanıcı\n";
        reportTemplates(io, r);
        // The plain password exists only in this process. This line is the only place it is shown.
        io.out << "\nKullanıcı: admin  Parola: " << password << "\n"
               << "Bu parolayı şimdi not edin: bir daha gösterilmez, veritabanında yalnızca özeti saklanır.\n"
               << "Değiştirmek için: kelvora-db user passwd admin " << QFileInfo(r.path).absolutePath()
               << "\n";
        return 0;
    });
}
