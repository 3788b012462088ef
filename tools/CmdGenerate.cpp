#include "Commands.h"

int cmdGenerate(const QStringList&, CommandIo& io) {
    io.err << "kelvora-db generate: bu komut henüz yok.\n";
    return 1;
}
