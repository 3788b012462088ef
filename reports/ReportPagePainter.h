#pragma once

#include "ReportPages.h"

#include <QString>
#include <memory>
#include <utility>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class ReportSection;
class SafeTextDocument;

// Paints pages of a report on the thread that made it, with documents laid out on that thread from its
// own copy of the template's sections: nothing the report's owner uses is touched, so several threads can
// each paint their own pages at once. The pages are the same as the owner's paintPage() gives: the same
// function lays them out from the same placements.
class ReportPagePainter {
public:
    // Throws DatabaseError if the capture is not complete.
    explicit ReportPagePainter(const ReportPages& pages);
    ~ReportPagePainter();
    ReportPagePainter(const ReportPagePainter&) = delete;
    ReportPagePainter& operator=(const ReportPagePainter&) = delete;

    // A page of a report whose layout is complete. The painter's origin is the paper's top left, in the
    // report's units.
    void paintPage(QPainter& painter, int page);
    // Only the page header and footer of a page, those of the parts given (the report's layout must be
    // complete for PageMargins).
    void paintMargins(QPainter& painter, int page, ReportPages::Parts parts);

    // The items from..to, with the page header and footer that are the same on every page (not those
    // that show the page's number or the page count), on the device's pages from its current one: each
    // item is laid out once, where it goes, and painted right away, so that no page count is needed.
    // `from` must start a page of its own (ReportPages::startsOwnPage) or be the first item. The
    // painter paints on the device, unscaled. Returns each item's measures and the pages used.
    std::pair<std::vector<ReportPages::Measure>, int> paintItems(QPainter& painter, QPagedPaintDevice& device,
                                                                 int from, int to);

private:
    std::shared_ptr<SafeTextDocument> margin(ReportTemplate::Section s, int page);

    const ReportPages& pages_;
    std::unique_ptr<std::vector<std::unique_ptr<ReportSection>>> sections_;
    // The documents of the page painted last: a record running over pages is laid out once.
    std::vector<std::pair<int, std::unique_ptr<SafeTextDocument>>> documents_;
    // The page header and footer painted last, by their text: most pages repeat the header.
    std::vector<std::pair<QString, std::shared_ptr<SafeTextDocument>>> margins_;
};
