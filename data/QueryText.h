#pragma once

#include <QString>

struct TableDef;

// A query text the windows set, understood once at the boundary into a typed value: the table, and an
// optional prefix filter on one of its search fields (the typed text is a bound parameter). Below this
// nothing looks at SQL text again, so another engine can serve the same value.
struct QueryText {
    const TableDef* table = nullptr;
    QString prefixField; // empty: the whole table, in Id order

    // Understands
    //   SELECT * FROM <Table> [ORDER BY Id]
    //   SELECT * FROM <Table> WHERE <NameField> LIKE ? || '%'    (or :name for ?)
    // keywords in any case, spacing free. Returns false with a Turkish error otherwise.
    static bool parse(const QString& text, QueryText& out, QString& error);
};
