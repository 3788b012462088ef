/*
 * Registers the compiled-in resources once, through a function-local static set on the first call,
 * and builds pixel-sized fonts.
 */
#include "Pictures.h"

#include <QtGlobal>

static void registerWindowResources() {
    Q_INIT_RESOURCE(resources);
}

void Pictures::ensureLoaded() {
    static const bool done = (registerWindowResources(), true);
    Q_UNUSED(done);
}

QFont Pictures::font(const QString& family, int pixelSize, bool bold) {
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
