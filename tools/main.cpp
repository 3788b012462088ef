/*
 * Entry point of the kelvora-db command-line tool: it reads the command word, prepares the Qt
 * environment that command needs, and hands the remaining arguments and the shared stdout, stderr
 * and stdin streams to the matching cmd function, whose result becomes the exit status. Commands
 * that draw pictures or PDF pages get a QGuiApplication on the offscreen platform; the rest run on
 * a plain QCoreApplication. An unknown or missing command prints the usage to stderr and exits
 * with 2.
 */
#include "Commands.h"
#include "KelvoraVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {
void usage(QTextStream& out) {
    out << "Kullanım: kelvora-db KOMUT [SEÇENEKLER]\n"
           "\n"
           "  init [KLASÖR]                       boş bir DATA.tnv oluşturur\n"
           "  init --server BAĞLANTI [KLASÖR]     PostgreSQL sunucusunda boş katalog, KLASÖR'de Sunucu.ini\n"
           "  push [KLASÖR] --server BAĞLANTI     DATA.tnv'yi sunucudaki boş kataloğa kopyalar\n"
           "  pull --server BAĞLANTI [KLASÖR]     sunucudaki kataloğu yeni bir DATA.tnv'ye kopyalar\n"
           "  demo [KLASÖR]                       örnek katalogla dolu bir DATA.tnv oluşturur\n"
           "  generate --plants N --diseases M [--pictures] [--no-memos] [--seed S] [KLASÖR]\n"
           "                                      deneme için büyük bir katalog oluşturur\n"
           "  user add|passwd|list|remove [AD] [--password-stdin]\n"
           "                                      kullanıcıları ve parolaları yönetir\n"
           "  import-jet ESKİ.tnv [KLASÖR] [--replace]\n"
           "                                      eski programın DATA.tnv dosyasını aktarır\n"
           "  check [KLASÖR] [--repair]           dosyayı ve arama anahtarlarını denetler, onarır\n"
           "  backup [KLASÖR] [DOSYA]             kataloğun yedeğini alır (varsayılan: Yedekler/)\n"
           "  restore DOSYA [KLASÖR]              bir yedeği DATA.tnv'nin yerine koyar\n"
           "  pdf diseases|plants ÇIKTI.pdf [--template DOSYA] [--search ALAN=ÖNEK]\n"
           "                                      kataloğu şablonuyla PDF'ye yazar\n"
           "  search \"SÖZCÜKLER\" [--catalogue diseases|plants] [--limit N] [--json] [KLASÖR]\n"
           "                                      hastalık ve bitki metinlerinde arar\n"
           "  --version                           sürümü yazar\n";
}
} // namespace

int main(int argc, char** argv) {
    // The command is read from argv before any application object exists, because it decides which
    // application type and platform to use; with no command the string is empty and ends in the
    // usage text.
    const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Pictures and PDF pages need the GUI font and image machinery, never a display.
    const bool needsGui = command == QLatin1String("demo") || command == QLatin1String("generate") ||
                          command == QLatin1String("pdf") || command == QLatin1String("init") ||
                          command == QLatin1String("pull");
    // A platform the caller set explicitly is left alone; offscreen is forced only when none is
    // set, so no display server is needed.
    if (needsGui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a session (cron, CI, ssh) Qt warns about the missing runtime folder on every run; give it
    // the private folder it would fall back to anyway.
    if (needsGui && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Example: with temp path /tmp and user id 1000 this gives /tmp/runtime-1000. If the
        // folder cannot be made, the variable stays unset.
        const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/runtime-" + QByteArray::number(getuid());
        if (QDir().mkpath(QString::fromLocal8Bit(dir))) {
            // Restricts the folder to its owner, the mode Qt expects of a runtime folder.
            QFile::setPermissions(QString::fromLocal8Bit(dir),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            qputenv("XDG_RUNTIME_DIR", dir);
        }
    }
    std::unique_ptr<QCoreApplication> app;
    if (needsGui)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);

    QTextStream out(stdout), err(stderr), in(stdin);
    CommandIo io{out, err, in};
    // Drops the program name and the command word, so each command sees only its own options;
    // arguments() needs the application object, which now exists.
    QStringList args = QCoreApplication::arguments().mid(2);

    // Exit status 2 remains only for an unknown or missing command; every recognised command sets
    // its own.
    int code = 2;
    if (command == QLatin1String("init"))
        code = cmdInit(args, io);
    else if (command == QLatin1String("push"))
        code = cmdPush(args, io);
    else if (command == QLatin1String("pull"))
        code = cmdPull(args, io);
    else if (command == QLatin1String("demo"))
        code = cmdDemo(args, io);
    else if (command == QLatin1String("generate"))
        code = cmdGenerate(args, io);
    else if (command == QLatin1String("user"))
        code = cmdUser(args, io);
    else if (command == QLatin1String("import-jet"))
        code = cmdImportJet(args, io);
    else if (command == QLatin1String("check"))
        code = cmdCheck(args, io);
    else if (command == QLatin1String("pdf"))
        code = cmdPdf(args, io);
    else if (command == QLatin1String("search"))
        code = cmdSearch(args, io);
    else if (command == QLatin1String("backup"))
        code = cmdBackup(args, io);
    else if (command == QLatin1String("restore"))
        code = cmdRestore(args, io);
    else if (command == QLatin1String("--version")) {
        out << "kelvora-db " << KelvoraVersion << "\n";
        code = 0;
    } else if (command == QLatin1String("help") || command == QLatin1String("--help") ||
               command == QLatin1String("-h")) {
        usage(out);
        code = 0;
    } else {
        if (!command.isEmpty())
            err << "kelvora-db: bilinmeyen komut: " << command << "\n\n";
        usage(err);
    }
    // Both streams are flushed before the exit status is returned, so everything a command wrote
    // is out before the program ends.
    out.flush();
    err.flush();
    return code;
}
