/*
 * Registers fallback families for four Windows font names in QFont's substitution table, so a
 * widget asking for one gets a listed family that is installed. Verdana alone tries DejaVu Sans
 * before Liberation Sans.
 */
#include "Fonts.h"

#include <QFont>
#include <QStringList>

void Fonts::installSubstitutes() {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Arial"),
                               QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    // Tahoma is narrower than DejaVu Sans: Liberation Sans keeps its captions inside their places.
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Verdana"),
                               QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
}
