#include "NameOnlyIconProvider.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// Only stat() here: isDir() and isSymLink() do not open the file.
QMimeType byName(const QMimeDatabase& mimes, const QFileInfo& info) {
    return mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
}

} // namespace

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    if (info.isDir())
        return icon(Folder);
    const QMimeType mime = byName(mimes_, info);
    if (!mime.isDefault()) {
        QIcon themed = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
        if (!themed.isNull())
            return themed;
    }
    return icon(File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
    if (info.isDir())
        return QStringLiteral("Klasör");
    const QMimeType mime = byName(mimes_, info);
    if (!mime.isDefault() && !mime.comment().isEmpty())
        return mime.comment();
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QStringLiteral("Dosya") : QStringLiteral("%1 dosyası").arg(suffix.toUpper());
}

void NameOnlyIconProvider::attach(QFileDialog& dlg, const QString& directory) {
    static NameOnlyIconProvider provider; // stateless; the dialogs' file-info threads share it
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setIconProvider(&provider);
    // Like the dialog's constructor, a directory that names a file opens its folder with it chosen.
    const QFileInfo info(directory.isEmpty() ? QDir::currentPath() : directory);
    if (info.isDir()) {
        dlg.setDirectory(info.absoluteFilePath());
    } else {
        dlg.setDirectory(info.absolutePath());
        dlg.selectFile(info.fileName());
    }
}
