/*
 * Reads and writes a folder's Sunucu.ini, whose [Sunucu] section holds a PostgreSQL connection
 * string, and strips any password from that string with libpq's own parser. read parses the file
 * line by line, passes the value it found through withoutPassword, and turns a removed password
 * into a warning. write cleans the string the same way and replaces the file through QSaveFile.
 * withoutPassword rebuilds the connection string and quotes every value so libpq reads it back
 * unchanged.
 */
#include "ServerSettings.h"

#include "DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <libpq-fe.h>

namespace {
QString path(const QString& folder) {
    return QDir(folder).filePath(QLatin1String(ServerSettings::FileName));
}

// A value as libpq reads it back: quoted, with backslash before quote and backslash.
QString quotedValue(const QString& v) {
    QString out = v;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}
} // namespace

bool ServerSettings::present(const QString& folder) {
    return QFileInfo::exists(path(folder));
}

QString ServerSettings::withoutPassword(const QString& conninfo, bool* passwordFound) {
    char* error = nullptr;
    // PQconninfoParse accepts key=value and URI forms alike and returns an entry for every keyword
    // it knows, with val null for those the string did not give.
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        const QString why = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        throw DatabaseError(
            QStringLiteral("Sunucu bağlantı satırı okunamadı. \"host=SUNUCU dbname=VERİTABANI "
                           "user=KULLANICI\" ya da \"service=AD\" biçiminde yazın"),
            why);
    }
    bool found = false;
    QStringList parts;
    // The array ends at the entry whose keyword is null; only keywords that were given a value are
    // copied back.
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        if (qstrcmp(o->keyword, "password") == 0) {
            found = true;
            continue;
        }
        // Every value is quoted and written as keyword=value, so the rebuilt string is in
        // key=value form even when a URI was given.
        parts << QString::fromUtf8(o->keyword) + QLatin1Char('=') + quotedValue(QString::fromUtf8(o->val));
    }
    PQconninfoFree(options);
    // passwordFound may be null when the caller does not need the answer.
    if (passwordFound)
        *passwordFound = found;
    // Unchanged when there was nothing to take out: the user's own spelling stays readable.
    return found ? parts.join(QLatin1Char(' ')) : conninfo.trimmed();
}

ServerSettings::Settings ServerSettings::read(const QString& folder) {
    QFile f(path(folder));
    if (!f.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("%1 okunamadı: %2. Dosyanın okuma iznini denetleyin")
                                .arg(QDir::toNativeSeparators(f.fileName()), f.errorString()));
    // The size limit keeps a wrong, large file from being read into memory whole; one section with
    // one line fits far below 64 KiB.
    if (f.size() > 64 * 1024)
        throw DatabaseError(QStringLiteral("%1 bir sunucu ayar dosyası olamayacak kadar büyük; [Sunucu] "
                                           "bölümünde yalnızca Baglanti= satırı olmalı")
                                .arg(QDir::toNativeSeparators(f.fileName())));
    QString section, conninfo;
    // Lines are split on newline only; trimming removes a trailing carriage return, so Windows
    // line endings read the same.
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Blank lines and lines starting with ; or # are skipped as comments.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        // eq > 0 requires a non-empty key. Section and key match regardless of case, lines outside
        // [Sunucu] are ignored, and a later Baglanti line replaces an earlier one.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && section.compare(QLatin1String("Sunucu"), Qt::CaseInsensitive) == 0 &&
            line.left(eq).trimmed().compare(QLatin1String("Baglanti"), Qt::CaseInsensitive) == 0)
            conninfo = line.mid(eq + 1).trimmed();
    }
    if (conninfo.isEmpty())
        throw DatabaseError(
            QStringLiteral("%1 içinde sunucu bağlantısı yok. Dosyaya [Sunucu] bölümünü ve "
                           "\"Baglanti=host=SUNUCU dbname=VERİTABANI user=KULLANICI\" satırını "
                           "yazın")
                .arg(QDir::toNativeSeparators(f.fileName())));
    Settings s;
    bool password = false;
    // A password is dropped from the string and only reported; read does not change the file.
    s.conninfo = withoutPassword(conninfo, &password);
    if (password)
        s.warnings << QStringLiteral(
                          "%1 içinde bir parola var; güvenlik için kullanılmadı. Parolayı dosyadan "
                          "silin ve ~/.pgpass dosyasına yazın (ya da program sorduğunda girin)")
                          .arg(QDir::toNativeSeparators(f.fileName()));
    return s;
}

// withoutPassword runs before the file is opened, so a connection string libpq cannot read throws
// without touching the file.
bool ServerSettings::write(const QString& folder, const QString& conninfo) {
    bool password = false;
    const QString clean = withoutPassword(conninfo, &password);
    // QSaveFile writes a temporary file and renames it over Sunucu.ini only at commit, so a failed
    // write leaves the old file as it was.
    QSaveFile f(path(folder));
    if (!f.open(QIODevice::WriteOnly))
        throw DatabaseError(QStringLiteral("%1 yazılamadı: %2. Klasörün yazma iznini denetleyin")
                                .arg(QDir::toNativeSeparators(f.fileName()), f.errorString()));
    // The whole file is rewritten: other lines or sections of an existing Sunucu.ini are not kept.
    f.write("[Sunucu]\nBaglanti=" + clean.toUtf8() + "\n");
    if (!f.commit())
        throw DatabaseError(QStringLiteral("%1 yazılamadı: %2. Diskte yer olduğunu denetleyin")
                                .arg(QDir::toNativeSeparators(f.fileName()), f.errorString()));
    return password;
}
