#pragma once

#include "KeyQuery.h"

#include <vector>

// The keys of a record set's result, known by position without holding them all: its size from the kept
// counts, and a window of keys around the positions last asked for, read a page at a time from the key
// next to it (or from the nearer end of the result for a jump). Opening costs the same on any catalogue;
// stepping costs one page read every Page moves. Rows the record set adds follow the result, as ever.
class ResultKeys {
public:
    static constexpr int Page = 64;
    static constexpr int FirstPage = 16; // an open needs one key; a grid reads its own page of rows
    static constexpr int MaxWindow = 16 * Page;

    // Fixes the result of query (prepared) for prefix and reads its first page.
    // firstRecord: the first key's record, when the query read it along (KeyQuery::startWithPage).
    void open(KeyQuery& query, const QString& prefix, std::optional<QVariantList>* firstRecord = nullptr);
    void clear();
    // Fixes the result again, for the rows other programs added or deleted since: returns where the row
    // that stood at index stands now, with present false when it left the result (then the position of
    // the row that followed it, up to size()); -1 when index was no row.
    int refix(int index, bool& present);

    int size() const { return static_cast<int>(counted_ + added_.size()); }
    bool empty() const { return size() == 0; }
    // The key at index (0-based); 0 when out of range or when the row left the result meanwhile.
    // Throws DatabaseError when the read fails, leaving what it knew as it was.
    qint64 at(int index);
    // The keys of [begin, end), for a grid's page of rows.
    std::vector<qint64> at(int begin, int end);

    void append(qint64 id);   // a row this record set added
    void removeAt(int index); // a row this record set deleted
    // The position of the first row, in result order, whose field holds value; -1 when none.
    int find(const QString& field, const QVariant& value);

private:
    bool holds(int index) const {
        return index >= first_ && index < first_ + static_cast<int>(window_.size());
    }
    void load(int index);
    void trim(bool keepEnd);

    KeyQuery* query_ = nullptr;
    QString prefix_;
    qint64 counted_ = 0;                // rows of the query's result
    int first_ = 0;                     // position of window_.front()
    std::vector<KeyQuery::Key> window_; // consecutive keys of the query's result
    std::vector<qint64> added_;         // rows added since the open, after the query's result
};
