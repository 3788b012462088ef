#include "RecordWriter.h"

#include "DerivedKeys.h"
#include "History.h"
#include "RecordValues.h"
#include "SaveConflict.h"
#include "Schema.h"
#include "SqliteStatement.h"

#include <QStringList>
#include <sqlite3.h>

using RecordValues::quoted;

namespace {
// One write transaction: BEGIN IMMEDIATE takes the write lock first (waiting up to the busy timeout), so
// what is read inside it cannot change before the commit.
class WriteTransaction {
public:
    explicit WriteTransaction(sqlite3* db) : db_(db) { SqliteStatement::exec(db, "BEGIN IMMEDIATE"); }
    ~WriteTransaction() {
        if (open_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        SqliteStatement::exec(db_, "COMMIT");
        open_ = false;
    }

private:
    sqlite3* db_;
    bool open_ = true;
};
} // namespace

RecordWriter::RecordWriter(sqlite3* db, const TableDef& table) : db_(db), table_(table) {}

QVariantList RecordWriter::insert(const QVariantList& record) {
    QStringList cols, marks;
    QVariantList values;
    for (int i = 0; i < table_.fields.size(); ++i) {
        if (table_.fields[i].type == FieldType::AutoInc)
            continue;
        RecordValues::checkSize(table_, i, record.value(i));
        cols << quoted(table_.fields[i].name);
        marks << QStringLiteral("?");
        values << record.value(i);
    }
    WriteTransaction t(db_);
    SqliteStatement s(db_, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                               .arg(quoted(table_.name), cols.join(QLatin1Char(',')),
                                    marks.join(QLatin1Char(',')), RecordValues::columnList(table_)));
    for (int i = 0; i < values.size(); ++i)
        s.bind(i + 1, values[i]);
    if (!s.step())
        throw DatabaseError(QStringLiteral("Kayıt eklenemedi. Yeniden deneyin"));
    const QVariantList stored = RecordValues::read(s, table_);
    s.run();
    DerivedKeys(db_, table_).writeRecord(stored.value(0).toLongLong(), stored);
    History(db_, table_).inserted(stored.value(0).toLongLong(), stored);
    t.commit();
    return stored;
}

QVariantList RecordWriter::readStored(qint64 id, bool& found) {
    SqliteStatement s(db_, QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?")
                               .arg(RecordValues::columnList(table_), quoted(table_.name)));
    s.bindInt(1, id);
    found = s.step();
    return found ? RecordValues::read(s, table_) : QVariantList();
}

// UPDATE .. SET the changed fields WHERE Id = ? AND each changed field still holds its read value.
// The stored value is compared as the record set reads it (text as text, pictures as bytes), so a value
// some other tool stored with another type still compares equal to what was read from it.
QVariantList RecordWriter::runUpdate(qint64 id, const QList<int>& changed, const QVariantList& original,
                                     const QVariantList& mine, bool& matched) {
    QStringList sets, checks;
    for (int i : changed) {
        const FieldDef& f = table_.fields[i];
        sets << quoted(f.name) + QStringLiteral(" = ?");
        checks << QStringLiteral("CAST(%1 AS %2) IS ?")
                      .arg(quoted(f.name),
                           f.type == FieldType::Blob ? QStringLiteral("BLOB") : QStringLiteral("TEXT"));
    }
    SqliteStatement s(db_, QStringLiteral("UPDATE %1 SET %2 WHERE Id = ? AND %3 RETURNING %4")
                               .arg(quoted(table_.name), sets.join(QLatin1Char(',')),
                                    checks.join(QStringLiteral(" AND ")), RecordValues::columnList(table_)));
    int n = 1;
    for (int i : changed)
        s.bind(n++, mine.value(i));
    s.bindInt(n++, id);
    for (int i : changed) {
        // Bound as the type the check casts to: text read from a picture column compares as its bytes.
        QVariant v = original.value(i);
        if (table_.fields[i].type == FieldType::Blob && !v.isNull() && v.typeId() != QMetaType::QByteArray)
            v = QVariant(v.toString().toUtf8());
        s.bind(n++, v);
    }
    matched = s.step();
    QVariantList stored = matched ? RecordValues::read(s, table_) : QVariantList();
    s.run();
    return stored;
}

QVariantList RecordWriter::update(qint64 id, const QVariantList& original, const QVariantList& mine) {
    QList<int> changed;
    for (int i = 0; i < table_.fields.size(); ++i) {
        if (table_.fields[i].type == FieldType::AutoInc ||
            RecordValues::same(original.value(i), mine.value(i)))
            continue;
        RecordValues::checkSize(table_, i, mine.value(i));
        changed << i;
    }
    WriteTransaction t(db_);
    bool found = false;
    if (changed.isEmpty()) {
        const QVariantList stored = readStored(id, found);
        if (!found)
            throw SaveConflict(SaveConflict::Kind::Deleted, {});
        t.commit();
        return stored;
    }
    QVariantList base = original;
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool matched = false;
        const QVariantList stored = runUpdate(id, changed, base, mine, matched);
        if (matched) {
            DerivedKeys(db_, table_).writeChanged(id, stored, changed);
            History(db_, table_).changed(id, changed, base, stored); // base: the values just replaced
            t.commit();
            return stored;
        }
        // Nothing matched: the record is gone, or another writer changed one of these fields. The write
        // lock is held, so what is read now is what the next attempt will meet.
        const QVariantList now = readStored(id, found);
        if (!found)
            throw SaveConflict(SaveConflict::Kind::Deleted, {});
        QList<FieldConflict> conflicts;
        for (int i : changed) {
            if (RecordValues::same(now.value(i), base.value(i)))
                continue;
            if (!RecordValues::same(now.value(i), mine.value(i)))
                conflicts << FieldConflict{table_.fields[i].name, table_.fields[i].shownName(), base.value(i),
                                           now.value(i), mine.value(i)};
            base[i] = now.value(i); // the other writer made the same change: nothing to ask
        }
        if (!conflicts.isEmpty())
            throw SaveConflict(SaveConflict::Kind::Changed, conflicts);
    }
    throw DatabaseError(QStringLiteral("Kayıt yazılamadı: saklanan değerler okunanlarla karşılaştırılamadı. "
                                       "Değişikliği iptal edip kaydı yeniden açın"));
}

void RecordWriter::remove(qint64 id) {
    WriteTransaction t(db_);
    bool found = false;
    const QVariantList stored = readStored(id, found);
    if (!found)
        return; // deleted meanwhile: nothing to keep, nothing to delete
    History(db_, table_).deleted(id, stored);
    SqliteStatement s(db_, QStringLiteral("DELETE FROM %1 WHERE Id = ?").arg(quoted(table_.name)));
    s.bindInt(1, id);
    s.run();
    t.commit();
}

QVariantList RecordWriter::reinsert(qint64 id, const QVariantList& record) {
    QStringList cols{QStringLiteral("Id")}, marks{QStringLiteral("?")};
    for (int i = 1; i < table_.fields.size(); ++i) {
        RecordValues::checkSize(table_, i, record.value(i));
        cols << quoted(table_.fields[i].name);
        marks << QStringLiteral("?");
    }
    WriteTransaction t(db_);
    bool found = false;
    readStored(id, found);
    if (found)
        throw DatabaseError(QStringLiteral("%1 numaralı kayıt zaten var; geri getirilmedi. Kaydı listeden "
                                           "açıp bakın")
                                .arg(id));
    SqliteStatement s(db_, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                               .arg(quoted(table_.name), cols.join(QLatin1Char(',')),
                                    marks.join(QLatin1Char(',')), RecordValues::columnList(table_)));
    s.bindInt(1, id);
    for (int i = 1; i < table_.fields.size(); ++i)
        s.bind(i + 1, record.value(i));
    if (!s.step())
        throw DatabaseError(QStringLiteral("Kayıt geri getirilemedi. Yeniden deneyin"));
    const QVariantList stored = RecordValues::read(s, table_);
    s.run();
    DerivedKeys(db_, table_).writeRecord(id, stored);
    History(db_, table_).inserted(id, stored, History::Step::Restore);
    t.commit();
    return stored;
}
