// kelvora-db restore: puts a backup in place of DATA.tnv. The backup is checked first; nothing is
// replaced while any program has the catalogue open; the replaced catalogue is kept beside it, and a
// DATA.tnv is in place at every instant (CatalogueSwap::replace).
#include "Commands.h"

#include "CatalogueBackup.h"
#include "CatalogueSwap.h"
#include "DatabaseError.h"
#include "JetImport.h"
#include "NewCatalogue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {
using NewCatalogue::Refusal;

// Shown for --help and appended to every argument refusal, so a wrong call always ends with the
// full usage text.
const char Usage[] =
    "Kullanım: kelvora-db restore DOSYA [KLASÖR]\n"
    "\n"
    "DOSYA'daki yedeği KLASÖR'deki (verilmezse bulunulan klasördeki) DATA.tnv'nin yerine koyar. Yedek\n"
    "önce bütünlük denetiminden geçer. Katalog başka bir programda açıksa hiçbir şey yapılmaz. Yerine\n"
    "konan katalog DATA.tnv.bak adıyla (o ad doluysa DATA.tnv.bak.2 ...) yanında saklanır.\n";

// Asks CatalogueSwap::openElsewhere who holds the catalogue; an empty answer means no other
// program has it, and anything else is named in the DatabaseError together with the target path.
// cmdRestore calls this before the copy and again just before the swap.
void refuseWhileOpen(const QString& target) {
    const QString who = CatalogueSwap::openElsewhere(target);
    if (!who.isEmpty())
        throw DatabaseError(QStringLiteral("%1 şu anda açık: %2. Kelvora'yı ve kataloğu kullanan başka "
                                           "programları kapatıp yeniden deneyin; hiçbir şey değişmedi.")
                                .arg(QDir::toNativeSeparators(target), who));
}
} // namespace

// Runs the whole restore inside NewCatalogue::guarded under the name "restore". It takes one or
// two positionals (backup file, then folder), checks the backup, copies it into a locked temporary
// file in the folder, and only then puts it in place of DATA.tnv.
int cmdRestore(const QStringList& args, CommandIo& io) {
    return NewCatalogue::guarded(QStringLiteral("restore"), io, [&] {
        QStringList positional;
        for (const QString& a : args) {
            // A help flag anywhere wins, even after other arguments; the comma expression writes
            // the usage and then yields Ok.
            if (a == QLatin1String("--help") || a == QLatin1String("-h"))
                return (io.out << Usage, int(NewCatalogue::Ok));
            // Any other "--" option refuses, and so does a third positional: "restore a b c" stops
            // at "c". A single-dash word is taken as a positional.
            if (a.startsWith(QLatin1String("--")) || positional.size() == 2)
                throw Refusal{
                    QStringLiteral("beklenmeyen argüman: %1\n\n%2").arg(a, QString::fromUtf8(Usage)),
                    NewCatalogue::BadArguments};
            positional << a;
        }
        if (positional.isEmpty())
            throw Refusal{
                QStringLiteral("geri yüklenecek yedek dosyasını verin.\n\n%1").arg(QString::fromUtf8(Usage)),
                NewCatalogue::BadArguments};
        // With no folder argument the current directory is used; it is made absolute so that every
        // later path names the same place.
        const QString folder = QDir(positional.value(1, QStringLiteral("."))).absolutePath();
        // A folder that CatalogueBackup::serverFolder reports is handed to refuseServerFolder, and
        // its result becomes the exit code before any file is touched.
        if (CatalogueBackup::serverFolder(folder))
            return refuseServerFolder(QStringLiteral("restore"), folder, io);
        const QString source = QFileInfo(positional[0]).absoluteFilePath();
        const QString target = QDir(folder).filePath(QLatin1String(NewCatalogue::FileName));
        // Resolved paths are compared, so a relative or linked spelling of the folder's own
        // DATA.tnv is caught. This Refusal keeps the default exit code, not BadArguments.
        if (QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath())
            throw Refusal{QStringLiteral("%1 geri yüklenecek katalogun kendisi. Yedeklerden birini verin")
                              .arg(QDir::toNativeSeparators(source))};
        // The backup is checked before anything is created in the folder, so a damaged backup
        // leaves the folder exactly as it was.
        CatalogueBackup::checkCatalogue(source);
        // Read once: it chooses between a guarded swap with a kept copy and a plain rename into an
        // empty place.
        const bool exists = QFileInfo::exists(target);
        if (exists)
            refuseWhileOpen(target);
        // Leftovers of interrupted jobs are cleared before this job's own temporary file exists.
        // Each removed file is reported on stderr.
        for (const QString& f : CatalogueSwap::removeStaleTemporaries(folder))
            io.err << "kelvora-db restore: yarıda kesilmiş bir işin geçici dosyası silindi: " << f << '\n';

        // A hidden name in the catalogue folder, made from the first 12 characters of a fresh UUID
        // written without braces or dashes.
        const QString temp = QDir(folder).filePath(
            QStringLiteral(".DATA.tnv-%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)));
        // The temporary file is made and locked before the copy starts: a restore killed during the copy
        // leaves a file that the next command in the folder knows as a dead job's and removes.
        QFile made(temp);
        // NewOnly makes the open fail if the name already exists, so an existing file is never
        // overwritten.
        if (!made.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw DatabaseError(QStringLiteral("%1 klasörüne geçici dosya yazılamadı; hiçbir şey değişmedi. "
                                               "Klasörün yazma iznini ve diskteki boş yeri denetleyin")
                                    .arg(QDir::toNativeSeparators(folder)),
                                made.errorString());
        // Only the file's existence is needed here; it is closed at once and locked on the next
        // line.
        made.close();
        // The lock lives until the function returns, so it covers the copy, the swap and the
        // removal in the catch block.
        CatalogueSwap::TemporaryLock lock(temp);
        CatalogueBackup::Options options;
        options.intoTarget = true;
        // Lets a test stop a restore half-way through its copy.
        if (const int pause = qEnvironmentVariableIntValue("KELVORA_TEST_COPY_PAUSE_MS"); pause > 0) {
            options.pauseMs = pause;
            options.pagesPerStep = 1;
        }
        // Stays empty when there was no earlier DATA.tnv; the final report uses this to decide
        // whether to name a kept file.
        QString kept;
        try {
            CatalogueBackup::copy(source, temp, options);
            if (exists) {
                refuseWhileOpen(target); // again: the copy took a while
                CatalogueSwap::settleSideFiles(target);
                // Picks the name the replaced catalogue is kept under, beside the target.
                kept = JetImport::backupPath(target);
                CatalogueSwap::replace(temp, target, kept);
            } else if (!QFile::rename(temp, target)) {
                throw DatabaseError(
                    QStringLiteral("Yedek %1 adına taşınamadı; hiçbir şey değişmedi. Klasörün "
                                   "yazma iznini denetleyin")
                        .arg(QDir::toNativeSeparators(target)));
            }
        } catch (...) {
            // On any failure, including a refusal from the second open-check, the temporary copy
            // is deleted before the error is passed on to guarded.
            QFile::remove(temp);
            throw;
        }
        // Runs only after the new DATA.tnv is in place.
        CatalogueSwap::syncFolder(folder);
        io.out << "Geri yüklendi: " << QDir::toNativeSeparators(target) << " ← "
               << QDir::toNativeSeparators(source) << "\n";
        // Printed only when an earlier catalogue was set aside.
        if (!kept.isEmpty())
            io.out << "Yerine konan katalog saklandı: " << QDir::toNativeSeparators(kept) << "\n";
        return int(NewCatalogue::Ok);
    });
}
