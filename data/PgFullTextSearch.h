#pragma once

#include "FullTextIndex.h"

#include <map>
#include <memory>

class Backend;
class BackendStatement;

// FullTextSearch on a server catalogue's index (PgFullTextIndex): the same records for the same typed
// text, the same bounds on ranking, the same snippets. The server joins a record's rows itself (GROUP BY
// the record, every phrase in one of its rows) and ranks with ts_rank, names weighing ten times a memo,
// summed over a record's rows as on DATA.tnv; bm25 also weighs how rare a word is and how short the field,
// so records that rank alike may come in another order than on DATA.tnv. A search's statements stay
// prepared on the server between keystrokes; each sees what was committed when it began (no snapshot over
// the search: two round trips a keystroke, and a record deleted meanwhile is dropped from the page as on
// DATA.tnv). What was typed is only ever bound, as tsquery text made from the C++ tokens.
class PgFullTextSearch {
public:
    explicit PgFullTextSearch(Backend& backend) : backend_(backend) {}

    QList<FullTextIndex::Hit> search(const QString& typed, FullTextIndex::Catalogue catalogue, int limit,
                                     int rankedMatches, int rankedNames);
    qint64 count(const QString& typed, FullTextIndex::Catalogue catalogue, qint64 cap);
    qint64 matchesSeen() const { return matchesSeen_; }
    bool sawAllMatches() const { return sawAll_; }

private:
    BackendStatement& statement(const QString& sql);
    // The records of table whose rows hold every phrase (in Id order when inOrder), as SQL: parameter 1 any
    // phrase, 2 to n + 1 each phrase when there are several; returns the number of the next parameter.
    QString matching(const TableDef& table, int phrases, int& next, bool inOrder = true) const;
    static QString having(int phrases, int& next); // the part of matching() after its GROUP BY
    // Binds what matching() takes.
    static void bindPhrases(BackendStatement& s, const QStringList& phrases);
    void readTexts(const FullTextQuery& query, const TableDef& table, QList<FullTextIndex::Hit>& hits);

    Backend& backend_;
    qint64 matchesSeen_ = 0;
    bool sawAll_ = true;
    std::map<QString, std::unique_ptr<BackendStatement>> statements_;
};
