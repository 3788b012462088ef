#pragma once

#include <QString>
#include <QStringList>

// The program's own command-line options. Started from a terminal without them, the program works in the
// current folder and ignores its arguments, as it always has; the menu entry adds --katalog.
struct StartOptions {
    enum class Action { Run, Version, Help };
    Action action = Action::Run;
    bool fromMenu = false;   // --katalog [FOLDER]: work on the user's catalogue folder
    QString catalogueFolder; // the FOLDER given to --katalog; empty: the default folder

    // args without the program's name; anything that is not ours (Qt's own options, say) is left alone.
    static StartOptions parse(const QStringList& args);
    static QString usage();
};
