/*
 * Converts an old Jet catalogue file into a new SQLite file named TargetName inside a chosen
 * folder. run checks the folder and target first. It then matches every schema table and field
 * against the old file before writing anything. Next it fills a uniquely named hidden temporary
 * file in one transaction, copying table by table with copyTable. Only after the commit is that
 * file renamed into place, or passed to CatalogueSwap::replace with a backup of the existing
 * target. TemporaryFile and TargetDatabase release their file and connection during stack
 * unwinding, so a DatabaseError thrown mid-import leaves no temporary file behind.
 */
#include "JetImport.h"

#include "CatalogueSwap.h"
#include "DerivedKeys.h"
#include "FullTextIndex.h"
#include "SqliteBackend.h"

#include "DatabaseError.h"
#include "JetReader.h"
#include "PasswordHash.h"
#include "Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {
// Used only when building messages, so paths appear with the platform's separators.
QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

const QStringList& companionSuffixes() {
    // SQLite keeps a database's unsaved pages beside it; they belong to whichever file carries the name.
    static const QStringList s{QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")};
    return s;
}

// QFileInfo::exists follows symlinks, so a dangling link reports false; the separate isSymLink
// check still counts it as taken. A name with a leftover side file is also taken, so a new file
// never inherits another database's pages.
bool isFree(const QString& path) {
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return false;
    for (const QString& s : companionSuffixes())
        if (QFileInfo::exists(path + s))
            return false;
    return true;
}

// Text and Memo fields accept either text column type, so a Text field may come from a Memo
// column; its length is checked per row in copyTable. Any FieldType not listed falls out of the
// switch as incompatible.
bool compatible(FieldType field, JetType jet) {
    switch (field) {
    case FieldType::AutoInc:
        return jet == JetType::Integer;
    case FieldType::Text:
    case FieldType::Memo:
        return jet == JetType::Text || jet == JetType::Memo;
    case FieldType::DateTime:
        return jet == JetType::DateTime;
    case FieldType::Blob:
        return jet == JetType::Binary;
    }
    return false;
}

// Gives the Turkish kind name shown in the type-mismatch message; an unlisted type yields an empty
// string.
QString kindName(FieldType t) {
    switch (t) {
    case FieldType::AutoInc:
        return QStringLiteral("tam sayı");
    case FieldType::Text:
    case FieldType::Memo:
        return QStringLiteral("metin");
    case FieldType::DateTime:
        return QStringLiteral("tarih");
    case FieldType::Blob:
        return QStringLiteral("ikili veri (resim)");
    }
    return {};
}

struct TablePlan {
    const TableDef* def = nullptr;
    QString jetName;
    QStringList jetColumns; // one per def->fields, same order
    // Taken from rowCount and used only as the progress total; the count actually copied is
    // tallied separately in copyTable.
    qint64 rows = 0;
};

// Every table and field the catalogue needs, found in the old file before anything is written.
QList<TablePlan> plan(const JetReader& reader) {
    QList<TablePlan> out;
    // The order of Schema::tables becomes the order in which run copies the tables.
    for (const TableDef* def : Schema::tables()) {
        // findTable returns the table's name as the old file spells it; an empty result means the
        // table is absent.
        TablePlan p{def, reader.findTable(def->name), {}, 0};
        if (p.jetName.isEmpty())
            throw DatabaseError(
                QStringLiteral("%1 dosyasında %2 tablosu yok; bu dosya eski programın DATA.tnv dosyası "
                               "değil ya da bozuk. Eski programın klasöründeki DATA.tnv dosyasını verin.")
                    .arg(shown(reader.path()), def->name));
        const QList<JetColumn> cols = reader.columns(p.jetName);
        for (const FieldDef& f : def->fields) {
            const JetColumn* found = nullptr;
            // Matching ignores case and does not stop early, so if two columns match, the last one
            // wins.
            for (const JetColumn& c : cols)
                if (c.name.compare(f.name, Qt::CaseInsensitive) == 0)
                    found = &c;
            if (!found)
                throw DatabaseError(
                    QStringLiteral("%1 dosyasının %2 tablosunda %3 alanı yok; bu dosya eski programın "
                                   "DATA.tnv dosyası değil ya da bozuk.")
                        .arg(shown(reader.path()), def->name, f.name));
            if (!compatible(f.type, found->type))
                throw DatabaseError(
                    QStringLiteral("%1 dosyasının %2 tablosundaki %3 alanı beklenen türde değil (%4 "
                                   "olmalı); bu dosya eski programın DATA.tnv dosyası değil.")
                        .arg(shown(reader.path()), def->name, f.name, kindName(f.type)));
            // The old file's own spelling is kept for readRows, and position i here must match
            // def->fields[i], which copyTable relies on when it reads values.value(i).
            p.jetColumns << found->name;
        }
        p.rows = reader.rowCount(p.jetName);
        out << p;
    }
    return out;
}

// The temporary file the import writes, removed (with SQLite's side files) unless kept.
class TemporaryFile {
public:
    // Makes up to ten attempts at a name of the form ".TargetName.import-" plus 12 characters of a
    // fresh UUID. NewOnly creates the file exclusively, so an existing file is never reused. Only
    // a failure on the tenth attempt throws, quoting that attempt's error; the empty file is
    // closed when f leaves scope.
    TemporaryFile(const QString& directory, std::function<void(const QString&)> notify)
        : notify_(std::move(notify)) {
        for (int attempt = 0; attempt < 10 && path_.isEmpty(); ++attempt) {
            const QString candidate = QDir(directory).absoluteFilePath(
                QStringLiteral(".%1.import-%2")
                    .arg(QLatin1String(JetImport::TargetName),
                         QUuid::createUuid().toString(QUuid::Id128).left(12)));
            QFile f(candidate);
            if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                path_ = candidate;
            else if (attempt == 9)
                throw DatabaseError(
                    QStringLiteral("%1 klasörüne yazılamıyor: %2. Klasörün yazma iznini ve boş yeri "
                                   "denetleyin.")
                        .arg(shown(directory), f.errorString()));
        }
        // The lock is taken only once the file exists; notify_ then receives the path, and the
        // destructor later passes it an empty string.
        lock_ = std::make_unique<CatalogueSwap::TemporaryLock>(path_);
        if (notify_)
            notify_(path_);
    }
    // This also runs while an exception unwinds. Members are destroyed after this body, so lock_
    // is still held while the files are removed.
    ~TemporaryFile() {
        if (!kept_) {
            QFile::remove(path_);
            for (const QString& s : companionSuffixes())
                QFile::remove(path_ + s);
        }
        if (notify_)
            notify_(QString());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const QString& path() const { return path_; }
    // run calls this only after the file has been moved to the target name, so the destructor then
    // leaves that name alone.
    void keep() { kept_ = true; }

private:
    QString path_;
    bool kept_ = false;
    std::function<void(const QString&)> notify_;
    std::unique_ptr<CatalogueSwap::TemporaryLock> lock_; // until the file is renamed or removed
};

// A private connection to the file being written; closed and unregistered on every way out.
class TargetDatabase {
public:
    // The UUID in the connection name keeps it from colliding with any other connection registered
    // with Qt.
    explicit TargetDatabase(const QString& path)
        : name_(QStringLiteral("kelvora-import-") + QUuid::createUuid().toString(QUuid::Id128)) {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db_.setDatabaseName(path);
        if (!db_.open())
            fail(db_.lastError().text());
        // The file is thrown away on failure, so no journal on disk is needed to undo anything.
        exec(QStringLiteral("PRAGMA journal_mode=MEMORY"));
    }
    // rollback discards an unfinished copy when an exception unwinds past the object. db_ is reset
    // before removeDatabase because Qt keeps complaining about a connection that a live handle
    // still refers to.
    ~TargetDatabase() {
        if (db_.isOpen()) {
            db_.rollback();
            db_.close();
        }
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    TargetDatabase(const TargetDatabase&) = delete;
    TargetDatabase& operator=(const TargetDatabase&) = delete;

    QSqlDatabase& db() { return db_; }
    void exec(const QString& sql) {
        QSqlQuery q(db_);
        if (!q.exec(sql))
            fail(q.lastError().text());
    }
    // run closes the file after the commit, so no handle is open when the file is renamed.
    void close() { db_.close(); }

    // Static, so copyTable and run throw the same message for SQL failures.
    [[noreturn]] static void fail(const QString& why) {
        throw DatabaseError(
            QStringLiteral("Yeni veritabanı yazılamadı: %1. Hedef klasörde boş yer ve yazma izni "
                           "olduğundan emin olun.")
                .arg(why));
    }

private:
    QString name_;
    QSqlDatabase db_;
};

// Another program with the catalogue open would go on writing to the old file (the backup), and its
// saves would be lost: nothing is replaced while anyone has it open.
void refuseWhileOpen(const QString& target) {
    // An empty result means no other process has the target open.
    const QString who = CatalogueSwap::openElsewhere(target);
    if (!who.isEmpty())
        throw DatabaseError(QStringLiteral("%1 şu anda açık: %2. Kelvora'yı ve kataloğu kullanan başka "
                                           "programları kapatıp yeniden deneyin; hiçbir şey değişmedi.")
                                .arg(shown(target), who));
}

// For id 42 this gives "… tablosunda Id'si 42 olan kaydın", and the caller's message finishes the
// sentence.
QString rowMessage(const TableDef& def, qint64 id) {
    return QStringLiteral("%1 tablosunda Id'si %2 olan kaydın").arg(def.name).arg(id);
}

// Copies one table's rows: every field converted to its stored form, then the search keys.
void copyTable(const JetReader& reader, const TablePlan& p, QSqlDatabase& db, JetImportSummary& summary,
               const JetImport::ProgressFn& progress) {
    const TableDef& def = *p.def;
    // There is one quoted column and one placeholder per schema field, so bind index i lines up
    // with def.fields[i] and p.jetColumns[i].
    QStringList cols, marks;
    for (const FieldDef& f : def.fields) {
        cols << QStringLiteral("\"%1\"").arg(f.name);
        marks << QStringLiteral("?");
    }
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                            .arg(def.name, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
        TargetDatabase::fail(insert.lastError().text());

    // The table is identified by address, not by name; only that table's Pass field gets hashed.
    const bool isUsers = &def == &Schema::users();
    // The search keys go through the same connection, so they are part of the open transaction and
    // are rolled back with the rows.
    SqliteBackend backend(Schema::handle(db));
    DerivedKeys keeper(backend, def);
    qint64 done = 0;
    if (progress)
        progress({def.name, 0, p.rows});
    reader.readRows(p.jetName, p.jetColumns, [&](const QVariantList& values) {
        // The first field's value serves as the row's Id, both in messages and for AutoInc.
        const QVariant idValue = values.value(0);
        if (!idValue.isValid())
            throw DatabaseError(
                QStringLiteral("%1 dosyasının %2 tablosunda Id'si boş bir kayıt var; dosya bozuk. "
                               "Access'te \"Veritabanını Sıkıştır ve Onar\" yapıp yeniden deneyin.")
                    .arg(shown(reader.path()), def.name));
        const qint64 id = idValue.toLongLong();
        // There is one slot per search field, filled by field name below; a slot whose field is
        // NULL keeps a null string.
        QStringList searchValues(def.searchFields.size());
        for (int i = 0; i < def.fields.size(); ++i) {
            const FieldDef& f = def.fields[i];
            QVariant v = values.value(i);
            switch (f.type) {
            case FieldType::AutoInc:
                // The AutoInc field stores the same Id read from the first field.
                v = id;
                break;
            case FieldType::Text:
            case FieldType::Memo: {
                if (!v.isValid()) {
                    v = QVariant(QMetaType::fromType<QString>()); // NULL, as the old file has it
                    break;
                }
                QString s = v.toString();
                // This counts the UTF-8 size of the value as read from the old file, before any
                // hashing.
                summary.textBytes += s.toUtf8().size();
                // Only Text fields are limited; s.size() counts UTF-16 units. With f.size 50, a
                // 51-unit value throws, and the whole import stops.
                if (f.type == FieldType::Text && s.size() > f.size)
                    throw DatabaseError(
                        QStringLiteral("%1 %2 alanı %3 karakter; yeni katalogda bu alan en çok %4 "
                                       "karakter alır. Değeri eski programda kısaltıp aktarmayı "
                                       "yeniden deneyin.")
                            .arg(rowMessage(def, id), f.name)
                            .arg(s.size())
                            .arg(f.size));
                // The search key takes the value before the password step below changes it.
                const int k = def.searchFields.indexOf(f.name);
                if (k >= 0)
                    searchValues[k] = s;
                // An empty password is left empty and is not counted.
                if (isUsers && f.name == QLatin1String("Pass") && !s.isEmpty()) {
                    s = PasswordHash::hash(s); // never stored in clear
                    ++summary.passwords;
                }
                v = s.isNull() ? QString(QLatin1String("")) : s; // an empty value stays empty, not NULL
                break;
            }
            case FieldType::DateTime:
                // A missing date is stored as a string-typed NULL.
                if (v.isValid())
                    v = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                else
                    v = QVariant(QMetaType::fromType<QString>());
                break;
            case FieldType::Blob:
                // A missing picture stays NULL; an empty byte array is stored but not counted as a
                // picture.
                if (!v.isValid()) {
                    v = QVariant(QMetaType::fromType<QByteArray>());
                } else if (const QByteArray b = v.toByteArray(); !b.isEmpty()) {
                    ++summary.pictures;
                    summary.pictureBytes += b.size();
                }
                break;
            }
            insert.bindValue(i, v);
        }
        // When this throws, the transaction is rolled back by TargetDatabase's destructor and the
        // temporary file is removed.
        if (!insert.exec())
            throw DatabaseError(
                QStringLiteral("%1 tablosundaki Id'si %2 olan kayıt yeni veritabanına yazılamadı: %3")
                    .arg(def.name)
                    .arg(id)
                    .arg(insert.lastError().text()));
        // The texts are read back from the bound values, so they match what was stored: a NULL
        // text gives an empty string, and a hashed Pass gives its hash.
        if (FullTextIndex::covers(def)) {
            QStringList texts;
            for (int i = 0; i < def.fields.size(); ++i)
                if (def.fields[i].type == FieldType::Text || def.fields[i].type == FieldType::Memo)
                    texts << insert.boundValue(i).toString();
            keeper.writeTexts(id, texts);
        } else {
            keeper.write(id, searchValues);
        }
        ++done;
        if (progress)
            progress({def.name, done, p.rows});
    });
    // Records how many rows were copied, which may differ from p.rows.
    summary.tables << JetImportSummary::Table{def.name, done};
}
} // namespace

// For ".../DATA.tnv" this tries "DATA.tnv.bak", then "DATA.tnv.bak.2", ".bak.3" and so on until a
// name is free; there is no upper bound.
QString JetImport::backupPath(const QString& target) {
    const QString first = target + QStringLiteral(".bak");
    if (isFree(first))
        return first;
    for (int n = 2;; ++n) {
        const QString candidate = first + QStringLiteral(".%1").arg(n);
        if (isFree(candidate))
            return candidate;
    }
}

JetImportSummary JetImport::run(const JetImportOptions& options, const ProgressFn& progress) {
    // The reader is built first, so an unreadable source fails before any other check.
    const JetReader reader(options.source);

    // An empty directory option means the current working directory.
    const QString directory =
        QDir(options.directory.isEmpty() ? QDir::currentPath() : options.directory).absolutePath();
    const QFileInfo dirInfo(directory);
    if (!dirInfo.exists())
        throw DatabaseError(
            QStringLiteral("%1 klasörü yok. Var olan bir klasör verin ya da önce klasörü oluşturun.")
                .arg(shown(directory)));
    if (!dirInfo.isDir())
        throw DatabaseError(
            QStringLiteral("%1 bir klasör değil. Yeni DATA.tnv dosyasının yazılacağı klasörü verin.")
                .arg(shown(directory)));
    if (!dirInfo.isWritable())
        throw DatabaseError(QStringLiteral("%1 klasörüne yazılamıyor. Klasörün yazma iznini denetleyin.")
                                .arg(shown(directory)));

    const QString target = QDir(directory).absoluteFilePath(QLatin1String(TargetName));
    const QFileInfo targetInfo(target);
    // A dangling symlink at the target counts as an existing target.
    const bool targetExists = targetInfo.exists() || targetInfo.isSymLink();
    if (targetExists && targetInfo.isDir())
        throw DatabaseError(
            QStringLiteral("%1 bir klasör; yeni DATA.tnv yazılamaz. Başka bir hedef klasör verin.")
                .arg(shown(target)));
    // Without replace, the error names the backup name a replace would use and notes when the
    // source is the target file itself.
    if (targetExists && !options.replace) {
        const bool same = QFileInfo(options.source).canonicalFilePath() == targetInfo.canonicalFilePath();
        throw DatabaseError(
            QStringLiteral("%1 zaten var%2. Yerine yenisini yazmak için --replace ekleyin; var olan dosya "
                           "%3 adıyla yedeklenir.")
                .arg(shown(target), same ? QStringLiteral(" (aktarılacak eski dosyanın kendisi)") : QString(),
                     QFileInfo(backupPath(target)).fileName()));
    }

    // This check runs before the long copy so that it fails fast; it is repeated after the copy.
    if (targetExists)
        refuseWhileOpen(target);
    // Planning runs before any temporary file exists, so a mismatched source fails with nothing
    // written.
    const QList<TablePlan> tables = plan(reader);

    JetImportSummary summary;
    // This runs before this run's own temporary file is created; the count goes into the summary.
    summary.staleRemoved = CatalogueSwap::removeStaleTemporaries(directory);
    TemporaryFile temp(directory, options.onTemporaryFile);
    {
        // The inner scope destroys the connection before the file is renamed or replaced.
        TargetDatabase out(temp.path());
        Schema::create(out.db());
        if (!out.db().transaction())
            TargetDatabase::fail(out.db().lastError().text());
        for (const TablePlan& p : tables)
            copyTable(reader, p, out.db(), summary, progress);
        // The full-text index is optimised inside the transaction, before the commit.
        FullTextIndex::optimize(FullTextIndex::handle(out.db()));
        if (!out.db().commit())
            TargetDatabase::fail(out.db().lastError().text());
        out.close();
    }

    if (targetExists) {
        refuseWhileOpen(target); // again: the import took a while
        CatalogueSwap::settleSideFiles(target);
        summary.backup = backupPath(target);
        // Records whether the file being replaced is the source itself.
        summary.backupIsSource =
            QFileInfo(options.source).canonicalFilePath() == targetInfo.canonicalFilePath();
        CatalogueSwap::replace(temp.path(), target, summary.backup);
    } else if (!QFile::rename(temp.path(), target)) { // never over a file made meanwhile
        throw DatabaseError(
            QStringLiteral("Yeni veritabanı %1 adına taşınamadı; hiçbir şey değişmedi. Klasörün yazma "
                           "iznini denetleyin.")
                .arg(shown(target)));
    }
    // Called only once the move has succeeded; any earlier throw still removes the temporary file.
    temp.keep();
    CatalogueSwap::syncFolder(directory);
    summary.target = target;
    // The size is read at the target name after the move.
    summary.targetBytes = QFileInfo(target).size();
    return summary;
}
