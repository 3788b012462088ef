#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct sqlite3;

enum class FieldType { AutoInc, Text, Memo, DateTime, Blob };

struct FieldDef {
    QString name;
    FieldType type;
    int size = 0;  // characters (UTF-16 units), for Text only
    QString label; // what the windows call it, for messages

    const QString& shownName() const { return label.isEmpty() ? name : label; }

    bool isLarge() const { return type == FieldType::Memo || type == FieldType::Blob; }
    QString sqlType() const;
};

struct TableDef {
    QString name;
    QList<FieldDef> fields;   // in declared order; Id first
    QStringList searchFields; // name fields searched by prefix; each has a folded key in searchTable()

    const FieldDef* field(const QString& name) const; // case-insensitive, nullptr when absent
    QString searchTable() const {
        return searchFields.isEmpty() ? QString() : name + QStringLiteral("Arama");
    }
};

// The three tables of DATA.tnv and the statements that create them.
namespace Schema {
const TableDef& users();    // Kullanici
const TableDef& diseases(); // Hastalik
const TableDef& plants();   // Bitkiler
const QList<const TableDef*>& tables();
const TableDef* table(const QString& name); // case-insensitive

// Every statement that creates an empty catalogue: tables, search-key tables, indexes, triggers.
QStringList createStatements();
// Runs createStatements() in one transaction on db; throws DatabaseError.
void create(QSqlDatabase& db);
// Writes the derived keys of one row through DerivedKeys (insert or replace); throws DatabaseError.
void writeSearchKeys(QSqlDatabase& db, const TableDef& table, qint64 id, const QStringList& names);
// The raw SQLite handle behind a Qt SQL connection; throws when it is not an open SQLite connection.
sqlite3* handle(QSqlDatabase& db);
} // namespace Schema
