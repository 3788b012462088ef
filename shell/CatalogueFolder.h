#pragma once

#include <QString>

// The user's catalogue folder, where the program works when started from the menu.
namespace CatalogueFolder {
// given (from --katalog) when not empty, else $KELVORA_KATALOG, else ~/Kelvora; a relative path is taken
// from the home folder (the menu starts programs there anyway). Absolute and cleaned.
QString resolve(const QString& given);
// True when folder holds a catalogue: Sunucu.ini naming a server, or DATA.tnv (even a damaged one:
// start-up reports what is wrong with it).
bool hasCatalogue(const QString& folder);
// Makes folder the working folder, where the program finds DATA.tnv and its templates. Throws DatabaseError
// with what to do when it cannot.
void enter(const QString& folder);
} // namespace CatalogueFolder
