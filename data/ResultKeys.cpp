/*
 * Tracks a record set's result as a count plus a window of consecutive keys, asking KeyQuery for
 * pages beside the window or at a skip from the nearer end. Positions below counted_ belong to the
 * query's result and positions from counted_ on belong to added_, in the order they were appended.
 * open must be called before at, refix or find use the query. refix and find can move the window
 * to a single key, and later loads grow from that key.
 */
#include "ResultKeys.h"

#include <algorithm>
#include <optional>

void ResultKeys::open(KeyQuery& query, const QString& prefix, std::optional<QVariantList>* firstRecord) {
    std::vector<KeyQuery::Key> firstPage;
    // The returned count fixes the result's size; firstRecord is filled only through
    // startWithPage.
    const qint64 counted = firstRecord ? query.startWithPage(prefix, FirstPage, firstPage, *firstRecord)
                                       : query.startPaged(prefix, FirstPage, firstPage);
    query_ = &query;
    prefix_ = prefix;
    counted_ = counted;
    first_ = 0;
    window_ = std::move(firstPage);
    added_.clear();
}

void ResultKeys::clear() {
    query_ = nullptr;
    counted_ = 0;
    first_ = 0;
    window_.clear();
    window_.shrink_to_fit();
    added_.clear();
}

qint64 ResultKeys::at(int index) {
    if (index < 0 || index >= size())
        return 0;
    // Rows added since the open sit after the counted result, in order of append.
    if (index >= counted_)
        return added_[static_cast<size_t>(index - counted_)];
    if (!holds(index))
        load(index);
    // A load can still leave index outside the window, for example when fewer keys remain than
    // were counted; that gives 0.
    return holds(index) ? window_[static_cast<size_t>(index - first_)].id : 0;
}

int ResultKeys::refix(int index, bool& present) {
    present = false;
    if (!query_)
        return -1;
    std::optional<KeyQuery::Key> here;
    if (index >= counted_ && index < size())
        here = KeyQuery::Key{{}, added_[static_cast<size_t>(index - counted_)]}; // ordered after all
    else if (index >= 0 && index < size() && at(index) != 0)
        here = window_[static_cast<size_t>(index - first_)];
    // The key at index is taken before reopening, because open replaces the window and clears
    // added_.
    open(*query_, prefix_);
    if (!here)
        return -1;
    KeyQuery::Key now;
    present = query_->keyOf(here->id, now);
    // Without a sort value and with a prefix field, the row's place in the result cannot be
    // ranked, so its old index is kept.
    if (!present && here->sort.isEmpty() && !query_->query().prefixField.isEmpty())
        return std::min(index, size()); // a row of ours with no known place: where it stood
    const KeyQuery::Key& key = present ? now : *here;
    // Clamped to counted_, so a row ranked past the result stands at its end.
    const int position = static_cast<int>(std::min<qint64>(query_->rank(key), counted_));
    if (present) { // the window moves to it, so the moves from it read on from there
        first_ = position;
        window_ = {now};
    }
    return position;
}

std::vector<qint64> ResultKeys::at(int begin, int end) {
    std::vector<qint64> keys;
    for (int i = begin; i < end; ++i)
        keys.push_back(at(i));
    return keys;
}

void ResultKeys::load(int index) {
    const int end = first_ + static_cast<int>(window_.size());
    // Near the window: extend it from its edge key, so stepping and paging read only what is new.
    if (!window_.empty() && index >= end && index - end < MaxWindow / 2) {
        auto more = query_->page(true, &window_.back(), 0, index - end + Page);
        window_.insert(window_.end(), more.begin(), more.end());
        trim(true);
        return;
    }
    if (!window_.empty() && index < first_ && first_ - index <= MaxWindow / 2) {
        auto more = query_->page(false, &window_.front(), 0, first_ - index + Page);
        // first_ moves back by the keys actually returned; they come nearest first, so they are
        // put in reversed.
        first_ -= static_cast<int>(more.size());
        window_.insert(window_.begin(), more.rbegin(), more.rend());
        trim(false);
        return;
    }
    // A jump: a page around index, skipped to from whichever is nearest of the start, the end and the
    // window (each skipped key is one index entry walked).
    const qint64 fromStart = index, fromEnd = counted_ - 1 - index;
    // For index >= end, the number of keys between the window's last key and index; otherwise
    // those between index and its first key.
    const qint64 fromWindow = window_.empty() ? counted_ : (index >= end ? index - end : first_ - 1 - index);
    std::vector<KeyQuery::Key> keys;
    int newFirst = 0;
    if (fromWindow < std::min(fromStart, fromEnd)) {
        if (index >= end) {
            // After skipping fromWindow keys past the last window key, the first key read is the
            // one at index.
            keys = query_->page(true, &window_.back(), fromWindow, Page);
            newFirst = index;
        } else {
            auto back = query_->page(false, &window_.front(), fromWindow, Page);
            keys.assign(back.rbegin(), back.rend());
            // Reversed, the key at index comes last, so the window starts Page - 1 positions
            // before it when a full page returns.
            newFirst = index - static_cast<int>(keys.size()) + 1;
        }
    } else if (fromStart <= fromEnd) {
        // The page is centred on index where possible; near the start it begins at 0.
        newFirst = std::max(0, index - Page / 2);
        keys = query_->page(true, nullptr, newFirst, Page);
    } else {
        const int last = static_cast<int>(std::min<qint64>(counted_ - 1, index + Page / 2));
        // Example: counted 10000 and index 9000 give last 9032; 967 keys are skipped from the end
        // and 64 read back, so the window is 8969..9032.
        auto back = query_->page(false, nullptr, counted_ - 1 - last, Page);
        keys.assign(back.rbegin(), back.rend());
        newFirst = last - static_cast<int>(keys.size()) + 1;
    }
    first_ = newFirst;
    window_ = std::move(keys);
}

void ResultKeys::trim(bool keepEnd) {
    const int extra = static_cast<int>(window_.size()) - MaxWindow;
    if (extra <= 0)
        return;
    if (keepEnd) {
        // keepEnd keeps the keys just read at the back and drops the oldest at the front, moving
        // first_ past them.
        window_.erase(window_.begin(), window_.begin() + extra);
        first_ += extra;
    } else {
        window_.erase(window_.end() - extra, window_.end());
    }
}

void ResultKeys::append(qint64 id) {
    added_.push_back(id);
}

void ResultKeys::removeAt(int index) {
    if (index < 0 || index >= size())
        return;
    if (index >= counted_) {
        added_.erase(added_.begin() + (index - counted_));
        return;
    }
    // Each removed counted row shrinks the result by one; a row before the window shifts the
    // window one place down.
    --counted_;
    if (holds(index))
        window_.erase(window_.begin() + (index - first_));
    else if (index < first_)
        --first_;
}

int ResultKeys::find(const QString& field, const QVariant& value) {
    KeyQuery::Key key;
    if (query_ && query_->find(field, value, key)) {
        const int index = static_cast<int>(query_->rank(key));
        if (index < counted_) {
            // The window moves to the found row, so the moves from it read on from there.
            if (!holds(index) || window_[static_cast<size_t>(index - first_)].id != key.id) {
                first_ = index;
                window_ = {key};
            }
            return index;
        }
    }
    qint64 id = 0;
    if (query_ && !added_.empty() && query_->findAmong(added_, field, value, id))
        return static_cast<int>(counted_ + (std::find(added_.begin(), added_.end(), id) - added_.begin()));
    return -1;
}
