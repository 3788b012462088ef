/*
 * Moves a record's values between statements and lists in declared field order, builds quoted
 * names and select lists, compares values the way a record set sees them, and refuses over-long
 * text before it is written.
 */
#include "RecordValues.h"

#include "Backend.h"
#include "DatabaseError.h"
#include "Schema.h"

#include <QStringList>

QString RecordValues::quoted(const QString& name) {
    // Each inner double quote is doubled, so a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

QString RecordValues::columnList(const Backend& backend, const TableDef& table, const QString& qualifier) {
    QStringList cols;
    for (const auto& f : table.fields)
        cols << qualifier + backend.quote(f.name);
    return cols.join(QLatin1Char(','));
}

QVariantList RecordValues::read(const BackendStatement& s, const TableDef& table, int first) {
    QVariantList out;
    out.reserve(table.fields.size());
    for (int i = 0; i < table.fields.size(); ++i) {
        const FieldType t = table.fields[i].type;
        // Text, Memo and DateTime columns are asked for as text; every other column comes back as
        // the statement gives it.
        out << s.column(first + i, t == FieldType::Text || t == FieldType::Memo || t == FieldType::DateTime);
    }
    return out;
}

bool RecordValues::same(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    // When either side holds bytes both compare as bytes; otherwise both compare as text, so 1 and
    // "1" are equal.
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    return a.toString() == b.toString();
}

void RecordValues::checkSize(const TableDef& table, int field, const QVariant& v) {
    const FieldDef& f = table.fields[field];
    // Only Text fields are limited, by QString::size (UTF-16 units); a NULL value always passes.
    if (f.type == FieldType::Text && !v.isNull() && v.toString().size() > f.size)
        throw DatabaseError(QStringLiteral("%1 alanı en çok %2 karakter alabilir; yazılan metin %3 karakter. "
                                           "Metni kısaltıp yeniden deneyin")
                                .arg(f.shownName())
                                .arg(f.size)
                                .arg(v.toString().size()));
}
