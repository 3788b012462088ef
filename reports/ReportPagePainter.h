#pragma once

#include <memory>
#include <utility>
#include <vector>

class QPainter;
class ReportPages;
class ReportSection;
class SafeTextDocument;

// Paints pages of a report whose layout is complete on the thread that made it, with documents laid
// out on that thread from its own copy of the template's sections: nothing the report's owner uses is
// touched, so several threads can each paint their own pages at once. The pages are the same as the
// owner's paintPage() gives: the same function lays them out from the same placements.
class ReportPagePainter {
public:
    explicit ReportPagePainter(
        const ReportPages& pages); // throws DatabaseError if the layout is not complete
    ~ReportPagePainter();
    ReportPagePainter(const ReportPagePainter&) = delete;
    ReportPagePainter& operator=(const ReportPagePainter&) = delete;

    // The painter's origin is the paper's top left, in the report's units.
    void paintPage(QPainter& painter, int page);

private:
    const ReportPages& pages_;
    std::unique_ptr<std::vector<std::unique_ptr<ReportSection>>> sections_;
    // The documents of the page painted last: a record running over pages is laid out once.
    std::vector<std::pair<int, std::unique_ptr<SafeTextDocument>>> documents_;
};
