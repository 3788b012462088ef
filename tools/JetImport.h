#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct JetImportOptions {
    QString source;       // the old program's Jet 4 DATA.tnv
    QString directory;    // where the new DATA.tnv goes; empty means the current folder
    bool replace = false; // an existing DATA.tnv is kept as a backup beside the new one
    // Told the temporary file's path once it exists, and an empty path once it is gone or renamed, so that
    // a crash handler can remove it.
    std::function<void(const QString&)> onTemporaryFile;
};

struct JetImportProgress {
    QString table;
    qint64 done = 0;
    qint64 total = 0;
};

struct JetImportSummary {
    struct Table {
        QString name;
        qint64 rows = 0;
    };
    QList<Table> tables; // in the catalogue's order: Kullanici, Hastalik, Bitkiler
    qint64 pictures = 0; // non-empty Resim values
    qint64 pictureBytes = 0;
    qint64 textBytes = 0; // UTF-8 bytes of every text and memo value
    qint64 passwords = 0; // passwords stored as hashes
    QString target;       // absolute path of the new DATA.tnv
    qint64 targetBytes = 0;
    QString backup;              // where the previous DATA.tnv went; empty when there was none
    bool backupIsSource = false; // the old Jet file itself was DATA.tnv and is now the backup
    QStringList staleRemoved;    // temporary files of killed commands, removed before the import
};

// Copies the old program's Jet 4 DATA.tnv into a new SQLite DATA.tnv: every table, every field, Ids kept,
// text and pictures byte for byte, passwords hashed, search keys computed as for any save. All or nothing:
// it writes a temporary file in the target folder and renames it onto DATA.tnv only when every row is in,
// so a failure leaves the folder as it was.
namespace JetImport {
inline constexpr char TargetName[] = "DATA.tnv";

using ProgressFn = std::function<void(const JetImportProgress&)>;

// Throws DatabaseError with a Turkish message that says what to do.
JetImportSummary run(const JetImportOptions& options, const ProgressFn& progress = {});

// The first free backup name for target: DATA.tnv.bak, then DATA.tnv.bak.2, DATA.tnv.bak.3, ...
QString backupPath(const QString& target);
} // namespace JetImport
