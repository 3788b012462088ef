#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What a user typed into a full-text search, as an FTS5 match expression over the index's columns, and
// the words to highlight in the texts found.
//
// Every word or quoted phrase becomes an FTS5 string (the user's quotes, operators, punctuation and SQL
// never reach the engine as syntax). A word typed with a letter outside ASCII (ç, ğ, ı, İ, ö, ş, ü, â ...)
// is matched exactly, under Turkish case folding, in the Turkish columns; a word typed with ASCII letters
// only is matched in the columns without diacritics, so "cay" finds "çay" and "cay". The last word is a
// prefix while it is still being typed (no space or closing quote after it).
class FullTextQuery {
public:
    explicit FullTextQuery(const QString& typed);

    bool isEmpty() const { return phrases_.isEmpty(); }
    // Empty when nothing searchable was typed. namesOnly: matched in the name columns alone.
    QString matchExpression(bool namesOnly = false) const;
    // The same, one expression per word or phrase (all of them must match: matchExpression() joins them
    // with AND), for an index that keeps a record's fields in rows of their own.
    QStringList phraseExpressions(bool namesOnly = false) const;
    // The same as tsquery texts, for a server's index (PgFullTextIndex); empty when a word is longer than
    // the server keeps, which no vector holds.
    QStringList serverPhrases() const;

    struct Snippet {
        QString text;
        QList<QPair<int, int>> marks; // start, length of each highlighted word in text
        QString html() const;         // escaped, highlighted words in <b>
        QString bracketed() const;    // highlighted words in [ ]
    };
    // An excerpt of the field (of texts, in order) that holds most of the query's words, around the first
    // of them; fields before firstBodyField (the names) are used only when no other field holds a word.
    Snippet snippet(const QStringList& texts, int firstBodyField) const;

    // Turkish case folding (the name search's keys).
    static QString turkish(const QString& text);
    // Turkish case folding, then every letter without its diacritics and dotless ı as i.
    static QString ascii(const QString& text);
    // Start and length of every word, split as the index's tokenizer splits (letters and digits).
    static QList<QPair<int, int>> words(const QString& text);

    static constexpr int SnippetWords = 12;

private:
    struct Phrase {
        QStringList tokens; // folded as the column set it is matched in
        bool exact = false; // Turkish columns, else the columns without diacritics
        bool prefix = false;
    };
    bool matchesWord(QStringView turkishWord, QStringView asciiWord) const;
    QList<Phrase> phrases_;
};
