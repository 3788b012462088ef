#pragma once

#include <functional>

class QIODevice;
class QString;
class QPdfWriter;
class ReportPages;

// A report's PDF written by several threads at once: the pages are cut into ranges, each range is painted
// by a QPdfWriter of its own on one of the threads into an unnamed scratch file beside the output, and the
// ranges are joined into the output in page order as they are done (PdfJoiner). Memory holds a few pages'
// documents per thread and one range's PDF; a killed export leaves no scratch file behind. Where records
// start pages of their own, the ranges are painted while they are laid out, before the page count is
// known, and the page headers and footers after it, drawn over them as they are joined.
namespace PdfParts {
using PrepareWriter = std::function<void(QPdfWriter&)>; // title, creator, paper: the same for every part
using OpenOutput = std::function<QIODevice&()>;         // called once every page is laid out; may throw
// Lays out what is not laid out yet; scratch files go to the output's folder. False, with nothing
// written, when the report is a single page. Throws DatabaseError.
bool write(ReportPages& pages, const QString& folder, int threads, const PrepareWriter& prepare,
           const OpenOutput& open);
// Pages in a range: enough ranges to share the pages out evenly, few enough that each range's own copy
// of the fonts stays a small share of the file.
int rangePages(int pages, int threads);
} // namespace PdfParts
