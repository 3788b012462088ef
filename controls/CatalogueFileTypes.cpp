/*
 * Writes a shared-mime-info description that types the catalogue's files by glob patterns into a
 * folder under the data home, then puts that folder at the front of XDG_DATA_DIRS so Qt's MIME
 * look-ups find it. The description is rewritten only when its bytes differ.
 */
#include "CatalogueFileTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const char Description[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-kelvora-catalogue">
    <comment>Kelvora catalogue</comment>
    <comment xml:lang="tr">Kelvora kataloğu</comment>
    <glob pattern="*.tnv"/>
    <glob pattern="*.tnv-wal"/>
    <glob pattern="*.tnv-shm"/>
    <glob pattern="*.tnv-journal"/>
  </mime-type>
</mime-info>
)";

bool writeIfChanged(const QString& path) {
    QFile existing(path);
    // The same bytes already on disk mean nothing is written, so only the first start, or a
    // changed description, touches the file.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == QByteArray(Description))
        return true;
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a short write (checked against the array's
    // length minus its closing NUL) or a failed commit leaves any earlier file as it was and
    // returns false.
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
           file.write(Description) == qint64(sizeof Description - 1) && file.commit();
}

} // namespace

bool CatalogueFileTypes::registerByName(const QString& dataHome) {
    const QString home =
        dataHome.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : dataHome;
    if (home.isEmpty())
        return false;
    // A folder of our own: no mime.cache there, so Qt reads the description itself.
    const QString dir = QDir(home).filePath(QStringLiteral("kelvora"));
    if (!writeIfChanged(dir + QStringLiteral("/mime/packages/kelvora-catalogue.xml")))
        return false;
    QByteArray dirs = qgetenv("XDG_DATA_DIRS");
    // An unset or empty variable is read as the XDG default, which is kept after our folder so the
    // system's types still load.
    if (dirs.isEmpty())
        dirs = "/usr/local/share:/usr/share";
    const QByteArray ours = QFile::encodeName(dir);
    // The folder is added only when it is not already listed, so repeated calls leave the variable
    // unchanged.
    if (!dirs.split(':').contains(ours))
        qputenv("XDG_DATA_DIRS", ours + ':' + dirs);
    return true;
}
