#pragma once

#include <QString>
#include <QStringList>

class Backend;
struct TableDef;

// The full-text index of a server catalogue: the counterpart of FullTextIndex, one table beside each
// catalogue (hastalikalanmetin, bitkileralanmetin) with a row per field slot as on DATA.tnv (rowid = Id *
// FullTextIndex::Slots + slot, slot 0 the names) and one tsvector column, metin, GIN-indexed. The vector is
// made here from the C++ tokens (FullTextQuery::words of both folded forms), never by the server's parser,
// so a server catalogue finds what DATA.tnv finds: the Turkish-folded words as they are, the words without
// diacritics behind AsciiMark. A delete anywhere (psql too) takes a record's rows along through a trigger.
class PgFullTextIndex {
public:
    // Before each word of the form without diacritics: no word holds it, so the two forms never meet.
    static constexpr char16_t AsciiMark = u'~';

    static QStringList createStatements(const Backend& backend);
    static QStringList createStatements(const Backend& backend, const TableDef& table);
    // True when both catalogues' index tables are there.
    static bool exists(Backend& backend);
    // Creates and fills the index of a server catalogue made before it, in one transaction; nothing when it
    // is there. Throws DatabaseError (nothing changed) when the user may not create tables.
    static void ensure(Backend& backend);
    // Makes the index anew from the tables, in the caller's transaction if one is open (else its own).
    static void rebuild(Backend& backend);

    // The tsvector text of one field's words, both folded forms, positions counted per form.
    static QString vector(const QString& text);
    // The tsquery text of one phrase of folded tokens (exact: the Turkish form, else the form without
    // diacritics); prefix: the last token begins a word. Empty when a token is longer than the server
    // keeps (such a word is in no vector).
    static QString phrase(const QStringList& tokens, bool exact, bool prefix);
};
