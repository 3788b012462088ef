#pragma once

#include <QFileIconProvider>
#include <QMimeDatabase>

class QFileDialog;

// Icons and type names for the file dialogs' lists, decided by the file's name alone. Qt's own provider
// opens every file of unknown extension to sniff its content, DATA.tnv and its -wal and -shm among them,
// and closing those descriptors drops the engine's locks on the catalogue (see CatalogueFiles).
class NameOnlyIconProvider : public QFileIconProvider {
public:
    QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

    // Makes dlg a non-native dialog on `directory` (the working folder when empty; a file's path opens
    // its folder with the file chosen) whose list uses this
    // provider. dlg must have been built on QDir::rootPath(): the list starts reading the folder it is
    // given at once, so the catalogue's folder is given only once the provider is in place.
    static void attach(QFileDialog& dlg, const QString& directory);

private:
    QMimeDatabase mimes_;
};
