#include "Commands.h"

int cmdImportJet(const QStringList&, CommandIo& io) {
    io.err << "kelvora-db import-jet: bu komut henüz yok.\n";
    return 1;
}
