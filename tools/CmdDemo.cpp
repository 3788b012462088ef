/*
 * Reports on stderr that demo does not exist yet; exits 1.
 */
#include "Commands.h"

int cmdDemo(const QStringList&, CommandIo& io) {
    io.err << "kelvora-db demo: bu komut henüz yok.\n";
    return 1;
}
