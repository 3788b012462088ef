#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

class Backend;
class BackendStatement;
struct TableDef;

// How a record's values travel between a statement and a record set: in declared field order, text-like
// fields as strings, pictures as bytes, NULL as an invalid value.
namespace RecordValues {
// A name as SQLite spells it (SqliteBackend::quote, and the SQL only SQLite runs).
QString quoted(const QString& name);
// The declared fields as a select list ("Id","GenelAdi",...), quoted for backend, each after qualifier
// ("t.") when given.
QString columnList(const Backend& backend, const TableDef& table, const QString& qualifier = {});
// One record from the current row of s, starting at column first.
QVariantList read(const BackendStatement& s, const TableDef& table, int first = 0);
// True when a and b hold the same value (NULL differs from an empty text).
bool same(const QVariant& a, const QVariant& b);
// Refuses a text longer than its field takes, with a message that says which field and what to do.
void checkSize(const TableDef& table, int field, const QVariant& v);
} // namespace RecordValues
