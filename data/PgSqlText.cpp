/*
 * Rewrites the data layer's engine-neutral SQL for the PostgreSQL server. quote() gives a name in
 * the form the server folds unquoted names to, quoting it only when it must; translate() renumbers
 * ?N and bare ? parameters as $N; parameterNumbers() reads back the $N a translated text uses.
 * Both scanners share one rule: text between single or double quotes is passed over untouched, so
 * a ? or $ inside a string literal or a quoted name is never taken for a parameter.
 */
#include "PgSqlText.h"

#include <algorithm>

// The lookup is exact, so the caller passes the name already lower-cased, as quote() does: "order"
// is found, "Order" is not. quote() wraps a listed word in double quotes.
bool PgSqlText::reserved(const QString& name) {
    // PostgreSQL's reserved key words (and those that cannot be a column name).
    static const QSet<QString> words{"all",
                                     "analyse",
                                     "analyze",
                                     "and",
                                     "any",
                                     "array",
                                     "as",
                                     "asc",
                                     "asymmetric",
                                     "authorization",
                                     "between",
                                     "bigint",
                                     "binary",
                                     "bit",
                                     "boolean",
                                     "both",
                                     "case",
                                     "cast",
                                     "char",
                                     "character",
                                     "check",
                                     "coalesce",
                                     "collate",
                                     "collation",
                                     "column",
                                     "concurrently",
                                     "constraint",
                                     "create",
                                     "cross",
                                     "current_catalog",
                                     "current_date",
                                     "current_role",
                                     "current_schema",
                                     "current_time",
                                     "current_timestamp",
                                     "current_user",
                                     "dec",
                                     "decimal",
                                     "default",
                                     "deferrable",
                                     "desc",
                                     "distinct",
                                     "do",
                                     "else",
                                     "end",
                                     "except",
                                     "exists",
                                     "extract",
                                     "false",
                                     "fetch",
                                     "float",
                                     "for",
                                     "foreign",
                                     "freeze",
                                     "from",
                                     "full",
                                     "grant",
                                     "greatest",
                                     "group",
                                     "grouping",
                                     "having",
                                     "ilike",
                                     "in",
                                     "initially",
                                     "inner",
                                     "inout",
                                     "int",
                                     "integer",
                                     "intersect",
                                     "interval",
                                     "into",
                                     "is",
                                     "isnull",
                                     "join",
                                     "lateral",
                                     "leading",
                                     "least",
                                     "left",
                                     "like",
                                     "limit",
                                     "localtime",
                                     "localtimestamp",
                                     "national",
                                     "natural",
                                     "nchar",
                                     "none",
                                     "normalize",
                                     "not",
                                     "notnull",
                                     "null",
                                     "nullif",
                                     "numeric",
                                     "offset",
                                     "on",
                                     "only",
                                     "or",
                                     "order",
                                     "out",
                                     "outer",
                                     "overlaps",
                                     "overlay",
                                     "placing",
                                     "position",
                                     "precision",
                                     "primary",
                                     "real",
                                     "references",
                                     "returning",
                                     "right",
                                     "row",
                                     "select",
                                     "session_user",
                                     "setof",
                                     "similar",
                                     "smallint",
                                     "some",
                                     "substring",
                                     "symmetric",
                                     "table",
                                     "tablesample",
                                     "then",
                                     "time",
                                     "timestamp",
                                     "to",
                                     "trailing",
                                     "treat",
                                     "trim",
                                     "true",
                                     "union",
                                     "unique",
                                     "user",
                                     "using",
                                     "values",
                                     "varchar",
                                     "variadic",
                                     "verbose",
                                     "when",
                                     "where",
                                     "window",
                                     "with",
                                     "xmlattributes",
                                     "xmlconcat",
                                     "xmlelement",
                                     "xmlexists",
                                     "xmlforest",
                                     "xmlnamespaces",
                                     "xmlparse",
                                     "xmlpi",
                                     "xmlroot",
                                     "xmlserialize",
                                     "xmltable"};
    return words.contains(name);
}

// Lower-cases first, so the quoted and unquoted spellings name the same column: GenelAdi becomes
// geneladi, which is also what the server makes of an unquoted GenelAdi.
QString PgSqlText::quote(const QString& identifier) {
    const QString lower = identifier.toLower();
    // A plain name starts with a-z or an underscore, and the loop then requires every character to
    // be a-z, 0-9 or an underscore; letters outside ASCII, such as ğ or ş, make the name quoted.
    bool plain = !lower.isEmpty() && (lower[0] == QLatin1Char('_') || (lower[0] >= 'a' && lower[0] <= 'z'));
    for (QChar ch : lower)
        plain = plain && (ch == QLatin1Char('_') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'));
    // Examples: Bitkiler gives bitkiler, Order gives "order" (reserved), and 2Alan gives "2alan"
    // (leading digit).
    if (plain && !reserved(lower))
        return lower;
    // Inside double quotes an embedded double quote is written twice, so a"b becomes "a""b".
    return QLatin1Char('"') + QString(lower).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Copies sql one character at a time and replaces each parameter outside quotes with $N; highest
// keeps the largest number given so far, which numbers the bare question marks.
QString PgSqlText::translate(const QString& sql) {
    QString out;
    out.reserve(sql.size() + 8);
    int highest = 0;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar ch = sql[i];
        // Inside a quoted span every character is copied until the same quote sign appears, so a
        // single quote inside double quotes, or the reverse, does not end the span.
        if (!quote.isNull()) {
            out += ch;
            if (ch == quote)
                quote = QChar(); // a doubled quote reopens at once on the next character
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            out += ch;
            continue;
        }
        if (ch != QLatin1Char('?')) {
            out += ch;
            continue;
        }
        // j walks over the digits after the ?, stopping on the first character that is not a
        // digit; i stays on the ? itself.
        qsizetype j = i + 1;
        while (j < sql.size() && sql[j].isDigit())
            ++j;
        // As SQLite numbers them: ?N is N, a bare ? is one more than the highest number so far.
        const int number = j > i + 1 ? sql.mid(i + 1, j - i - 1).toInt() : highest + 1;
        // Example: "a = ? AND b = ?3 AND c = ?" gives "a = $1 AND b = $3 AND c = $4". The first
        // bare ? takes 0 + 1, ?3 raises highest to 3, and the last bare ? takes 4. A lower ?2
        // after that would leave highest at 3.
        highest = std::max(highest, number);
        out += QLatin1Char('$') + QString::number(number);
        // Puts i on the last digit, so the loop's ++i continues right after the parameter.
        i = j - 1;
    }
    return out;
}

// Scans with the same quote rule as translate() and collects every $ that is followed by digits. A
// number used twice is kept once, so "$1 + $1 + $3" gives {1, 3}.
QSet<int> PgSqlText::parameterNumbers(const QString& sql) {
    QSet<int> used;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar ch = sql[i];
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar(); // a doubled quote reopens at once on the next character
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
        } else if (ch == QLatin1Char('$')) {
            qsizetype j = i + 1;
            while (j < sql.size() && sql[j].isDigit())
                ++j;
            // A $ with no digits after it adds nothing: j is then i + 1, so i = j - 1 leaves i
            // where it was and the scan moves on.
            if (j > i + 1)
                used.insert(sql.mid(i + 1, j - i - 1).toInt());
            i = j - 1;
        }
    }
    return used;
}
