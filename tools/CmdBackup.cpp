// kelvora-db backup: an online copy of DATA.tnv (consistent while the program runs), checked before it
// takes its name; by default the daily copy in Yedekler/ with the rotation the program applies itself.
#include "Commands.h"

#include "CatalogueBackup.h"
#include "Connection.h"
#include "NewCatalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {
using NewCatalogue::Refusal;

// Printed alone for --help, and appended to every refusal of an unexpected argument so the user
// sees the accepted form.
const char Usage[] =
    "Kullanım: kelvora-db backup [KLASÖR] [DOSYA]\n"
    "\n"
    "KLASÖR'deki (verilmezse bulunulan klasördeki) DATA.tnv'nin bir yedeğini alır; program açıkken de\n"
    "tutarlı bir kopya çıkar. DOSYA verilmezse yedek KLASÖR/Yedekler/DATA-YYYY-AA-GG.tnv olur ve son 7\n"
    "günlük ile 4 haftalık yedek dışındakiler silinir. Yedek, adını almadan önce bütünlük denetiminden\n"
    "geçer. Yedekten önce geçmişin budama kuralı uygulanır. Başarılıysa 0, değilse 1 ile çıkar.\n";

// Formats a byte count with one decimal in 1024-based units and Turkish number formatting; for
// example, 1536 bytes is shown as one and a half kilobytes, with a comma as the decimal separator.
QString size(qint64 bytes) {
    return QLocale(QLocale::Turkish).formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}
} // namespace

// A server folder's backups are the server's: say so rather than copying nothing silently.
int refuseServerFolder(const QString& command, const QString& folder, CommandIo& io) {
    io.err << "kelvora-db " << command << ": " << QDir::toNativeSeparators(QDir(folder).absolutePath())
           << " bir sunucu kataloğu kullanıyor (Sunucu.ini). Yedekleri sunucuda alınır (pg_dump); "
              "burada hiçbir şey yapılmadı.\n";
    // Nothing is written for a server folder, yet the command still returns Failed, so a script
    // sees that no backup was taken.
    return int(NewCatalogue::Failed);
}

int cmdBackup(const QStringList& args, CommandIo& io) {
    // The body runs inside NewCatalogue::guarded, which receives any Refusal thrown below, such as
    // the one for bad arguments.
    return NewCatalogue::guarded(QStringLiteral("backup"), io, [&] {
        QStringList positional;
        for (const QString& a : args) {
            if (a == QLatin1String("--help") || a == QLatin1String("-h"))
                return (io.out << Usage, int(NewCatalogue::Ok));
            // Any "--" option other than help is refused, and so is a third positional argument;
            // for example, "backup A B C" is refused at C. A single-dash argument such as "-x" is
            // taken as a positional one.
            if (a.startsWith(QLatin1String("--")) || positional.size() == 2)
                throw Refusal{
                    QStringLiteral("beklenmeyen argüman: %1\n\n%2").arg(a, QString::fromUtf8(Usage)),
                    NewCatalogue::BadArguments};
            positional << a;
        }
        // With no folder given, the current directory is used.
        const QString folder = positional.value(0, QStringLiteral("."));
        // The server check comes before the file check, so a server folder with no DATA.tnv gets
        // the server message and not a missing-file one.
        if (CatalogueBackup::serverFolder(folder))
            return refuseServerFolder(QStringLiteral("backup"), folder, io);
        const QString catalogue = QDir(folder).absoluteFilePath(QLatin1String(NewCatalogue::FileName));
        Connection::checkFile(catalogue); // a missing file, a Jet file or any other file: said plainly
        CatalogueBackup::Result r;
        // An explicit target file prunes the history and then copies. copy() returns a fresh
        // Result, so the pruned count is saved in 'pruned' and put back afterwards; without that,
        // the pruning report would be lost.
        if (positional.size() == 2) {
            r.historyPruned = CatalogueBackup::pruneHistory(catalogue);
            const qint64 pruned = r.historyPruned;
            r = CatalogueBackup::copy(catalogue, QFileInfo(positional[1]).absoluteFilePath());
            r.historyPruned = pruned;
        } else {
            // With no target file, the dated copy goes into Yedekler/. r.removed then names the
            // old copies that were rotated out.
            r = CatalogueBackup::daily(catalogue);
        }
        io.out << "Yedek alındı: " << QDir::toNativeSeparators(r.path) << " (" << size(r.bytes) << ", "
               << r.steps << " adımda, " << QLocale(QLocale::Turkish).toString(r.elapsedMs / 1000.0, 'f', 1)
               << " sn; bütünlük denetimi sağlam)\n";
        if (r.historyPruned > 0)
            io.out << "Geçmişten " << r.historyPruned << " eski sürüm budandı.\n";
        // Only the backups that a Result lists as removed are reported here; an explicit copy path
        // lists whatever copy() returned.
        for (const QString& name : r.removed)
            io.out << "Eski yedek silindi: " << name << "\n";
        return int(NewCatalogue::Ok);
    });
}
