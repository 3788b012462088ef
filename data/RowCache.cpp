/*
 * Caches a record set's values in pages of PageSize rows keyed by page number, each read in one
 * SELECT by the keys ResultKeys gives for that page. Large fields are selected as NULL and are
 * never returned. Once MaxPages pages are held, the whole cache is emptied before the next page is
 * stored. dropRow and clear make the next read of a page go to the database again.
 */
#include "RowCache.h"

#include "Backend.h"
#include "RecordValues.h"
#include "ResultKeys.h"
#include "Schema.h"

#include <QStringList>
#include <unordered_map>

QVariant RowCache::value(Backend& backend, const TableDef& table, ResultKeys& result, int row, int col) {
    const int count = result.size();
    // Large fields, and rows or columns out of range, give an invalid value without any read.
    if (row < 0 || row >= count || col < 0 || col >= table.fields.size() || table.fields[col].isLarge())
        return {};
    const int page = row / PageSize;
    auto it = pages_.find(page);
    if (it == pages_.end()) {
        const int begin = page * PageSize;
        const int end = std::min(count, begin + PageSize);
        const std::vector<qint64> keys = result.at(begin, end);
        QStringList cols, marks;
        for (const auto& f : table.fields)
            cols << (f.isLarge() ? QStringLiteral("NULL") : backend.quote(f.name));
        for (int i = begin; i < end; ++i)
            marks << QStringLiteral("?");
        const auto s = backend.prepare(
            QStringLiteral("SELECT %1 FROM %2 WHERE Id IN (%3)")
                .arg(cols.join(QLatin1Char(',')), backend.quote(table.name), marks.join(QLatin1Char(','))));
        for (int i = begin; i < end; ++i)
            s->bindInt(i - begin + 1, keys[i - begin]);
        std::unordered_map<qint64, QVariantList> byId;
        while (s->step())
            byId.emplace(s->columnInt(0), RecordValues::read(*s, table));
        std::vector<QVariantList> rows;
        rows.reserve(end - begin);
        for (int i = begin; i < end; ++i) {
            auto f = byId.find(keys[i - begin]);
            // A key with no stored row, such as one deleted meanwhile, gets an empty row, which
            // yields an invalid value.
            rows.push_back(f != byId.end() ? std::move(f->second) : QVariantList());
        }
        // Only a page read whole is kept: a failed read above leaves the cache as it was.
        if (pages_.size() >= MaxPages)
            pages_.clear();
        it = pages_.emplace(page, std::move(rows)).first;
    }
    const size_t offset = static_cast<size_t>(row - page * PageSize);
    // The offset can pass the page's length when result.size() has grown since the page was read.
    if (offset >= it->second.size())
        return {};
    const QVariantList& r = it->second[offset];
    return col < r.size() ? r[col] : QVariant();
}

void RowCache::dropRow(int row) {
    if (row >= 0)
        pages_.erase(row / PageSize);
}

void RowCache::clear() {
    pages_.clear();
}
