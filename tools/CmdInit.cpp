#include "Commands.h"

int cmdInit(const QStringList&, CommandIo& io) {
    io.err << "kelvora-db init: bu komut henüz yok.\n";
    return 1;
}
