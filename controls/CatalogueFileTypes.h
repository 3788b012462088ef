#pragma once

#include <QString>

// Makes every MIME look-up of this process, Qt's own dialogs included (the print dialog's file chooser),
// name the catalogue's files by their names alone. Without it Qt opens DATA.tnv, -wal and -shm to sniff
// their content, and closing those descriptors drops the engine's locks (see CatalogueFiles).
namespace CatalogueFileTypes {

// Writes the type's description under dataHome (the user's data folder when empty) and puts that folder
// first among the places Qt reads types from. Call before the first look-up; returns false when the
// description could not be written (our own dialogs stay safe through NameOnlyIconProvider).
bool registerByName(const QString& dataHome = {});

} // namespace CatalogueFileTypes
