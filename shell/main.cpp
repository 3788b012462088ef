#include "CatalogueFileTypes.h"
#include "CatalogueFolder.h"
#include "DatabaseError.h"
#include "Dialogs.h"
#include "FirstRunAssistant.h"
#include "Forms.h"
#include "KelvoraVersion.h"
#include "Menuler.h"
#include "StartOptions.h"
#include "StartProbe.h"
#include "StartupBackup.h"
#include "WaitNotice.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QStatusBar>
#include <QTranslator>
#include <cstdio>

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const StartOptions options = StartOptions::parse(args);
    // Answered before any window machinery starts, so that they work without a display.
    if (options.action == StartOptions::Action::Version) {
        std::printf("kelvora %s\n", KelvoraVersion);
        return 0;
    }
    if (options.action == StartOptions::Action::Help) {
        std::printf("%s", StartOptions::usage().toUtf8().constData());
        return 0;
    }

    CatalogueFileTypes::registerByName(); // before Qt's first MIME look-up
    QApplication app(argc, argv);
    try {
        QApplication::setApplicationName(Dialogs::applicationTitle());
        QApplication::setApplicationVersion(QLatin1String(KelvoraVersion));
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        // Qt's own dialogs (print, file, colour) speak Turkish like the rest of the program.
        static QTranslator qtTurkish;
        if (qtTurkish.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(&qtTurkish);
        // The login window is the main window: the program ends when it closes, not when the last
        // window does (it hides while the main menu runs).
        QApplication::setQuitOnLastWindowClosed(false);
        // A save that waits for another program's lock shows that it waits instead of freezing.
        WaitNotice::install();
        StartProbe::arm();
        // From the menu the program works on the user's catalogue folder and, when there is none there
        // yet, first helps to make one. From a terminal it works in the current folder, as always.
        if (options.fromMenu) {
            const QString folder = CatalogueFolder::resolve(options.catalogueFolder);
            if (!CatalogueFolder::hasCatalogue(folder)) {
                FirstRunAssistant assistant(folder);
                if (assistant.exec() != QDialog::Accepted)
                    return 0;
            }
            CatalogueFolder::enter(folder);
        }
        Forms::create();
        Forms::showMainWindow();
        // The daily backup runs beside the windows; a failure is only a note on the main menu.
        StartupBackup::start(QDir::current().absoluteFilePath(QStringLiteral("DATA.tnv")),
                             [](const QString& text) {
                                 if (Menuler1)
                                     Menuler1->StatusBar1->showMessage(text);
                             });
        QApplication::exec();
    } catch (const std::exception& e) {
        Dialogs::showException(exceptionMessage(e), exceptionDetails(e));
    }
    Forms::destroy();
    return 0;
}
