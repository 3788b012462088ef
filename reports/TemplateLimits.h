#pragma once

#include <QString>

class QTextDocument;

// What one template section may hold. Qt's rich text engine lays out nested tables in time that doubles
// per level, recurses once per level and keeps every length in 26.6 fixed point, so a small hostile
// template could hang or crash the program. Every limit here is far above what a printed record uses
// (the default templates: 2 levels of tables, 8 rows, padding 9 px, about 20 placeholders) and low
// enough that one record always lays out in well under a second. docs/templates.md lists them.
namespace TemplateLimits {
inline constexpr int MaxTableNesting = 4;        // tables inside tables
inline constexpr int MaxElementNesting = 64;     // any HTML elements inside each other
inline constexpr int MaxRows = 1000;             // table rows in one section
inline constexpr int MaxCells = 10000;           // table cells in one section
inline constexpr int MaxColumns = 100;           // columns of one table (and colspan, rowspan)
inline constexpr int MaxPlaceholders = 1000;     // [Field] and picture placeholders in one section
inline constexpr int MaxWordLength = 1000;       // characters without a break opportunity
inline constexpr int MaxSectionLength = 100000;  // characters of one section's HTML (defaults: about 3,000)
inline constexpr double MaxSpacingPx = 100;      // cell spacing and padding, borders, frame margins
inline constexpr double MaxLengthPx = 5000;      // widths, heights, margins, indents (A3 is 1123 px)
inline constexpr double MaxFontPt = 200;         // font sizes
inline constexpr double MaxLetterSpacing = 1000; // letter and word spacing (percent or px)
inline constexpr int MaxIndentLevels = 20;       // block and list indent steps

// Checks the raw HTML of a section before Qt parses it (nesting, attribute values, counts of tags).
// Throws DatabaseError with a Turkish reason naming the limit (without the section's name).
void checkHtml(const QString& html);
// Checks what Qt made of it: every format's lengths and sizes, tables, placeholders and word lengths.
void checkDocument(const QTextDocument& doc);
// Both, on a document of its own: what the template reader does for each section.
void checkSection(const QString& html);
} // namespace TemplateLimits
