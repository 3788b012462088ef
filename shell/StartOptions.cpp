/*
 * Turns the program's own arguments into a StartOptions and gives the help text. parse reads every
 * argument and ignores any it does not know, so Qt's own options pass through. A later --version
 * or --help overrides an earlier one: "--help --version" yields Version. Both spellings of
 * --katalog set fromMenu, and only a folder given with them replaces the empty default.
 */
#include "StartOptions.h"

StartOptions StartOptions::parse(const QStringList& args) {
    StartOptions o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--version"))
            o.action = Action::Version;
        else if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            o.action = Action::Help;
        else if (a == QLatin1String("--katalog")) {
            o.fromMenu = true;
            // A following argument is taken as the folder only when it does not start with '-', so
            // "--katalog --help" leaves the folder empty and still reads --help on the next pass.
            if (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1Char('-')))
                o.catalogueFolder = args[++i];
        } else if (a.startsWith(QLatin1String("--katalog="))) {
            o.fromMenu = true;
            // sizeof counts the terminating NUL, so subtracting one gives the prefix's length of
            // 10, and "--katalog=/x" yields "/x"; "--katalog=" alone yields an empty folder, the
            // default.
            o.catalogueFolder = a.mid(int(sizeof "--katalog=") - 1);
        }
    }
    return o;
}

QString StartOptions::usage() {
    return QStringLiteral(
        "Kullanım: kelvora [--katalog [KLASÖR]]\n"
        "\n"
        "Seçeneksiz başlatılınca bulunulan klasördeki DATA.tnv kataloğuyla çalışır; klasörde\n"
        "Sunucu.ini varsa onun gösterdiği PostgreSQL sunucusundaki katalogla.\n"
        "\n"
        "  --katalog [KLASÖR]  KLASÖR'deki katalogla çalışır; KLASÖR verilmezse KELVORA_KATALOG\n"
        "                      ortam değişkenindeki klasörle, o da yoksa ~/Kelvora ile. Orada katalog\n"
        "                      yoksa ilk kurulum yardımcısı açılır. Menüdeki Kelvora bunu kullanır.\n"
        "  --version           sürümü yazar\n"
        "  --help              bu yardımı yazar\n");
}
