#include "CatalogueFileTypes.h"
#include "DatabaseError.h"
#include "Dialogs.h"
#include "Forms.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv) {
    CatalogueFileTypes::registerByName(); // before Qt's first MIME look-up
    QApplication app(argc, argv);
    try {
        QApplication::setApplicationName(Dialogs::applicationTitle());
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        // Qt's own dialogs (print, file, colour) speak Turkish like the rest of the program.
        static QTranslator qtTurkish;
        if (qtTurkish.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(&qtTurkish);
        // The login window is the main window: the program ends when it closes, not when the last
        // window does (it hides while the main menu runs).
        QApplication::setQuitOnLastWindowClosed(false);
        Forms::create();
        Forms::showMainWindow();
        QApplication::exec();
    } catch (const std::exception& e) {
        Dialogs::showException(exceptionMessage(e));
    }
    Forms::destroy();
    return 0;
}
