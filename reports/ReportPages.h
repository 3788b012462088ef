#pragma once

#include "LayoutWorkers.h"
#include "ReportSection.h"
#include "ReportTemplate.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QString>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class ReportPictureObject;
class SafeTextDocument;

// The pages of one run of a report. The walk hands over each record's values (captureRecord); layout
// then places the sections one after another on pages: record by record, each record laid out on its
// own, so that a report of any length keeps small documents and lays out as far as it is looked at.
// Long memos flow over as many pages as they need, line by line, by Qt's own pagination.
//
// Units: 1/1200 inch (Dpi). Painting expects a painter whose transform maps those units to the device.
class ReportPages {
public:
    static constexpr double Dpi = 1200;
    using PictureLoader = std::function<QByteArray(const QString& field, const QVariant& key)>;

    // Compiles the template against the fields; throws DatabaseError for template errors.
    ReportPages(const ReportTemplate& tmpl, const QList<ReportField>& fields, const QString& title);
    ~ReportPages();
    ReportPages(const ReportPages&) = delete;
    ReportPages& operator=(const ReportPages&) = delete;

    // A record that cannot be laid out whole (more lines or pages than these) prints as a notice saying
    // so, and problems() names it: nothing is ever printed blank or cut short without a word. Qt keeps
    // layout positions in 26.6 fixed point, so at 1200 dpi a document ends at 33.5 million units,
    // about 2,700 A4 pages: the limits keep inside that (fewer pages on taller paper).
    static constexpr int MaxRecordPages = 2000;
    static constexpr double MaxRecordUnits = 30'000'000;
    static constexpr int MaxRecordLines = 150000; // paragraphs of one record
    static constexpr int MaxRecordCharacters = 8 * 1024 * 1024;
    // Qt lays out a paragraph that runs over pages in time that grows with its square: one paragraph
    // of 300,000 characters took 12.6 s, the same text in 500 paragraphs 1.2 s.
    static constexpr int MaxParagraphCharacters = 100000;

    const ReportSlots& slots() const { return slots_; }
    void setPictureLoader(PictureLoader loader);
    void setPictureLimit(const QSizeF& limit); // caps picture boxes; used by small previews
    // Threads that lay out ahead of the calling thread once the capture is complete (0: none, all
    // on the calling thread). The default is LayoutWorkers::defaultThreads(). The pages are the
    // same whatever the number: a worker lays out only what does not depend on the layout before
    // it (a record that starts on a page of its own; the pages of a finished layout).
    void setWorkerThreads(int threads);
    int workerThreads() const { return workerThreads_; }

    // Capture, in walk order.
    void captureHeader(const ReportValues& values); // at the first record (or none)
    void captureRecord(ReportValues values);
    void captureFooter(const ReportValues& values); // at the last record, when the walk ran to its end
    void endCapture();
    int recordCount() const { return records_; }

    // Layout.
    bool layoutComplete() const { return captured_ && next_ >= items_.size(); }
    bool layoutFor(int milliseconds); // lays out for about that long; true when complete
    void layoutAll();
    void layoutThrough(int page);    // at least as far as that page
    bool pageReady(int page) const { // laid out as far as layoutThrough(page) goes
        return layoutComplete() || (!placements_.empty() && placements_.back().page > page);
    }
    int pageCount() const; // pages laid out so far; all of them once complete
    // Records printed as a notice instead (in the pages laid out so far), in Turkish, in order.
    QStringList problems() const;

    QPageLayout pageLayout() const { return tmpl_.pageLayout(); }
    QSizeF paperSize() const { return paper_; } // in units

    struct Match {
        int item = -1;
        int start = 0;
        int length = 0;
        bool operator==(const Match&) const = default;
    };
    struct Highlight {
        QString needle;
        Match current;
    };

    // Paints one page (lays out up to it first). The painter's origin is the paper's top left.
    void paintPage(QPainter& painter, int page, const Highlight* highlight = nullptr);
    // Printing and PDF export paint every page in order: the workers lay out a few pages ahead of
    // the painter, from page up to last (0-based). donePainting() forgets what was not painted.
    void prepareToPaint(int page, int last);
    void donePainting();
    // Items (report header, records, report footer) and whether one starts at the top of a page of its
    // own whatever came before it (a record but the first, with a page for each record): the report can
    // be cut there and its parts laid out apart, with the same pages.
    int itemCount() const { return int(items_.size()); }
    bool startsOwnPage(int item) const;
    // What laying an item out gave, where it was laid out elsewhere (ReportPagePainter::paintItems).
    struct Measure {
        double startY = 0; // where the item was laid out to start, within the body area
        int pages = 1;
        double height = 0;
        QString problem;
    };
    // Places the items from the first one not placed yet with their measures (by item), as layoutAll()
    // would have. Throws DatabaseError when an item would start elsewhere than it was laid out.
    void placeMeasured(const std::vector<Measure>& measures);
    // What of a page to paint: all of it, or the page header and footer alone, those that show the
    // same on every page (FixedMargins) or those that show the page's number or the page count.
    enum class Parts { Whole, FixedMargins, PageMargins };
    // Whether the page header or footer shows the page's number or the page count.
    bool marginsShowPage() const { return marginShowsPage_[0] || marginShowsPage_[1]; }

    // The text of a page, line by line (header, body, footer).
    QString pageText(int page);

    // Turkish-case-insensitive search from just after (or before) a match; wraps around once.
    // A search that starts at a page begins from its first section: find(needle, startOf(page), false).
    std::optional<Match> find(const QString& needle, const std::optional<Match>& from, bool backward);
    Match startOf(int page);
    int pageOf(const Match& m) { return locate(m).first; }
    // The page of a match and its height on that page's paper, in units.
    std::pair<int, double> locate(const Match& m);

private:
    friend class ReportPagePainter;
    struct Item {
        const ReportSection* section;
        int values; // index into values_
        bool record;
        bool firstRecord;
        int number; // the record's place in the walk (1-based), 0 for the report header and footer
    };
    struct Placement {
        int page = 0;
        double y = 0; // where the item starts on its first page, within the body area
        int pages = 1;
    };

    using Sections = std::vector<std::unique_ptr<ReportSection>>; // by ReportTemplate::Section
    using ItemDocument = std::function<SafeTextDocument&(int item)>;
    using MarginDocument = std::function<std::shared_ptr<SafeTextDocument>(ReportTemplate::Section)>;

    void placeNext();
    void placeStart(const Item& it, int& page, double& y) const; // where an item starts
    void placeEnd(int& page, double& y, int pages, double height) const;
    void place(int pages, double height, const QString& problem);
    SafeTextDocument& docFor(int item);
    std::unique_ptr<SafeTextDocument> newDocument() const;
    void prepareLayout(SafeTextDocument& doc) const;
    // The laid-out document of an item and what it measures. Runs on workers too: it reads only what
    // the capture left and the sections of the thread it runs on.
    LayoutWorkers::Result prepareItem(int item, double startY, int worker) const;
    LayoutWorkers::Result prepareItem(int item, double startY, const ReportSection& section) const;
    std::unique_ptr<Sections> copySections() const; // for a thread of its own
    void paintWith(QPainter& painter, int page, const Highlight* highlight, const ItemDocument& itemDoc,
                   const MarginDocument& marginDoc, Parts parts = Parts::Whole) const;
    // Paints the slice of an item's document that falls on its k-th page; the painter's origin is the
    // paper's top left.
    void drawItem(QPainter& painter, QTextDocument& doc, int k,
                  const QList<QAbstractTextDocumentLayout::Selection>& selections = {}) const;
    std::unique_ptr<SafeTextDocument> itemDocument(int item, double startY);
    std::unique_ptr<SafeTextDocument> filledDocument(int item, double startY, const ReportSection& s) const;
    QString tooLong(const SafeTextDocument& doc, bool laidOut) const;
    int maxRecordPages() const;
    std::unique_ptr<SafeTextDocument> marginDocument(const ReportSection& s, const ReportPageValues& v) const;
    std::unique_ptr<SafeTextDocument> takeMargin(ReportTemplate::Section s, int page);
    const ReportSection& sectionFor(ReportTemplate::Section s, int worker) const;
    LayoutWorkers* workers();
    void submitMeasures(int item);
    std::optional<LayoutWorkers::Result> measured(int item, double startY);
    void stopWorkers();
    QTextCharFormat pictureFormat(int slot, const ReportPictureValue& v, const QSizeF& boxPx) const;
    ReportPageValues pageValues(int page) const;
    int firstItemOn(int page) const;
    int spacerOf(int item) const { return placements_[item].y > 0 ? 1 : 0; }
    QString foldedText(int item) const;

    ReportTemplate tmpl_;
    QList<ReportField> fields_;
    QString title_;
    QString date_;
    ReportSlots slots_;
    std::vector<std::unique_ptr<ReportSection>> sections_; // by ReportTemplate::Section
    std::unique_ptr<ReportPictureObject> pictures_;
    QSizeF pictureLimit_;

    bool marginShowsPage_[2] = {false, false}; // page header, page footer
    bool showsPage(ReportTemplate::Section s) const {
        return marginShowsPage_[s == ReportTemplate::PageHeader ? 0 : 1];
    }
    QSizeF paper_;
    QRectF body_;          // body area on the paper
    double headerTop_ = 0; // page header's top; its height is body_.top() - gap - headerTop_
    double footerTop_ = 0;
    double headerHeight_ = 0, footerHeight_ = 0;

    std::vector<ReportValues> values_;
    std::vector<Item> items_;
    std::vector<Placement> placements_;
    int records_ = 0;
    bool captured_ = false;

    size_t next_ = 0; // next item to place
    int page_ = 0;    // where it starts
    double y_ = 0;
    int lastPage_ = 0;

    std::list<std::pair<int, std::unique_ptr<SafeTextDocument>>> cache_; // most recent first
    std::map<int, QString> problems_;                                    // by item

    int workerThreads_;
    std::unique_ptr<LayoutWorkers> workers_;
    // Each worker's own copy of the sections (Qt's text documents are not shared between threads),
    // made on that worker and touched by it alone.
    mutable std::vector<std::unique_ptr<Sections>> workerSections_;
    size_t measuresSubmitted_ = 0; // items below this were offered to the workers for measuring
    int preparedThrough_ = -1;     // the last page whose painting the workers were given
};
