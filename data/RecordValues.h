#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

class SqliteStatement;
struct TableDef;

// How a record's values travel between a statement and a record set: in declared field order, text-like
// fields as strings, pictures as bytes, NULL as an invalid value.
namespace RecordValues {
QString quoted(const QString& name);
// The declared fields as a select list ("Id","GenelAdi",...).
QString columnList(const TableDef& table);
// One record from the current row of s, starting at column first.
QVariantList read(const SqliteStatement& s, const TableDef& table, int first = 0);
// True when a and b hold the same value (NULL differs from an empty text).
bool same(const QVariant& a, const QVariant& b);
// Refuses a text longer than its field takes, with a message that says which field and what to do.
void checkSize(const TableDef& table, int field, const QVariant& v);
} // namespace RecordValues
