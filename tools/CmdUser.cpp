#include "Commands.h"

int cmdUser(const QStringList&, CommandIo& io) {
    io.err << "kelvora-db user: bu komut henüz yok.\n";
    return 1;
}
