#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <utility>
#include <vector>

class QIODevice;

// Joins PDF files, as QPdfWriter writes them, into one: the pages of each part in order, one page tree,
// one catalogue, the first part's document information. Each part's objects are renumbered into one
// sequence and copied as they are (streams byte for byte), so a part is read once and then dropped:
// joining needs the memory of one part, whatever the number of parts.
//
// It reads PDFs with a classic cross-reference table and no incremental updates (what Qt writes),
// not PDFs in general. Throws DatabaseError when a part is not such a PDF or the output fails.
class PdfJoiner {
public:
    explicit PdfJoiner(QIODevice& out);
    PdfJoiner(const PdfJoiner&) = delete;
    PdfJoiner& operator=(const PdfJoiner&) = delete;

    // An overlay, when given, has as many pages as the part: each of its pages is drawn over the part's
    // page of the same place (the page header and footer, painted once the page count is known).
    void append(const QByteArray& part, const QByteArray& overlay = {});
    void finish(); // writes the page tree, the catalogue and the cross-reference table
    int pageCount() const { return count_; }

private:
    void write(const QByteArray& bytes);
    void writeObject(int number, const QByteArray& body);
    int newNumber();

    QIODevice& out_;
    qint64 offset_ = 0;
    std::vector<qint64> offsets_; // by new object number - 1; -1 for a number left free
    QByteArray kids_;             // the page tree's kids, as references
    int count_ = 0;               // pages
    int catalogue_ = 0, pageTree_ = 0, info_ = 0;
    bool first_ = true;
    std::pair<int, int> overlayBrackets_; // the contents around a page's own that draw its overlay
};
