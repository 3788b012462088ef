// kelvora-db search: the full-text search of the "Metinde Ara" window, for scripts.
#include "Commands.h"

#include "Connection.h"
#include "FullTextIndex.h"
#include "FullTextSearch.h"
#include "NewCatalogue.h"
#include "PgFullTextIndex.h"
#include "ServerSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
using NewCatalogue::Refusal;

// Shown for --help and appended to every refusal that badArguments raises.
const char Usage[] =
    "Kullanım: kelvora-db search \"SÖZCÜKLER\" [--catalogue diseases|plants] [--limit N] [--json] [KLASÖR]\n"
    "          kelvora-db search --rebuild [KLASÖR]\n"
    "\n"
    "Hastalıkların ve bitkilerin bütün metinlerinde (adlar, bütün notlar) arar; en uygun kayıtlar\n"
    "önce gelir. Türkçe harfsiz yazılan sözcük Türkçe harfli olanı da bulur (\"oksuruk\" →\n"
    "\"öksürük\"); son sözcük başlangıç olarak aranır; tırnak içi sözcükler yan yana aranır.\n"
    "--limit en çok kaç sonuç yazılacağını verir (varsayılan 20). --json sonuçları JSON yazar.\n"
    "--rebuild metin dizinini tablolardan yeniden kurar (başka bir araçla yazılmış kayıtlar için).\n"
    "KLASÖR verilmezse bulunulan klasördeki DATA.tnv kullanılır.\n";

// Never returns: it throws a BadArguments Refusal with the usage appended, which lets the option
// checks below read as plain if-statements.
[[noreturn]] void badArguments(const QString& message) {
    throw Refusal{message + QStringLiteral("\n\n") + QString::fromUtf8(Usage), NewCatalogue::BadArguments};
}

// Decided by pointer identity with the diseases table; every other hit is labelled plants.
QString catalogueKey(const FullTextIndex::Hit& h) {
    return h.table == &Schema::diseases() ? QStringLiteral("diseases") : QStringLiteral("plants");
}

// Same test as catalogueKey, giving the label for the tab-separated output.
QString catalogueTitle(const FullTextIndex::Hit& h) {
    return h.table == &Schema::diseases() ? QStringLiteral("Hastalık") : QStringLiteral("Bitki");
}
} // namespace

// Parses the options, finds either DATA.tnv or server settings in the folder, and opens a
// Connection. It then either rebuilds the full-text index or runs a limited search plus a full
// count, printing them as JSON or as tab-separated lines.
int cmdSearch(const QStringList& args, CommandIo& io) {
    return NewCatalogue::guarded(QStringLiteral("search"), io, [&] {
        QStringList positional;
        auto catalogue = FullTextIndex::Catalogue::Both;
        int limit = 20;
        bool json = false, rebuild = false;
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            // Both options take the next argument as their value, so a missing value is refused
            // before it is read.
            if (a == QLatin1String("--catalogue") || a == QLatin1String("--limit")) {
                if (i + 1 >= args.size())
                    badArguments(QStringLiteral("%1 bir değer ister").arg(a));
                // The ++i consumes the value so it is not seen again as a positional: "--limit 5
                // foo" gives limit 5 and words "foo".
                const QString v = args[++i];
                if (a == QLatin1String("--limit")) {
                    bool ok = false;
                    limit = v.toInt(&ok);
                    // Values such as "abc", "0" or "20000" are refused, so the limit is always
                    // between 1 and 10000.
                    if (!ok || limit < 1 || limit > 10000)
                        badArguments(
                            QStringLiteral("--limit 1 ile 10000 arasında bir sayı olmalı, \"%1\" değil")
                                .arg(v));
                } else if (v == QLatin1String("diseases")) {
                    catalogue = FullTextIndex::Catalogue::Diseases;
                } else if (v == QLatin1String("plants")) {
                    catalogue = FullTextIndex::Catalogue::Plants;
                } else {
                    badArguments(
                        QStringLiteral("--catalogue \"diseases\" ya da \"plants\" olmalı, \"%1\" değil")
                            .arg(v));
                }
            } else if (a == QLatin1String("--json")) {
                json = true;
            } else if (a == QLatin1String("--rebuild")) {
                rebuild = true;
            } else if (a.startsWith(QLatin1String("--")) && a.size() > 2) {
                badArguments(QStringLiteral("bilinmeyen seçenek: %1").arg(a));
            } else {
                positional << a;
            }
        }
        // With --rebuild only an optional folder is allowed; otherwise the words are required and
        // a folder may follow. "search --rebuild a b" and "search" alone are both refused.
        if (rebuild ? positional.size() > 1 : (positional.isEmpty() || positional.size() > 2))
            badArguments(rebuild ? QStringLiteral("--rebuild yalnızca bir klasör alır")
                                 : QStringLiteral("aranacak sözcükler verilmeli"));
        const QString words = rebuild ? QString() : positional.value(0);
        // The folder is the first positional when rebuilding and the second one when searching.
        const QString folder = positional.value(rebuild ? 0 : 1);
        const QString path =
            QDir(folder.isEmpty() ? QStringLiteral(".") : folder).filePath(QStringLiteral("DATA.tnv"));
        // A folder with server settings but no DATA.tnv is accepted, because the Connection then
        // uses the server.
        if (!QFileInfo::exists(path) && !ServerSettings::present(QFileInfo(path).absolutePath()))
            throw Refusal{
                QStringLiteral("veritabanı bulunamadı: %1. Doğru klasörü verin ya da önce bir katalog "
                               "oluşturun: kelvora-db init")
                    .arg(QDir::cleanPath(QFileInfo(path).absoluteFilePath()))};

        Connection connection(QStringLiteral("kelvora-db"), path);
        connection.open();
        // Uses the PostgreSQL index builder on a server connection and the file handle otherwise.
        if (rebuild) {
            if (connection.onServer())
                PgFullTextIndex::rebuild(connection.backend());
            else
                FullTextIndex::rebuild(connection.handle());
            io.out << "Metin dizini yeniden kuruldu.\n";
            return int(NewCatalogue::Ok);
        }
        FullTextSearch search(connection.backend()); // DATA.tnv's index or the server's
        // The hits are capped at the limit; count runs over the same words and catalogue without
        // the cap, so total can exceed the number of hits.
        const QList<FullTextIndex::Hit> hits = search.search(words, catalogue, limit);
        const qint64 total = search.count(words, catalogue);
        if (json) {
            QJsonArray results;
            for (const auto& h : hits) {
                QJsonArray marks;
                // Each highlight is a (start, length) pair into the snippet text, written as a
                // two-element array.
                for (const auto& [start, length] : h.snippet.marks)
                    marks.append(QJsonArray{start, length});
                results.append(QJsonObject{{QStringLiteral("catalogue"), catalogueKey(h)},
                                           {QStringLiteral("id"), h.id},
                                           {QStringLiteral("name"), h.name},
                                           {QStringLiteral("rank"), h.rank},
                                           {QStringLiteral("snippet"), h.snippet.text},
                                           {QStringLiteral("marks"), marks}});
            }
            // "count" is the uncapped total, not the length of "results".
            const QJsonObject doc{{QStringLiteral("query"), words},
                                  {QStringLiteral("count"), total},
                                  {QStringLiteral("results"), results}};
            io.out << QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented));
            return int(NewCatalogue::Ok);
        }
        for (const auto& h : hits)
            io.out << catalogueTitle(h) << '\t' << h.id << '\t' << h.name << '\t' << h.snippet.bracketed()
                   << '\n';
        // For example, 57 matches with the default limit give 20 lines and "57 sonuçtan ilk 20
        // tanesi gösterildi"; when everything fits, only the total is printed.
        if (total == 0)
            io.out << "Sonuç yok.\n";
        else if (total > hits.size())
            io.out << QStringLiteral("%1 sonuçtan ilk %2 tanesi gösterildi.\n").arg(total).arg(hits.size());
        else
            io.out << QStringLiteral("%1 sonuç.\n").arg(total);
        return int(NewCatalogue::Ok);
    });
}
