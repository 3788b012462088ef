/*
 * Writes single records, each inside one WriteTransaction that also writes the record's derived
 * keys and history entry before commit. Each insert, update and reinsert reads the stored row back
 * through RETURNING, so callers get what the database holds. An update compares each changed
 * field's stored value with the value read in the same statement. When that comparison fails, the
 * stored record is read again under the write lock and the update is retried once. A conflict that
 * cannot be settled that way is thrown as SaveConflict.
 */
#include "RecordWriter.h"

#include "Backend.h"
#include "DerivedKeys.h"
#include "History.h"
#include "RecordValues.h"
#include "SaveConflict.h"
#include "Schema.h"

#include <QStringList>

RecordWriter::RecordWriter(Backend& backend, const TableDef& table) : backend_(backend), table_(table) {}

QString RecordWriter::q(const QString& name) const {
    return backend_.quote(name);
}

QVariantList RecordWriter::insert(const QVariantList& record) {
    QStringList cols, marks;
    QVariantList values;
    // AutoInc fields are left out, so the database assigns them; the rest are bound in declared
    // order from ?1.
    for (int i = 0; i < table_.fields.size(); ++i) {
        if (table_.fields[i].type == FieldType::AutoInc)
            continue;
        RecordValues::checkSize(table_, i, record.value(i));
        cols << q(table_.fields[i].name);
        marks << QStringLiteral("?");
        values << record.value(i);
    }
    // If anything below throws before commit, t is destroyed without committing, with the derived
    // keys and history.
    WriteTransaction t(backend_);
    const auto s =
        backend_.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                             .arg(q(table_.name), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')),
                                  RecordValues::columnList(backend_, table_)));
    for (int i = 0; i < values.size(); ++i)
        s->bind(i + 1, values[i]);
    if (!s->step())
        throw DatabaseError(QStringLiteral("Kayıt eklenemedi. Yeniden deneyin"));
    // The RETURNING row is read before run(); its first value is the Id, since field 0 is the Id
    // (reinsert binds it there).
    const QVariantList stored = RecordValues::read(*s, table_);
    s->run();
    // Derived keys and history are written in the same transaction, so they commit or fail
    // together with the row.
    DerivedKeys(backend_, table_).writeRecord(stored.value(0).toLongLong(), stored);
    History(backend_, table_).inserted(stored.value(0).toLongLong(), stored);
    t.commit();
    return stored;
}

QVariantList RecordWriter::readStored(qint64 id, bool& found) {
    const auto s = backend_.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE Id = ?")
                                        .arg(RecordValues::columnList(backend_, table_), q(table_.name)));
    s->bindInt(1, id);
    // found is simply whether a row came back; the list is empty when it did not.
    found = s->step();
    return found ? RecordValues::read(*s, table_) : QVariantList();
}

// UPDATE .. SET the changed fields WHERE Id = ?k AND each changed field still holds its read value.
// The stored value is compared as the record set reads it (text as text, pictures as bytes; see
// Backend::holds), so a value some other tool stored with another type still equals what was read from it.
// Parameters: ?1..?n the new values, ?n+1 the Id, ?n+2..?2n+1 the values read.
QVariantList RecordWriter::runUpdate(qint64 id, const QList<int>& changed, const QVariantList& original,
                                     const QVariantList& mine, bool& matched) {
    // Example: changed {2,5} gives n = 2: ?1 and ?2 take the new values of fields 2 and 5, ?3 the
    // Id, and ?4 and ?5 their read values.
    const int n = static_cast<int>(changed.size());
    QStringList sets, checks;
    for (int k = 0; k < n; ++k) {
        const FieldDef& f = table_.fields[changed[k]];
        sets << QStringLiteral("%1 = ?%2").arg(q(f.name)).arg(k + 1);
        // holds builds each field's comparison with the read value at parameter n + 2 + k, as
        // bytes for Blob fields.
        checks << backend_.holds(f.name, f.type == FieldType::Blob, n + 2 + k);
    }
    const auto s = backend_.prepare(
        QStringLiteral("UPDATE %1 SET %2 WHERE Id = ?%3 AND %4 RETURNING %5")
            .arg(q(table_.name), sets.join(QLatin1Char(',')))
            .arg(n + 1)
            .arg(checks.join(QStringLiteral(" AND ")), RecordValues::columnList(backend_, table_)));
    for (int k = 0; k < n; ++k)
        s->bind(k + 1, mine.value(changed[k]));
    s->bindInt(n + 1, id);
    for (int k = 0; k < n; ++k) {
        // Bound as the type the check compares as: text read from a picture column compares as its bytes.
        const int i = changed[k];
        QVariant v = original.value(i);
        // A Blob field read as text is turned into its UTF-8 bytes so it matches the byte
        // comparison built above; NULL is bound as it is.
        if (table_.fields[i].type == FieldType::Blob && !v.isNull() && v.typeId() != QMetaType::QByteArray)
            v = QVariant(v.toString().toUtf8());
        s->bind(n + 2 + k, v);
    }
    // A row comes back only when the Id exists and every check held; matched false means nothing
    // was written.
    matched = s->step();
    QVariantList stored = matched ? RecordValues::read(*s, table_) : QVariantList();
    s->run();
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
    WriteTransaction t(backend_);
    bool found = false;
    // With nothing changed nothing is written, but the stored record is still returned, and a
    // deleted one is still reported.
    if (changed.isEmpty()) {
        const QVariantList stored = readStored(id, found);
        if (!found)
            throw SaveConflict(SaveConflict::Kind::Deleted, {});
        t.commit();
        return stored;
    }
    QVariantList base = original;
    // At most two attempts: the second runs against values read under the lock that the first
    // could not match.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool matched = false;
        const QVariantList stored = runUpdate(id, changed, base, mine, matched);
        if (matched) {
            DerivedKeys(backend_, table_).writeRecord(id, stored);
            History(backend_, table_).changed(id, changed, base, stored); // base: the values just replaced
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
            // A field still holding its read value did not cause the mismatch.
            if (RecordValues::same(now.value(i), base.value(i)))
                continue;
            // A field another writer changed to a value other than ours is a real conflict,
            // holding the read, stored and wanted values.
            if (!RecordValues::same(now.value(i), mine.value(i)))
                conflicts << FieldConflict{table_.fields[i].name, table_.fields[i].shownName(), base.value(i),
                                           now.value(i), mine.value(i)};
            // From here base holds what is stored now, so the next attempt checks against that.
            base[i] = now.value(i); // the other writer made the same change: nothing to ask
        }
        // Only when every differing field already holds our value does the loop try again.
        if (!conflicts.isEmpty())
            throw SaveConflict(SaveConflict::Kind::Changed, conflicts);
    }
    // Reached only when the retry also fails although the stored values were just read, so the SQL
    // comparison and RecordValues::same disagree on some value.
    throw DatabaseError(QStringLiteral("Kayıt yazılamadı: saklanan değerler okunanlarla karşılaştırılamadı. "
                                       "Değişikliği iptal edip kaydı yeniden açın"));
}

void RecordWriter::remove(qint64 id) {
    WriteTransaction t(backend_);
    bool found = false;
    const QVariantList stored = readStored(id, found);
    if (!found)
        return; // deleted meanwhile: nothing to keep, nothing to delete
    // History is written before the DELETE, from the values read inside this transaction, so the
    // entry holds what was removed.
    History(backend_, table_).deleted(id, stored);
    const auto s = backend_.prepare(QStringLiteral("DELETE FROM %1 WHERE Id = ?").arg(q(table_.name)));
    s->bindInt(1, id);
    s->run();
    t.commit();
}

QVariantList RecordWriter::reinsert(qint64 id, const QVariantList& record) {
    QStringList cols{QStringLiteral("Id")}, marks{QStringLiteral("?")};
    // Field 0 is the Id, bound at ?1 from id; the loop starts at 1, and AutoInc is not skipped
    // here.
    for (int i = 1; i < table_.fields.size(); ++i) {
        RecordValues::checkSize(table_, i, record.value(i));
        cols << q(table_.fields[i].name);
        marks << QStringLiteral("?");
    }
    WriteTransaction t(backend_);
    bool found = false;
    // Done inside the transaction, so no writer can take the Id between this check and the INSERT.
    readStored(id, found);
    if (found)
        throw DatabaseError(QStringLiteral("%1 numaralı kayıt zaten var; geri getirilmedi. Kaydı listeden "
                                           "açıp bakın")
                                .arg(id));
    const auto s =
        backend_.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                             .arg(q(table_.name), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')),
                                  RecordValues::columnList(backend_, table_)));
    s->bindInt(1, id);
    for (int i = 1; i < table_.fields.size(); ++i)
        s->bind(i + 1, record.value(i));
    if (!s->step())
        throw DatabaseError(QStringLiteral("Kayıt geri getirilemedi. Yeniden deneyin"));
    const QVariantList stored = RecordValues::read(*s, table_);
    s->run();
    DerivedKeys(backend_, table_).writeRecord(id, stored);
    // Restore marks the history entry as a bring-back rather than a new record.
    History(backend_, table_).inserted(id, stored, History::Step::Restore);
    t.commit();
    return stored;
}
