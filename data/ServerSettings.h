#pragma once

#include <QString>
#include <QStringList>

// How a folder names its server: Sunucu.ini with
//     [Sunucu]
//     Baglanti=host=db.klinik port=5432 dbname=kelvora user=kelvora sslmode=require
// (any libpq connection string or URI, or service=NAME). Such a folder uses that database instead of
// DATA.tnv. A password never stands in the file: libpq's own sources supply it (~/.pgpass, PGPASSFILE, the
// service file) or the program asks and keeps it in memory.
namespace ServerSettings {
inline constexpr char FileName[] = "Sunucu.ini";

// True when folder holds Sunucu.ini (it wins over DATA.tnv).
bool present(const QString& folder);

struct Settings {
    QString conninfo;     // without any password
    QStringList warnings; // Turkish, for the user (a password found in the file and left unused)
};
// Reads folder's Sunucu.ini; throws DatabaseError saying what to fix when it cannot be read or names no
// connection.
Settings read(const QString& folder);

// Writes folder's Sunucu.ini for conninfo (whole, then renamed in). A password in conninfo is left out:
// returns true when one was.
bool write(const QString& folder, const QString& conninfo);

// conninfo without its password (key=value or URI form); passwordFound says whether it had one.
// Throws DatabaseError when libpq cannot read the string.
QString withoutPassword(const QString& conninfo, bool* passwordFound = nullptr);
} // namespace ServerSettings
