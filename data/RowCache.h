#pragma once

#include <QVariant>
#include <QVariantList>
#include <map>
#include <vector>

class Backend;
class ResultKeys;
struct TableDef;

// The short fields of a result's rows for grids, read a page of rows at a time and kept for a few pages;
// memos and pictures are never read here.
class RowCache {
public:
    static constexpr int PageSize = 64;

    // The field col of row (0-based) of the result whose keys are given; reads its page when needed.
    QVariant value(Backend& backend, const TableDef& table, ResultKeys& keys, int row, int col);
    bool holds(int row) const {
        return row >= 0 && pages_.count(row / PageSize) != 0;
    }                      // read without the disk
    void dropRow(int row); // the page holding row is read again next time
    void clear();

private:
    static constexpr size_t MaxPages = 64;
    std::map<int, std::vector<QVariantList>> pages_; // by page number
};
