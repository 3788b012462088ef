/*
 * Paints pages of a captured report away from the owner's cache and workers, with its own copy of
 * the sections. `paintPage` and `paintMargins` go through the owner's `paintWith`, passing
 * callbacks that build item and margin documents here. `paintItems` paints a run of items straight
 * onto a device while placing them. It returns measures that `ReportPages::placeMeasured` can then
 * take. The constructor throws until `endCapture` has run, because the items and values must no
 * longer change.
 */
#include "ReportPagePainter.h"

#include "DatabaseError.h"
#include "ReportSection.h"
#include "SafeTextDocument.h"

#include <QPagedPaintDevice>
#include <QPainter>

ReportPagePainter::ReportPagePainter(const ReportPages& pages) : pages_(pages) {
    if (!pages.captured_)
        throw DatabaseError(QStringLiteral("Rapor sayfaları hazır olmadan yazdırılamaz"));
    sections_ = pages.copySections();
}

ReportPagePainter::~ReportPagePainter() = default;

// Page headers and footers are matched by their filled text, so an unchanging header is laid out
// once. One that shows the page number gets a new document on each page. At most two are kept, and
// the oldest is dropped first.
std::shared_ptr<SafeTextDocument> ReportPagePainter::margin(ReportTemplate::Section s, int page) {
    const ReportSection& section = *(*sections_)[s];
    const ReportPageValues values = pages_.pageValues(page);
    const QString text = section.filledText({}, values);
    for (const auto& [filled, doc] : margins_)
        if (filled == text)
            return doc;
    std::shared_ptr<SafeTextDocument> doc = pages_.marginDocument(section, values);
    if (margins_.size() >= 2)
        margins_.erase(margins_.begin());
    margins_.emplace_back(text, doc);
    return doc;
}

void ReportPagePainter::paintPage(QPainter& painter, int page) {
    if (!pages_.layoutComplete())
        throw DatabaseError(QStringLiteral("Rapor sayfaları hazır olmadan yazdırılamaz"));
    // The documents of the page painted before are moved aside. Items still on this page take
    // theirs back, so a record running over three pages is laid out once. The rest are freed when
    // `previous` goes out of scope.
    std::vector<std::pair<int, std::unique_ptr<SafeTextDocument>>> previous;
    previous.swap(documents_);
    const auto itemDoc = [&](int item) -> SafeTextDocument& {
        auto it =
            std::find_if(previous.begin(), previous.end(), [item](const auto& d) { return d.first == item; });
        if (it != previous.end()) {
            documents_.push_back(std::move(*it));
        } else {
            const auto& section = *(*sections_)[pages_.items_[item].section->which()];
            // A document is built at the item's placed start, so its pagination matches the
            // owner's.
            documents_.emplace_back(item, pages_.prepareItem(item, pages_.placements_[item].y, section).doc);
        }
        return *documents_.back().second;
    };
    pages_.paintWith(painter, page, nullptr, itemDoc,
                     [&](ReportTemplate::Section s) { return margin(s, page); });
}

void ReportPagePainter::paintMargins(QPainter& painter, int page, ReportPages::Parts parts) {
    // The margins that show the page count are painted only once it is known.
    if (parts == ReportPages::Parts::PageMargins && !pages_.layoutComplete())
        throw DatabaseError(QStringLiteral("Rapor sayfaları hazır olmadan yazdırılamaz"));
    // Only margins are painted here. For `Parts::Whole`, any item on the page would reach this
    // callback and throw.
    const auto noItems = [](int) -> SafeTextDocument& {
        throw DatabaseError(QStringLiteral("Rapor sayfası boyanamadı"));
    };
    pages_.paintWith(
        painter, page, nullptr, noItems, [&](ReportTemplate::Section s) { return margin(s, page); }, parts);
}

std::pair<std::vector<ReportPages::Measure>, int>
ReportPagePainter::paintItems(QPainter& painter, QPagedPaintDevice& device, int from, int to) {
    if (from > 0 && !pages_.startsOwnPage(from))
        throw DatabaseError(QStringLiteral("Rapor bu bölümden bölünemez"));
    const double sx = device.logicalDpiX() / ReportPages::Dpi, sy = device.logicalDpiY() / ReportPages::Dpi;
    // The painter's state on each page as paintPage() leaves it, so that the pages are drawn alike.
    const auto beginPage = [&] {
        painter.save();
        painter.scale(sx, sy);
        // Only the margins whose text does not change with the page are painted, so the page index
        // passed makes no difference.
        paintMargins(painter, 0, ReportPages::Parts::FixedMargins); // the same on every page
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
    };
    const auto endPage = [&] {
        painter.restore();
        painter.restore();
    };

    std::vector<ReportPages::Measure> measures;
    measures.reserve(to - from + 1);
    // The part counts pages and y from zero. Because `from` starts its own page, this matches the
    // owner's placing.
    int page = 0, painted = 0; // this part's own page numbers
    double y = 0;
    beginPage();
    for (int item = from; item <= to; ++item) {
        pages_.placeStart(pages_.items_[item], page, y);
        const auto& section = *(*sections_)[pages_.items_[item].section->which()];
        LayoutWorkers::Result r = pages_.prepareItem(item, y, section);
        for (int k = 0; k < r.pages; ++k) {
            // Device pages are advanced until the one this slice of the item falls on. For
            // example, an item placed on part page 1 and running over 2 pages needs device pages 1
            // and 2.
            for (; painted < page + k; ++painted) {
                endPage();
                if (!device.newPage())
                    throw DatabaseError(QStringLiteral("PDF yazımı kesildi"));
                beginPage();
            }
            pages_.drawItem(painter, *r.doc, k);
        }
        // `y` is still the item's start here, which `placeMeasured` checks against its own
        // placing.
        measures.push_back({y, r.pages, r.height, r.problem});
        // The document is freed before the next item is laid out, so only one item's layout is
        // held at a time.
        r.doc.reset();
        pages_.placeEnd(page, y, r.pages, r.height);
    }
    endPage();
    // Pages are counted from 0, so the number of pages used is the last index plus one.
    return {std::move(measures), painted + 1};
}
