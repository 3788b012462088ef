#pragma once

#include <QSet>
#include <QString>

// SQL text as the PostgreSQL server takes it: the engine-neutral text the data layer writes (?N
// parameters, DATA.tnv's names) in the server's form.
class PgSqlText {
public:
    // A name as the server stores it when written unquoted: lower-case; reserved words need quotes.
    static bool reserved(const QString& lowerCaseName);
    // A table or field name, lower-cased, quoted only where PostgreSQL needs it (SELECT GenelAdi FROM
    // Bitkiler works in psql).
    static QString quote(const QString& identifier);
    // The engine-neutral parameters (?N, ?) as the server's $N, outside quoted text and names.
    static QString translate(const QString& sql);
    // The parameter numbers ($N) a statement in the server's form uses, outside quoted text and names.
    static QSet<int> parameterNumbers(const QString& sql);
};
