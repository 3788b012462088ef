/*
 * Accepts one narrow form of SQL text: select * from a table, optionally filtered by a LIKE prefix
 * on one field and ordered by id. The table and field are then looked up in Schema.
 */
#include "QueryText.h"

#include "Schema.h"

#include <QRegularExpression>
#include <algorithm>

bool QueryText::parse(const QString& text, QueryText& out, QString& error) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*select\s+\*\s+from\s+(\w+)\s*)"
                       R"((?:where\s+(\w+)\s+like\s+(?:\?|:\w+)\s*\|\|\s*'%'\s*)?)"
                       R"((?:order\s+by\s+id\s*)?;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    if (!m.hasMatch()) {
        error = QStringLiteral("Sorgu metni anlaşılamadı: %1").arg(text.simplified());
        return false;
    }
    // out.table is set before it is checked, so an unknown table leaves it null.
    out.table = Schema::table(m.captured(1));
    if (!out.table) {
        error = QStringLiteral("Bilinmeyen tablo: %1").arg(m.captured(1));
        return false;
    }
    out.prefixField.clear();
    // Example: "SELECT * FROM Bitkiler WHERE geneladi LIKE ? || '%'" looks for geneladi among the
    // table's searchFields, ignoring case, and stores the Schema's own spelling. A :name parameter
    // is accepted in place of ?, and with no WHERE part prefixField stays empty.
    if (m.capturedLength(2) > 0) {
        const QString f = m.captured(2);
        const auto& fields = out.table->searchFields;
        const auto it = std::find_if(fields.begin(), fields.end(), [&](const QString& s) {
            return s.compare(f, Qt::CaseInsensitive) == 0;
        });
        if (it == fields.end()) {
            error = QStringLiteral("%1 alanında arama yapılamaz").arg(f);
            return false;
        }
        out.prefixField = *it;
    }
    return true;
}
