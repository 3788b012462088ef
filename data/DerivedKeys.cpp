/*
 * Keeps each table's derived search data in step with its records: a key table holding one folded
 * search key per name field (TurkishText::searchKey), plus the full-text entries where
 * FullTextIndex covers the table. Callers save through writeRecord, writeChanged or writeTexts;
 * these all funnel into write for the keys and writeFullText for the index. The full-text writer
 * is prepared lazily, and a process-wide switch can turn it off. check scans a table against its
 * keys, counting missing, wrong and orphaned rows, and rewrites them inside one transaction when
 * asked to repair.
 */
#include "DerivedKeys.h"

#include "FullTextIndex.h"
#include "PgFullTextIndex.h"
#include "RecordValues.h"
#include "Schema.h"
#include "TurkishText.h"

#include <atomic>

namespace {
// Shared by every DerivedKeys in the process; setFullTextWrites flips it and writeFullText reads
// it before each index write.
std::atomic<bool> fullTextWrites{true};

// changed: the name fields (indexes into searchFields) a save changed; the others' keys are left alone, so
// their index entries are not rewritten and their count triggers do not fire. Empty: all of them.
QString upsertStatement(const Backend& b, const TableDef& t, const QList<int>& changed = {}) {
    const auto quoted = [&b](const QString& name) { return b.quote(name); };
    QStringList cols{QStringLiteral("Id")}, marks{QStringLiteral("?")}, sets;
    for (int i = 0; i < t.searchFields.size(); ++i) {
        const QString& f = t.searchFields[i];
        cols << quoted(f);
        marks << QStringLiteral("?");
        // With changed = {1} on searchFields {A, B}, the statement ends in SET B = excluded.B, so
        // A's stored key is left as it is.
        if (changed.isEmpty() || changed.contains(i))
            sets << QStringLiteral("%1 = excluded.%1").arg(quoted(f));
    }
    // An upsert rather than a replace: a replace deletes without its delete triggers, and the result
    // counts (ResultCounts) are kept by triggers.
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (Id) DO UPDATE SET %4")
        .arg(quoted(t.searchTable()), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')),
             sets.join(QLatin1Char(',')));
}
} // namespace

DerivedKeys::DerivedKeys(Backend& backend, const TableDef& table) : backend_(backend), table_(table) {
    // A table without name fields gets no upsert, and write then does nothing for it.
    if (!table.searchFields.isEmpty())
        upsert_ = backend.prepare(upsertStatement(backend, table));
    // writeTexts depends on this order: the first searchFields.size() texts must be the name
    // fields.
    Q_ASSERT(!FullTextIndex::covers(table) ||
             FullTextIndex::textFields(table).mid(0, table.searchFields.size()) == table.searchFields);
}

void DerivedKeys::write(qint64 id, const QStringList& names) {
    if (upsert_)
        write(*upsert_, id, names);
}

void DerivedKeys::write(BackendStatement& upsert, qint64 id, const QStringList& names) {
    // Binding starts at 2 for the keys because parameter 1 is the Id. A missing name (names
    // shorter than searchFields) is bound as the key of an empty string. The second reset returns
    // the statement so it holds nothing between saves.
    upsert.reset();
    upsert.bindInt(1, id);
    for (int i = 0; i < table_.searchFields.size(); ++i)
        upsert.bindText(i + 2, TurkishText::searchKey(names.value(i)));
    upsert.run();
    upsert.reset();
}

void DerivedKeys::writeRecord(qint64 id, const QVariantList& record) {
    if (!FullTextIndex::covers(table_)) {
        write(id, names(table_, record));
        return;
    }
    // A text field not found in fields leaves i at fields.size(), where record.value gives an
    // invalid variant, so that text is stored as empty.
    QStringList texts;
    for (const QString& f : FullTextIndex::textFields(table_)) {
        int i = 0;
        while (i < table_.fields.size() && table_.fields[i].name != f)
            ++i;
        texts << record.value(i).toString();
    }
    writeTexts(id, texts);
}

void DerivedKeys::writeChanged(qint64 id, const QVariantList& record, const QList<int>& fields) {
    const QStringList indexed =
        FullTextIndex::covers(table_) ? FullTextIndex::textFields(table_) : QStringList();
    // fields holds indexes into table_.fields. For example, changing only the field that is
    // searchFields[1] gives named = {1}, while changed depends on where that field sits in the
    // index's text list.
    QList<int> named;   // positions in searchFields
    QList<int> changed; // positions in indexed
    for (int i : fields) {
        const QString& f = table_.fields.value(i).name;
        if (const qsizetype k = table_.searchFields.indexOf(f); k >= 0)
            named << int(k);
        if (const qsizetype k = indexed.indexOf(f); k >= 0)
            changed << int(k);
    }
    // A fresh statement is prepared for each call, because its SET list depends on which name
    // fields changed.
    if (!named.isEmpty())
        write(*backend_.prepare(upsertStatement(backend_, table_, named)), id, names(table_, record));
    // When no indexed field changed, the full-text entries are not touched at all.
    if (changed.isEmpty())
        return;
    QStringList texts;
    for (const QString& f : indexed) {
        int i = 0;
        while (i < table_.fields.size() && table_.fields[i].name != f)
            ++i;
        texts << record.value(i).toString();
    }
    writeFullText(id, texts, &changed);
}

void DerivedKeys::writeTexts(qint64 id, const QStringList& texts) {
    // The name fields lead the text fields in both catalogues (FullTextIndex::textFields).
    write(id, texts.mid(0, table_.searchFields.size()));
    if (FullTextIndex::covers(table_))
        writeFullText(id, texts);
}

void DerivedKeys::setFullTextWrites(bool on) {
    fullTextWrites = on;
}

void DerivedKeys::writeFullText(qint64 id, const QStringList& texts, const QList<int>* changed) {
    if (!fullTextWrites)
        return;
    // A server catalogue made before its index, which this user could not add (PgFullTextIndex::ensure),
    // saves without it until its owner adds it (kelvora-db check --repair).
    if (!fullText_ && backend_.engine() != Backend::Engine::Sqlite && !PgFullTextIndex::exists(backend_))
        return;
    if (!fullText_) // prepared at first use: writers of name keys alone need no index
        fullText_.emplace(backend_, table_);
    if (changed)
        fullText_->write(id, texts, *changed);
    else
        fullText_->write(id, texts);
}

QStringList DerivedKeys::names(const TableDef& table, const QVariantList& record) {
    QStringList out;
    for (const QString& f : table.searchFields) {
        int i = 0;
        while (i < table.fields.size() && table.fields[i].name != f)
            ++i;
        const QVariant v = record.value(i);
        // Byte-array values are decoded as UTF-8 so that the key is folded from text and not from
        // the variant's own conversion.
        out << (v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString());
    }
    return out;
}

DerivedKeys::Report DerivedKeys::check(Backend& db, const TableDef& table, bool repair) {
    Report report;
    if (table.searchFields.isEmpty())
        return report;
    const auto quoted = [&db](const QString& name) { return db.quote(name); };
    const QString keys = quoted(table.searchTable());
    QStringList names, stored;
    for (const QString& f : table.searchFields) {
        names << QStringLiteral("t.") + quoted(f);
        stored << QStringLiteral("k.") + quoted(f);
    }
    // The transaction is opened only when repairing. When only counting, nothing is written and
    // nothing is committed.
    std::optional<WriteTransaction> transaction;
    if (repair)
        transaction.emplace(db);
    DerivedKeys keeper(db, table);
    // One pass over the table joined with its keys: the fold is ours (Turkish rules), not SQL's.
    const auto rows = db.prepare(
        QStringLiteral("SELECT t.Id, k.Id, %1, %2 FROM %3 t LEFT JOIN %4 k ON k.Id = t.Id")
            .arg(names.join(QLatin1Char(',')), stored.join(QLatin1Char(',')), quoted(table.name), keys));
    const int n = static_cast<int>(table.searchFields.size());
    std::vector<std::pair<qint64, QStringList>> fixes;
    while (rows->step()) {
        const qint64 id = rows->columnInt(0);
        QStringList rowNames;
        bool differs = false;
        for (int i = 0; i < n; ++i) {
            rowNames << rows->column(2 + i, true).toString();
            if (TurkishText::searchKey(rowNames.last()) != rows->column(2 + n + i, true).toString())
                differs = true;
        }
        // A row with no key row counts as missing even though its keys also differ, so each row
        // lands in at most one count. For example, record Id 7 with no key row gives missing = 1.
        if (rows->column(1, false).isNull())
            ++report.missing;
        else if (differs)
            ++report.wrong;
        else
            continue;
        if (repair)
            fixes.emplace_back(id, rowNames);
    }
    // Fixes are applied only after the scan's statement is reset, so the key table is not written
    // while the read over it is still open.
    rows->reset();
    for (const auto& [id, rowNames] : fixes)
        keeper.write(id, rowNames);
    const auto orphans = db.prepare(
        QStringLiteral("SELECT count(*) FROM %1 k WHERE NOT EXISTS (SELECT 1 FROM %2 t WHERE t.Id = k.Id)")
            .arg(keys, quoted(table.name)));
    // Orphans are key rows whose record is gone. They are counted in both modes but deleted only
    // when repairing.
    if (orphans->step())
        report.orphaned = orphans->columnInt(0);
    orphans->reset();
    if (repair && report.orphaned > 0)
        db.prepare(QStringLiteral("DELETE FROM %1 WHERE NOT EXISTS (SELECT 1 FROM %2 t WHERE t.Id = %1.Id)")
                       .arg(keys, quoted(table.name)))
            ->run();
    if (transaction)
        transaction->commit();
    return report;
}
