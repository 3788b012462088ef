// kelvora-db check: the engine's integrity check, and the derived search keys verified against the names
// they come from; --repair rebuilds the keys (a catalogue edited with an outside SQLite tool becomes
// searchable again). Exit 0 when sound (after a repair too), 1 with a report when not.
#include "Commands.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "DerivedKeys.h"
#include "FullTextIndex.h"
#include "History.h"
#include "NewCatalogue.h"
#include "PgBackend.h"
#include "PgFullTextIndex.h"
#include "PgSchema.h"
#include "ResultCounts.h"
#include "Schema.h"
#include "SqliteStatement.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {
using NewCatalogue::Refusal;

const char Usage[] =
    "Kullanım: kelvora-db check [KLASÖR] [--repair]\n"
    "\n"
    "KLASÖR'deki (verilmezse bulunulan klasördeki) DATA.tnv'yi denetler: dosya yapısını\n"
    "ve arama anahtarlarının adlarla uyuşup uymadığını. --repair uyuşmayan arama\n"
    "anahtarlarını yeniden yazar. Geçmişin budama kuralını uygular (kayıt başına son 100\n"
    "sürüm ve son bir yılın hepsi kalır) ve geçmişin boyutunu yazar. Sağlamsa 0, değilse\n"
    "1 ile çıkar. Sunucu.ini olan bir klasörde sunucudaki kataloğun kayıt sayılarını, arama\n"
    "anahtarlarını ve geçmişini aynı biçimde denetler; dosya yapısı sunucunun işidir.\n";

constexpr int MaxShownProblems = 10;

QString number(qint64 n) {
    return QLocale(QLocale::Turkish).toString(n);
}

// The kept counts (Sayilar) against the rows, on either engine.
bool countsSound(Connection& connection) {
    if (sqlite3* db = connection.handle())
        return ResultCounts::sound(db);
    return PgSchema::countsSound(static_cast<PgBackend&>(connection.backend()));
}

void recount(Connection& connection) {
    if (sqlite3* db = connection.handle())
        return ResultCounts::recount(db);
    auto& server = static_cast<PgBackend&>(connection.backend());
    WriteTransaction transaction(server);
    PgSchema::recount(server);
    transaction.commit();
}
} // namespace

int cmdCheck(const QStringList& args, CommandIo& io) {
    return NewCatalogue::guarded(QStringLiteral("check"), io, [&] {
        QString folder;
        bool repair = false;
        for (const QString& a : args) {
            if (a == QLatin1String("--repair"))
                repair = true;
            else if (a == QLatin1String("--help") || a == QLatin1String("-h"))
                return (io.out << Usage, int(NewCatalogue::Ok));
            else if (a.startsWith(QLatin1String("--")) || !folder.isEmpty())
                throw Refusal{
                    QStringLiteral("beklenmeyen argüman: %1\n\n%2").arg(a, QString::fromUtf8(Usage)),
                    NewCatalogue::BadArguments};
            else
                folder = a;
        }
        const QString path =
            QDir(folder.isEmpty() ? QStringLiteral(".") : folder).filePath(QStringLiteral("DATA.tnv"));
        Connection connection(QStringLiteral("kelvora-db"), path);
        connection.open();                 // refuses, untouched, what is no catalogue
        sqlite3* db = connection.handle(); // nullptr on a server catalogue
        const bool onServer = connection.onServer();

        QStringList problems;
        bool structureSound = true;
        if (onServer) {
            // The server keeps its own storage sound (and its administrator checks it); what can go wrong
            // here is what another tool wrote past the catalogue's rules: keys and counts.
            io.out << "Sunucudaki katalog (" << connection.catalogueName()
                   << "): dosya yapısı denetimi sunucunun işidir; kayıt sayıları ve arama anahtarları "
                      "denetlenir.\n";
        } else {
            SqliteStatement integrity(db, QStringLiteral("PRAGMA integrity_check(%1)").arg(MaxShownProblems));
            QStringList engine;
            while (integrity.step())
                engine << integrity.column(0, true).toString();
            structureSound = engine == QStringList{QStringLiteral("ok")};
            if (structureSound)
                io.out << "Dosya yapısı sağlam.\n";
            else
                problems << QStringLiteral(
                                "Dosya yapısı bozuk: SQLite'ın bütünlük denetimi sorun buldu (ayrıntılar "
                                "aşağıda). Yedeğinizden geri yükleyin; yedek yoksa dosyanın bir kopyasını "
                                "alıp \"sqlite3 DATA.tnv .recover\" ile kurtarmayı deneyin.\n  SQLite: ") +
                                engine.join(QStringLiteral("\n  SQLite: "));
        }

        // The keys of a damaged file are not worth reading: the structure comes first.
        for (const TableDef* t : structureSound ? Schema::tables() : QList<const TableDef*>()) {
            if (t->searchFields.isEmpty())
                continue;
            if (!connection.backend().hasTable(t->name) || !connection.backend().hasTable(t->searchTable())) {
                problems << QStringLiteral(
                                "%1 ya da %2 tablosu yok; bu katalog eksik. \"kelvora-db init\" ile "
                                "yeni bir katalog oluşturup kayıtları aktarın.")
                                .arg(t->name, t->searchTable());
                continue;
            }
            const DerivedKeys::Report r = DerivedKeys::check(connection.backend(), *t, repair);
            if (r.sound()) {
                io.out << t->name << ": arama anahtarları doğru.\n";
                continue;
            }
            const QString found =
                QStringLiteral("%1: %2 kaydın arama anahtarı yok, %3 kaydınki adıyla uyuşmuyor, "
                               "%4 anahtarın kaydı yok")
                    .arg(t->name, number(r.missing), number(r.wrong), number(r.orphaned));
            if (repair)
                io.out << found << "; hepsi yeniden yazıldı.\n";
            else
                problems
                    << found + QStringLiteral(
                                   ". Bu kayıtlar aramada bulunmaz ya da yanlış yerde çıkar; düzeltmek için: "
                                   "kelvora-db check --repair");
        }
        // Counts another tool left wrong (its triggers dropped, say) give wrong record counts and rows.
        if (structureSound && problems.isEmpty()) {
            if (!countsSound(connection)) {
                if (repair) {
                    recount(connection);
                    io.out << "Kayıt sayıları yanlıştı; yeniden sayıldı.\n";
                } else {
                    problems << QStringLiteral("Kayıt sayıları (Sayilar tablosu) kayıtlarla uyuşmuyor; liste "
                                               "ve sayaçlar yanlış gösterilir. Düzeltmek için: kelvora-db "
                                               "check --repair");
                }
            } else {
                io.out << "Kayıt sayıları doğru.\n";
            }
        }
        // A server catalogue made before the full-text index, opened only by users who may not add it.
        if (onServer && structureSound && !repair && !PgFullTextIndex::exists(connection.backend()))
            problems << QStringLiteral(
                "Sunucudaki katalogda metin dizini yok; \"Metinde Ara\" hiçbir şey "
                "bulamaz. Düzeltmek için kataloğun sahibi olan kullanıcıyla: kelvora-db "
                "check --repair");
        // Text another tool wrote is not in the full-text index: a repair makes the index anew from the
        // tables.
        if (repair && structureSound && problems.isEmpty()) {
            if (onServer)
                PgFullTextIndex::rebuild(connection.backend());
            else
                FullTextIndex::rebuild(db);
            io.out << "Metin dizini yeniden oluşturuldu.\n";
        }
        // The history stays bounded: the pruning rule, then what it holds.
        if (structureSound) {
            const qint64 pruned = History::prune(connection.backend());
            const History::Size h = History::size(connection.backend());
            io.out
                << "Geçmiş: " << number(h.entries) << " sürüm, " << number(h.pictures) << " resim, "
                << QLocale(QLocale::Turkish).formattedDataSize(h.bytes, 1, QLocale::DataSizeTraditionalFormat)
                << (pruned > 0 ? QStringLiteral("; %1 eski sürüm budandı.\n").arg(number(pruned))
                               : QStringLiteral(".\n"));
        }
        if (problems.isEmpty()) {
            io.out << (onServer ? connection.catalogueName() + QStringLiteral(" sunucusundaki katalog")
                                : QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
                   << " sağlam.\n";
            return int(NewCatalogue::Ok);
        }
        for (const QString& p : problems)
            io.err << "kelvora-db check: " << p << "\n";
        return int(NewCatalogue::Failed);
    });
}
