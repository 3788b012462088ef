#include "Commands.h"

int cmdPdf(const QStringList&, CommandIo& io) {
    io.err << "kelvora-db pdf: bu komut henüz yok.\n";
    return 1;
}
