/*
 * Keeps a change history for the disease and plant tables in a Gecmis table, and keeps each
 * picture it refers to once in GecmisResim under a SHA-256 content reference. The methods
 * inserted, changed, unchanged and deleted all lead into add, which writes one entry holding the
 * earlier values of the fields touched and, separately, what was written. Reading goes the other
 * way: versions starts from the stored record and walks the entries newest first, putting back
 * earlier values to rebuild each state. Recording can be switched off for all threads, and an
 * UndoScope marks the entries written on its thread as the undo of a given entry.
 */
#include "History.h"

#include "Backend.h"
#include "RecordValues.h"
#include "Schema.h"
#include "SqliteBackend.h"
#include "SqliteStatement.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QUuid>
#include <atomic>
#include <mutex>
#include <optional>
#include <sqlite3.h>

namespace {
const char* const PicturePrefix = "sha256:";

// Guards currentUser, since setUser and user may run on different threads.
std::mutex userLock;
QString currentUser;
// Atomic and shared by every thread, unlike undoing, which each thread keeps for itself so an
// UndoScope on one thread does not mark another thread's entries.
std::atomic<bool> recording{true};
thread_local qint64 undoing = 0;

// Equal bytes always give an equal reference, so a picture saved by many entries is stored once,
// and written can compare a current picture with a stored one by hashing alone.
QString contentRef(const QByteArray& bytes) {
    return QString::fromLatin1(PicturePrefix) +
           QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString stepName(History::Step s) {
    switch (s) {
    case History::Step::Insert:
        return QStringLiteral("Ekle");
    case History::Step::Change:
        return QStringLiteral("Degistir");
    case History::Step::Delete:
        return QStringLiteral("Sil");
    case History::Step::Restore:
        return QStringLiteral("GeriGetir");
    }
    return {};
}

// Any name other than these three, including the change step's own name, reads back as
// Step::Change.
History::Step stepOf(const QString& name) {
    if (name == QLatin1String("Ekle"))
        return History::Step::Insert;
    if (name == QLatin1String("Sil"))
        return History::Step::Delete;
    if (name == QLatin1String("GeriGetir"))
        return History::Step::Restore;
    return History::Step::Change;
}

int fieldIndex(const TableDef& t, const QString& name) {
    for (int i = 0; i < t.fields.size(); ++i)
        if (t.fields[i].name == name)
            return i;
    return -1;
}

// Returns whether the lookup finds a row, so a view or index of that name does not count.
bool tableExists(sqlite3* db, const char* name) {
    SqliteStatement s(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    s.bindText(1, QString::fromLatin1(name));
    return s.step();
}

// One entry as stored.
struct Entry {
    qint64 id = 0;
    History::Step step = History::Step::Change;
    QDateTime when;
    QString user, session;
    qint64 undoes = 0;
    QStringList fields;
    QJsonObject earlier;
};

// The column order readEntry depends on: index 8 (KayitId) is read only by deletedRecords, which
// takes it with columnInt(8).
const QString EntryColumns =
    QStringLiteral("Id, Islem, Zaman, Kullanici, Oturum, GeriAlinan, Alanlar, Degerler, KayitId");

Entry readEntry(const BackendStatement& s) {
    Entry e;
    e.id = s.columnInt(0);
    e.step = stepOf(s.column(1, true).toString());
    // Zaman is written by add from the UTC clock, so the parsed time is marked UTC rather than
    // taken as local.
    e.when = QDateTime::fromString(s.column(2, true).toString(), Qt::ISODateWithMs);
    e.when.setTimeSpec(Qt::UTC);
    e.user = s.column(3, true).toString();
    e.session = s.column(4, true).toString();
    // A NULL GeriAlinan (an entry that undoes nothing) becomes 0 here.
    e.undoes = s.column(5, false).toLongLong();
    for (const QJsonValue& v : QJsonDocument::fromJson(s.column(6, true).toString().toUtf8()).array())
        e.fields << v.toString();
    e.earlier = QJsonDocument::fromJson(s.column(7, true).toString().toUtf8()).object();
    return e;
}
} // namespace

// Matches by address or by name, so a TableDef copied from the schema's tables is covered as well.
bool History::covers(const TableDef& table) {
    return &table == &Schema::diseases() || &table == &Schema::plants() ||
           table.name == Schema::diseases().name || table.name == Schema::plants().name;
}

QStringList History::createStatements() {
    return {
        // Alanlar: the fields whose earlier values Degerler keeps (JSON); Resim: the earlier picture's
        // reference, so that pruning knows which pictures are still needed; Sonraki: what the entry wrote
        // (pictures by reference only), for an undo to see whether someone changed it since.
        QStringLiteral("CREATE TABLE \"Gecmis\" (Id INTEGER PRIMARY KEY AUTOINCREMENT, Tablo TEXT NOT NULL, "
                       "KayitId INTEGER NOT NULL, Islem TEXT NOT NULL, Zaman TEXT NOT NULL, Kullanici TEXT, "
                       "Oturum TEXT, GeriAlinan INTEGER, Alanlar TEXT NOT NULL, Degerler TEXT, Resim TEXT, "
                       "Sonraki TEXT)"),
        QStringLiteral("CREATE INDEX \"Gecmis_kayit\" ON \"Gecmis\" (Tablo, KayitId, Id)"),
        QStringLiteral("CREATE INDEX \"Gecmis_oturum\" ON \"Gecmis\" (Oturum, Tablo, Id)"),
        QStringLiteral(
            "CREATE INDEX \"Gecmis_geri\" ON \"Gecmis\" (GeriAlinan) WHERE GeriAlinan IS NOT NULL"),
        QStringLiteral("CREATE TABLE \"GecmisResim\" (Ozet TEXT PRIMARY KEY, Veri BLOB NOT NULL)"),
    };
}

void History::ensure(sqlite3* db) {
    // Does nothing without a connection, when the history already exists, or unless both record
    // tables exist.
    if (!db || tableExists(db, "Gecmis") || !tableExists(db, "Hastalik") || !tableExists(db, "Bitkiler"))
        return;
    // BEGIN IMMEDIATE takes the write lock before the second check, so two programs cannot both
    // create the tables.
    SqliteStatement::exec(db, "BEGIN IMMEDIATE");
    try {
        if (!tableExists(db, "Gecmis")) // another program may have added it meanwhile
            SqliteStatement::exec(db, createStatements());
        SqliteStatement::exec(db, "COMMIT");
    } catch (...) {
        // On any failure the transaction is rolled back and the error passed on to the caller.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void History::setUser(const QString& user) {
    std::lock_guard<std::mutex> l(userLock);
    currentUser = user;
}

QString History::user() {
    std::lock_guard<std::mutex> l(userLock);
    if (!currentUser.isEmpty())
        return currentUser;
    // Falls back to the environment's USER when no user was set or the one set was empty.
    return qEnvironmentVariable("USER");
}

const QString& History::session() {
    // Made on the first call and the same for the rest of the process; lastUndoable uses it to
    // limit undo to this process's own entries.
    static const QString s = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return s;
}

// Saves the outer scope's entry so nested scopes restore it on exit.
History::UndoScope::UndoScope(qint64 entry) : previous_(undoing) {
    undoing = entry;
}

History::UndoScope::~UndoScope() {
    undoing = previous_;
}

void History::setRecording(bool on) {
    recording = on;
}

History::History(Backend& backend, const TableDef& table) : backend_(backend), table_(table) {}

namespace {
// The statements name the history's tables as DATA.tnv spells them; the backend spells them as its engine
// stores them.
std::unique_ptr<BackendStatement> prepareOn(Backend& backend, QString sql) {
    // GecmisResim is replaced first, since its quoted name does not contain the quoted Gecmis and
    // the order keeps both replacements apart.
    sql.replace(QLatin1String("\"GecmisResim\""), backend.quote(QStringLiteral("GecmisResim")));
    sql.replace(QLatin1String("\"Gecmis\""), backend.quote(QStringLiteral("Gecmis")));
    return backend.prepare(sql);
}
} // namespace

std::unique_ptr<BackendStatement> History::prepare(QString sql) {
    return prepareOn(backend_, std::move(sql));
}

QString History::pictureRef(const QVariant& picture) {
    if (picture.isNull())
        return {};
    // Stores the bytes once per content: a second picture with the same hash hits the conflict and
    // keeps the row already there.
    const QByteArray bytes = picture.toByteArray();
    const QString ref = contentRef(bytes);
    const auto s = prepare(QStringLiteral(
        "INSERT INTO \"GecmisResim\" (Ozet, Veri) VALUES (?, ?) ON CONFLICT (Ozet) DO NOTHING"));
    s->bindText(1, ref);
    // A null byte array is bound as an empty one, so the NOT NULL Veri column still receives a
    // value.
    s->bind(2, QVariant(bytes.isNull() ? QByteArray("", 0) : bytes));
    s->run();
    return ref;
}

QVariant History::pictureBytes(const QString& ref) {
    const auto s = prepare(QStringLiteral("SELECT Veri FROM \"GecmisResim\" WHERE Ozet = ?"));
    s->bindText(1, ref);
    // An unknown reference yields a null value, which versions and deletedRecords then show as no
    // picture.
    if (!s->step())
        return {};
    QVariant v = s->column(0, false);
    // Converts whatever type the backend returns for a blob into a byte array, so callers always
    // get bytes.
    return v.typeId() == QMetaType::QByteArray ? v : QVariant(v.toByteArray());
}

// Builds a JSON object keyed by field name with null for null values; pictures go in by reference,
// stored in GecmisResim only when keepPictures is set, else just hashed.
QString History::encode(const QList<int>& fields, const QVariantList& values, bool keepPictures,
                        QString* picture) {
    QJsonObject out;
    for (int i : fields) {
        const FieldDef& f = table_.fields[i];
        const QVariant v = values.value(i);
        if (f.type == FieldType::Blob) {
            QString ref;
            if (!v.isNull())
                ref = keepPictures ? pictureRef(v) : contentRef(v.toByteArray());
            out.insert(f.name, ref.isEmpty() ? QJsonValue() : QJsonValue(ref));
            // When several picture fields hold one, picture ends up with the last one's reference,
            // the one add puts in Resim.
            if (picture && !ref.isEmpty())
                *picture = ref;
        } else {
            out.insert(f.name, v.isNull() ? QJsonValue() : QJsonValue(v.toString()));
        }
    }
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}

void History::add(qint64 id, Step step, const QList<int>& fields, const QVariantList& earlier,
                  const QList<int>& writtenFields, const QVariantList& written) {
    // Nothing is written while recording is off or for a table without a history.
    if (!recording || !covers(table_))
        return;
    QJsonArray names;
    for (int i : fields)
        names.append(table_.fields[i].name);
    QString picture;
    // An entry with no fields, as inserted and unchanged make, leaves Degerler NULL.
    const QString values = fields.isEmpty() ? QString() : encode(fields, earlier, true, &picture);
    const auto s = prepare(QStringLiteral("INSERT INTO \"Gecmis\" (Tablo, KayitId, Islem, Zaman, Kullanici, "
                                          "Oturum, GeriAlinan, Alanlar, Degerler, Resim, Sonraki) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    s->bindText(1, table_.name);
    s->bindInt(2, id);
    s->bindText(3, stepName(step));
    s->bindText(4, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    s->bindText(5, user());
    s->bindText(6, session());
    // Inside an UndoScope the entry is linked to the one it undoes; lastUndoable skips both of
    // them.
    s->bind(7, undoing ? QVariant(undoing) : QVariant());
    s->bindText(8, QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact)));
    s->bind(9, values.isEmpty() ? QVariant() : QVariant(values));
    s->bind(10, picture.isEmpty() ? QVariant() : QVariant(picture));
    // The written values hold picture references only, so Sonraki never keeps a picture alive
    // through pruning.
    s->bind(11,
            writtenFields.isEmpty() ? QVariant() : QVariant(encode(writtenFields, written, false, nullptr)));
    s->run();
}

namespace {
// Every field but auto-increment ones, so the id column is left out of inserts' and deletes'
// values.
QList<int> allFields(const TableDef& t) {
    QList<int> all;
    for (int i = 0; i < t.fields.size(); ++i)
        if (t.fields[i].type != FieldType::AutoInc)
            all << i;
    return all;
}
} // namespace

void History::inserted(qint64 id, const QVariantList& record, Step step) {
    // An insert has no earlier values; it records what was written to every field.
    add(id, step, {}, {}, allFields(table_), record);
}

void History::changed(qint64 id, const QList<int>& fields, const QVariantList& earlier,
                      const QVariantList& written) {
    add(id, Step::Change, fields, earlier, fields, written);
}

void History::unchanged(qint64 id) {
    add(id, Step::Change, {}, {}, {}, {});
}

void History::deleted(qint64 id, const QVariantList& record) {
    // A delete keeps the whole record as earlier values, which deletedRecords and versions rebuild
    // it from.
    add(id, Step::Delete, allFields(table_), record, {}, {});
}

// Rebuilds the record as the entry left it: current values, overwritten by the fields Sonraki
// lists. An unknown entry returns an empty Written.
History::Written History::written(qint64 entry, const QVariantList& current) {
    const auto s = prepare(QStringLiteral("SELECT KayitId, Islem, Sonraki FROM \"Gecmis\" WHERE Id = ?"));
    s->bindInt(1, entry);
    Written w;
    if (!s->step())
        return w;
    w.id = s->columnInt(0);
    w.step = stepOf(s->column(1, true).toString());
    const QJsonObject values = QJsonDocument::fromJson(s->column(2, true).toString().toUtf8()).object();
    for (int i = 0; i < table_.fields.size(); ++i) {
        const FieldDef& f = table_.fields[i];
        w.values << current.value(i);
        if (!values.contains(f.name))
            continue;
        w.fields << i;
        const QJsonValue v = values.value(f.name);
        if (v.isNull())
            w.values[i] = QVariant();
        else if (f.type != FieldType::Blob)
            w.values[i] = v.toString();
        else if (current.value(i).isNull() || contentRef(current.value(i).toByteArray()) != v.toString())
            w.values[i] = QVariant(QByteArray("\0(başka resim)", 15)); // equal to no stored picture
    }
    return w;
}

QVariantList History::stored(qint64 id, bool& found) {
    const auto s = prepare(QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?")
                               .arg(RecordValues::columnList(backend_, table_), backend_.quote(table_.name)));
    s->bindInt(1, id);
    // found tells a missing record apart from one read with every value empty.
    found = s->step();
    return found ? RecordValues::read(*s, table_) : QVariantList();
}

QList<History::Version> History::versions(qint64 id) {
    bool found = false;
    // The walk starts from the record as stored now, or from nothing when it is gone.
    QVariantList state = stored(id, found);
    QList<Entry> entries;
    {
        const auto s = prepare(QStringLiteral("SELECT %1 FROM \"Gecmis\" WHERE Tablo = ? AND KayitId = ? "
                                              "ORDER BY Id DESC")
                                   .arg(EntryColumns));
        s->bindText(1, table_.name);
        s->bindInt(2, id);
        while (s->step())
            entries << readEntry(*s);
    }
    // Earlier values as the record set reads them: text as text, pictures as their bytes.
    auto apply = [&](QVariantList base, const Entry& e) {
        // A rebuilt record starts as all nulls of the table's width with the id in field 0.
        if (base.isEmpty()) {
            for (int i = 0; i < table_.fields.size(); ++i)
                base << QVariant();
            base[0] = id;
        }
        for (const QString& f : e.fields) {
            const int i = fieldIndex(table_, f);
            // A stored field name that matches no field of table_ is skipped.
            if (i < 0)
                continue;
            const QJsonValue v = e.earlier.value(f);
            if (v.isNull() || v.isUndefined())
                base[i] = QVariant();
            else if (table_.fields[i].type == FieldType::Blob)
                base[i] = pictureBytes(v.toString());
            else
                base[i] = v.toString();
        }
        return base;
    };
    QList<Version> out;
    for (const Entry& e : entries) {
        Version v{e.id, e.step, e.when, e.user, e.session, e.undoes, e.fields, {}, {}};
        // Example: entries 7 (Change) and 3 (Insert), newest first. Version 7 shows the current
        // state with before set to the state once 7's earlier values are put back; that state
        // becomes version 3's values, after which state is cleared.
        switch (e.step) {
        case Step::Change:
            v.values = state;
            v.before = apply(state, e);
            state = v.before;
            break;
        case Step::Delete:
            // A delete's earlier values are the whole record, so the walk restarts from them and
            // older entries are applied to that state.
            v.values = v.before = state = apply({}, e);
            break;
        case Step::Insert:
        case Step::Restore:
            v.values = state;
            // Every field from index 1 on is listed as changed, since field 0 is the id.
            for (int i = 1; i < table_.fields.size(); ++i)
                v.changed << table_.fields[i].name;
            state.clear();
            break;
        }
        out << v;
    }
    // Values left over mean the record existed before its oldest entry, so one more version
    // without an entry shows that first state.
    if (!state.isEmpty() && (entries.isEmpty() || entries.last().step != Step::Insert)) {
        Version first;
        first.values = first.before = state;
        out << first;
    }
    return out;
}

History::Version History::version(qint64 entry) {
    const auto s = prepare(QStringLiteral("SELECT KayitId FROM \"Gecmis\" WHERE Id = ?"));
    s->bindInt(1, entry);
    if (!s->step())
        return {};
    const qint64 id = s->columnInt(0);
    // Reset before versions runs further statements on the same backend.
    s->reset();
    for (const Version& v : versions(id))
        if (v.entry == entry)
            return v;
    return {};
}

// Lists records whose newest entry is a delete and which are missing from their table, newest
// deletion first, at most limit of them.
QList<History::Deleted> History::deletedRecords(int limit) {
    const auto s =
        prepare(QStringLiteral(
                    "SELECT %1 FROM Gecmis g WHERE g.Tablo = ?1 AND g.Islem = 'Sil' "
                    "AND NOT EXISTS (SELECT 1 FROM %2 t WHERE t.Id = g.KayitId) "
                    "AND g.Id = (SELECT max(Id) FROM Gecmis h WHERE h.Tablo = ?1 AND h.KayitId = g.KayitId) "
                    "ORDER BY g.Id DESC LIMIT ?2")
                    .arg(EntryColumns, backend_.quote(table_.name)));
    s->bindText(1, table_.name);
    s->bindInt(2, limit);
    QList<Entry> entries;
    QList<qint64> ids;
    while (s->step()) {
        entries << readEntry(*s);
        ids << s->columnInt(8);
    }
    s->reset();
    QList<Deleted> out;
    for (int n = 0; n < entries.size(); ++n) {
        const Entry& e = entries[n];
        Deleted d{e.id, ids[n], e.when, e.user, {}};
        for (int i = 0; i < table_.fields.size(); ++i) {
            const QJsonValue v = e.earlier.value(table_.fields[i].name);
            // Field 0 always takes the record's id from KayitId, not from the stored values.
            if (i == 0)
                d.values << ids[n];
            else if (v.isNull() || v.isUndefined())
                d.values << QVariant();
            else if (table_.fields[i].type == FieldType::Blob)
                d.values << pictureBytes(v.toString());
            else
                d.values << v.toString();
        }
        out << d;
    }
    return out;
}

// The newest entry of this session and table that is not itself an undo and that no other entry
// undoes.
qint64 History::lastUndoable() {
    const auto s =
        prepare(QStringLiteral("SELECT max(g.Id) FROM \"Gecmis\" g WHERE g.Oturum = ? AND g.Tablo = ? "
                               "AND g.GeriAlinan IS NULL AND NOT EXISTS "
                               "(SELECT 1 FROM \"Gecmis\" u WHERE u.GeriAlinan = g.Id)"));
    s->bindText(1, session());
    s->bindText(2, table_.name);
    return s->step() ? s->columnInt(0) : 0;
}

qint64 History::prune(sqlite3* db, int keepPerRecord, int keepDays) {
    SqliteBackend backend(db);
    return prune(backend, keepPerRecord, keepDays);
}

qint64 History::prune(Backend& backend, int keepPerRecord, int keepDays) {
    // Example: with keepDays 30 and keepPerRecord 5, an entry goes only when it is older than 30
    // days and at least five newer entries of its record exist.
    const QString cutoff = QDateTime::currentDateTimeUtc().addDays(-keepDays).toString(Qt::ISODateWithMs);
    std::optional<WriteTransaction> own;
    // Joins the caller's transaction when one is open; otherwise it opens its own and commits it
    // at the end.
    if (!backend.inTransaction())
        own.emplace(backend);
    const auto drop = prepareOn(
        backend, QStringLiteral("DELETE FROM \"Gecmis\" WHERE Zaman < ?1 AND Id IN (SELECT Id FROM "
                                "(SELECT Id, row_number() OVER (PARTITION BY Tablo, KayitId ORDER BY Id "
                                "DESC) AS n FROM \"Gecmis\") AS r WHERE n > ?2) RETURNING Id"));
    drop->bindText(1, cutoff);
    drop->bindInt(2, keepPerRecord);
    qint64 removed = 0;
    // Each deleted row comes back through RETURNING, so stepping through them counts them.
    while (drop->step())
        ++removed;
    drop->reset();
    // Afterwards drops every picture that no remaining entry names in Resim.
    prepareOn(backend, QStringLiteral("DELETE FROM \"GecmisResim\" WHERE Ozet NOT IN "
                                      "(SELECT Resim FROM \"Gecmis\" WHERE Resim IS NOT NULL)"))
        ->run();
    if (own)
        own->commit();
    return removed;
}

History::Size History::size(Backend& backend) {
    // A SQLite backend is measured through its own handle.
    if (sqlite3* db = SqliteBackend::handleOf(backend))
        return size(db);
    Size out;
    // On a server the bytes come from pg_total_relation_size of both tables, which covers their
    // indexes too.
    const auto s = prepareOn(
        backend,
        QStringLiteral("SELECT (SELECT count(*) FROM \"Gecmis\"), (SELECT count(*) FROM "
                       "\"GecmisResim\"), pg_total_relation_size('%1') + pg_total_relation_size('%2')")
            .arg(backend.quote(QStringLiteral("Gecmis")), backend.quote(QStringLiteral("GecmisResim"))));
    if (s->step()) {
        out.entries = s->columnInt(0);
        out.pictures = s->columnInt(1);
        out.bytes = s->columnInt(2);
    }
    return out;
}

History::Size History::size(sqlite3* db) {
    Size out;
    SqliteStatement counts(db, QStringLiteral("SELECT (SELECT count(*) FROM \"Gecmis\"), "
                                              "(SELECT count(*) FROM \"GecmisResim\")"));
    if (counts.step()) {
        out.entries = counts.columnInt(0);
        out.pictures = counts.columnInt(1);
    }
    counts.reset();
    // The engine's page count where it can tell (dbstat), else the stored values' lengths.
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT sum(pgsize) FROM dbstat WHERE name IN ('Gecmis', 'GecmisResim', "
                           "'Gecmis_kayit', 'Gecmis_oturum', 'Gecmis_geri') OR name LIKE "
                           "'sqlite_autoindex_GecmisResim%'",
                           -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        out.bytes = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return out;
    }
    // Finalizing is needed too when the step found no row; finalizing a null statement does
    // nothing.
    sqlite3_finalize(st);
    SqliteStatement lengths(
        db, QStringLiteral("SELECT (SELECT coalesce(sum(length(Degerler) + length(Alanlar) + 64), 0) "
                           "FROM \"Gecmis\") + (SELECT coalesce(sum(length(Veri)), 0) FROM "
                           "\"GecmisResim\")"));
    if (lengths.step())
        out.bytes = lengths.columnInt(0);
    return out;
}
