/*
 * Picks the catalogue folder from an argument, an environment variable or a default, tells whether
 * a catalogue is already there (a server settings file or a DATA.tnv), and makes that folder the
 * process's working folder.
 */
#include "CatalogueFolder.h"

#include "DatabaseError.h"
#include "ServerSettings.h"

#include <QDir>
#include <QFileInfo>

QString CatalogueFolder::resolve(const QString& given) {
    QString folder = given;
    if (folder.isEmpty())
        folder = qEnvironmentVariable("KELVORA_KATALOG");
    if (folder.isEmpty())
        folder = QStringLiteral("Kelvora");
    // QDir does not expand a leading tilde, so "~" and "~/x" are expanded here by hand; "~name"
    // forms are left as they are and end up relative to home.
    if (folder == QLatin1String("~") || folder.startsWith(QLatin1String("~/")))
        folder = QDir::homePath() + folder.mid(1);
    return QDir::cleanPath(QDir(QDir::homePath()).absoluteFilePath(folder));
}

bool CatalogueFolder::hasCatalogue(const QString& folder) {
    // A folder that names its server holds a catalogue too, wherever it lives (and wins over DATA.tnv).
    if (ServerSettings::present(folder))
        return true;
    const QFileInfo data(QDir(folder).filePath(QStringLiteral("DATA.tnv")));
    // exists() follows a link, so isSymLink() also counts a DATA.tnv link whose target is missing.
    return data.exists() || data.isSymLink();
}

void CatalogueFolder::enter(const QString& folder) {
    if (!QDir::setCurrent(folder))
        throw DatabaseError(QStringLiteral("Katalog klasörüne geçilemedi: %1. Klasörün var olduğunu ve "
                                           "açma izniniz olduğunu denetleyin")
                                .arg(QDir::toNativeSeparators(folder)));
}
