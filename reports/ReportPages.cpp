/*
 * Lays out a captured report as pages: a report header, one item per record and a report footer.
 * Each item is its own text document, paginated to the body's size. The constructor derives the
 * paper, body and margin heights from the template. `capture*` calls then collect values, and
 * `endCapture` closes them. Placing is incremental (`placeNext` through `layoutFor`,
 * `layoutThrough`, `layoutAll`), recording each item's page and start y and growing the page
 * count. Painting, page text, find and locate all read those placements. Once capture ends, worker
 * threads can lay documents out ahead of time. Setters stop them because they change what the
 * workers read.
 */
#include "ReportPages.h"

#include "DatabaseError.h"
#include "ReportPictureObject.h"
#include "SafeTextDocument.h"
#include "TurkishText.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QElapsedTimer>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <cmath>

namespace {
// Converts an HTML pixel length to report units: a 96-pixel box is one inch, which is `Dpi` units.
constexpr double UnitsPerPx = ReportPages::Dpi / 96; // HTML lengths are 96-dpi pixels
constexpr double GapMm = 3;                          // between page header, body and page footer
constexpr double MinBodyUnits = ReportPages::Dpi;    // an inch of body, at least
// The owner's `docFor` keeps this many item documents, most recently used first.
constexpr size_t CachedDocuments = 12;
// How far the workers work ahead of the owner: enough to keep them busy, few enough that memory
// stays flat (each prepared page holds its laid-out documents).
constexpr int MeasureAheadPerWorker = 4;
// `prepareToPaint` queues work for the page being painted and for up to this many pages after it.
constexpr int PaintAheadPages = 3;

// Keys of the workers' jobs.
qint64 measureKey(int item) {
    // Each item or page number gets four keys, so the kinds never collide. Item 5 gives measure 20
    // and document 21. Page 5 gives header 22 and footer 23.
    return qint64(item) * 4;
}
qint64 documentKey(int item) {
    return qint64(item) * 4 + 1;
}
qint64 marginKey(ReportTemplate::Section s, int page) {
    return qint64(page) * 4 + (s == ReportTemplate::PageHeader ? 2 : 3);
}

// There are 25.4 mm to an inch. `GapMm` of 3 is about 0.118 inch, or 0.118 × `Dpi` units.
double mmToUnits(double mm) {
    return mm / 25.4 * ReportPages::Dpi;
}

// The device the text is laid out for: 1200 dpi, so that the same layout serves screen, PDF and printer.
QPaintDevice* layoutDevice() {
    // A single static 1×1 image serves as the layout device. Only its resolution matters. `Dpi`
    // per inch is divided by 0.0254 m per inch to give dots per metre.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dpm = qRound(ReportPages::Dpi / 0.0254);
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        return image;
    }();
    return &device;
}

// Case folding that keeps every character where it was, so that positions found in the folded text
// are positions in the document.
QString foldInPlace(const QString& text) {
    QString folded = TurkishText::fold(text);
    // When folding keeps the length, every position already corresponds. Otherwise each character
    // is folded alone, and one that folds to several characters falls back to `toLower`, so the
    // result is always as long as the text.
    if (folded.size() == text.size())
        return folded;
    folded = text;
    for (QChar& c : folded) {
        const QString one = TurkishText::fold(QString(c));
        c = one.size() == 1 ? one[0] : c.toLower();
    }
    return folded;
}
} // namespace

ReportPages::ReportPages(const ReportTemplate& tmpl, const QList<ReportField>& fields, const QString& title)
    : tmpl_(tmpl), fields_(fields), title_(title),
      date_(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))),
      workerThreads_(LayoutWorkers::defaultThreads()) {
    // The sections are built in section order and all share `slots_`. `copySections` repeats this
    // order so that a worker's copies number their slots the same way.
    for (int s = 0; s < ReportTemplate::SectionCount; ++s)
        sections_.push_back(std::make_unique<ReportSection>(
            ReportTemplate::Section(s), tmpl.section(ReportTemplate::Section(s)), fields, slots_));
    // A handler with no loader, used until `setPictureLoader` replaces it.
    pictures_ = std::make_unique<ReportPictureObject>(nullptr);

    const QPageLayout layout = tmpl.pageLayout();
    // Page layouts are in points, 72 to the inch. For example, a 72 pt margin becomes `Dpi` units.
    const double k = Dpi / 72;
    const QMarginsF m = layout.margins(QPageLayout::Point);
    paper_ = layout.fullRect(QPageLayout::Point).size() * k;
    const QRectF area(m.left() * k, m.top() * k, paper_.width() - (m.left() + m.right()) * k,
                      paper_.height() - (m.top() + m.bottom()) * k);
    // The printable area must be at least an inch wide and an inch high before any header or
    // footer is taken from it.
    if (area.width() < MinBodyUnits || area.height() < MinBodyUnits)
        throw DatabaseError(
            QStringLiteral("Rapor şablonunun kenar boşlukları kağıtta yazacak yer bırakmıyor. "
                           "Sayfa düzeninden kenar boşluklarını küçültün"));
    body_ = area;
    // Measures a page header or footer with "888" as its page number and count, laid out at the
    // area's width. An empty section measures 0.
    const auto measure = [&](ReportTemplate::Section s) {
        const ReportSection& section = *sections_[s];
        if (section.isEmpty())
            return 0.0;
        ReportPageValues sample = pageValues(-1);
        sample.page = sample.pages = QStringLiteral("888");
        auto doc = newDocument();
        section.fill(*doc, 0, {}, sample, {});
        prepareLayout(*doc);
        doc->setTextWidth(area.width());
        return doc->documentLayout()->documentSize().height();
    };
    // A margin whose filled text differs between page 1 and page 2 shows the page number or count.
    // It cannot be painted once for every page: `showsPage` tells `paintWith` which margins belong
    // to `FixedMargins` and which to `PageMargins`.
    for (const auto s : {ReportTemplate::PageHeader, ReportTemplate::PageFooter}) {
        ReportPageValues one = pageValues(-1), two = one;
        one.page = one.pages = QStringLiteral("1");
        two.page = two.pages = QStringLiteral("2");
        marginShowsPage_[s == ReportTemplate::PageHeader ? 0 : 1] =
            sections_[s]->filledText({}, one) != sections_[s]->filledText({}, two);
    }
    headerHeight_ = measure(ReportTemplate::PageHeader);
    footerHeight_ = measure(ReportTemplate::PageFooter);
    headerTop_ = area.top();
    footerTop_ = area.bottom() - footerHeight_;
    // The gap is added only next to a header or footer that has height, so an empty one leaves the
    // body its space.
    if (headerHeight_ > 0)
        body_.setTop(area.top() + headerHeight_ + mmToUnits(GapMm));
    if (footerHeight_ > 0)
        body_.setBottom(footerTop_ - mmToUnits(GapMm));
    if (body_.height() < MinBodyUnits)
        throw DatabaseError(QStringLiteral("Rapor şablonunun sayfa üst ve alt bilgisi sayfada kayıtlara yer "
                                           "bırakmıyor. Bu bölümleri kısaltın"));
    // The upper bound that `pictureFormat` applies to every picture box; `setPictureLimit` can
    // only shrink it.
    pictureLimit_ = QSizeF(body_.width(), body_.height() * 0.95);
}

ReportPages::~ReportPages() {
    stopWorkers(); // the documents refer to the picture handler and to the workers' fonts
}

void ReportPages::stopWorkers() {
    // The cached documents are dropped before the workers, as the destructor's comment explains.
    // `workers()` makes new workers on its next call.
    cache_.clear();
    workers_.reset();
    workerSections_.clear();
}

void ReportPages::setPictureLoader(PictureLoader loader) {
    stopWorkers();
    pictures_ = std::make_unique<ReportPictureObject>(std::move(loader));
}

void ReportPages::setPictureLimit(const QSizeF& limit) {
    stopWorkers();
    // The limit can only shrink. A limit of 500×400 bounded by 600×300 gives 500×300.
    pictureLimit_ = pictureLimit_.boundedTo(limit);
}

void ReportPages::setWorkerThreads(int threads) {
    stopWorkers();
    // Zero or a negative count means `workers()` returns null, and all layout happens on the
    // owner's thread.
    workerThreads_ = qMax(0, threads);
}

LayoutWorkers* ReportPages::workers() {
    // Only once the capture is complete: from then on nothing the workers read changes.
    if (!workers_ && captured_ && workerThreads_ > 0) {
        workers_ = std::make_unique<LayoutWorkers>(workerThreads_);
        workerSections_.resize(workerThreads_);
    }
    return workers_.get();
}

// A `worker` of -1 means the owner's thread. Each worker index gets its own copy of the sections
// on first use, so worker jobs do not use the owner's sections.
const ReportSection& ReportPages::sectionFor(ReportTemplate::Section s, int worker) const {
    if (worker < 0)
        return *sections_[s];
    auto& own = workerSections_[worker];
    if (!own)
        own = copySections();
    return *(*own)[s];
}

std::unique_ptr<ReportPages::Sections> ReportPages::copySections() const {
    // The same template and fields in the same order: the same sections and slots.
    ReportSlots slots;
    auto own = std::make_unique<Sections>();
    for (int i = 0; i < ReportTemplate::SectionCount; ++i)
        own->push_back(std::make_unique<ReportSection>(
            ReportTemplate::Section(i), tmpl_.section(ReportTemplate::Section(i)), fields_, slots));
    return own;
}

// ---- capture -----------------------------------------------------------------------------------------

void ReportPages::captureHeader(const ReportValues& values) {
    // An empty section adds no item, so nothing is placed for it.
    if (sections_[ReportTemplate::ReportHeader]->isEmpty())
        return;
    values_.push_back(values);
    items_.push_back(
        {sections_[ReportTemplate::ReportHeader].get(), int(values_.size()) - 1, false, false, 0});
}

void ReportPages::captureRecord(ReportValues values) {
    const ReportSection* body = sections_[ReportTemplate::Body].get();
    // Records are counted before the empty check, so a record's `number` in notices is its
    // position among all records captured. Only record 1 is marked first.
    ++records_;
    if (body->isEmpty())
        return;
    values_.push_back(std::move(values));
    items_.push_back({body, int(values_.size()) - 1, true, records_ == 1, records_});
}

void ReportPages::captureFooter(const ReportValues& values) {
    if (sections_[ReportTemplate::ReportFooter]->isEmpty())
        return;
    values_.push_back(values);
    items_.push_back(
        {sections_[ReportTemplate::ReportFooter].get(), int(values_.size()) - 1, false, false, 0});
}

void ReportPages::endCapture() {
    // From here on `workers()` may start threads, and `ReportPagePainter` may be constructed.
    captured_ = true;
}

// ---- layout ------------------------------------------------------------------------------------------

std::unique_ptr<SafeTextDocument> ReportPages::newDocument() const {
    auto doc = std::make_unique<SafeTextDocument>();
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(ReportSection::defaultFont());
    doc->setDocumentMargin(0);
    // A null page size keeps Qt from laying the document out when its layout is made (at screen
    // resolution, before the paint device is set): the one layout happens once the page size is set.
    doc->setPageSize(QSizeF(0, 0));
    return doc;
}

// The layout is made only once the document is filled, so that filling never lays anything out.
void ReportPages::prepareLayout(SafeTextDocument& doc) const {
    // Laying out against the high-resolution device gives the same line breaks on screen, in PDF
    // and on paper. Pictures are drawn through the report's picture handler.
    doc.documentLayout()->setPaintDevice(layoutDevice());
    doc.documentLayout()->registerHandler(ReportPictureObject::Type, pictures_.get());
    // Qt drops a paragraph's shaped glyphs once its lines are laid out and shapes the text again to
    // paint it: keeping them saves that second shaping, a fifth of a PDF export's cpu.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        b.layout()->setCacheEnabled(true);
}

QTextCharFormat ReportPages::pictureFormat(int slot, const ReportPictureValue& v, const QSizeF& boxPx) const {
    // The box is converted from pixels to units and capped by `pictureLimit_`. The picture's
    // natural size is then scaled to fit it, keeping the aspect ratio. A natural 400×300 in a
    // 1000×1000 box becomes 1000×750.
    const QSizeF box = (boxPx * UnitsPerPx).boundedTo(pictureLimit_);
    return ReportPictureObject::format(slots_.pictures.value(slot), v.key,
                                       QSizeF(v.natural).scaled(box, Qt::KeepAspectRatio));
}

ReportPageValues ReportPages::pageValues(int page) const {
    ReportPageValues v;
    v.date = date_;
    v.title = title_;
    // A negative page leaves the number and count empty, which is what items and measuring use.
    // Page 0 shows "1". The count shows "…" until layout is complete.
    if (page >= 0) {
        v.page = QString::number(page + 1);
        v.pages = layoutComplete() ? QString::number(pageCount()) : QStringLiteral("…");
    }
    return v;
}

std::unique_ptr<SafeTextDocument> ReportPages::filledDocument(int item, double startY,
                                                              const ReportSection& section) const {
    const Item& it = items_[item];
    auto doc = newDocument();
    // Items are filled without page values, so a record's text does not depend on the page it
    // lands on.
    section.fill(*doc, 0, values_[it.values], pageValues(-1),
                 [this](int slot, const ReportPictureValue& v, const QSizeF& box) {
                     return pictureFormat(slot, v, box);
                 });
    if (startY > 0) {
        // The item starts part way down a page: an empty first line of that height pushes it there, and
        // Qt's pagination then breaks its lines at the right places. Inserting the line after the text,
        // in the same document, keeps the first block's own format (heading, list, alignment).
        const QTextBlock first = doc->begin();
        QTextCursor c(doc.get());
        c.beginEditBlock();
        // Starting at position 0, the new block takes the text and the original first format. The
        // empty block left in front becomes the spacer. For example, a `startY` of 3 inches is a
        // fixed line of 288 px, which is 3 × `Dpi` units.
        c.insertBlock(first.blockFormat(), first.charFormat());
        QTextBlockFormat spacer;
        spacer.setLineHeight(startY / UnitsPerPx, QTextBlockFormat::FixedHeight);
        QTextCursor(doc.get()).setBlockFormat(spacer);
        c.endEditBlock();
    }
    return doc;
}

// Why a record cannot be printed whole, or nothing. Before layout: what would take too long or run out of
// the text engine's range; after it: the pages it needs, and positions that did run out of that range.
QString ReportPages::tooLong(const SafeTextDocument& doc, bool laidOut) const {
    const QLocale tr(QLocale::Turkish);
    if (!laidOut) {
        // These checks run before layout, so a record over a limit is refused without being laid
        // out.
        if (doc.characterCount() > MaxRecordCharacters)
            return QStringLiteral("%1 karakter tutuyor; bir kayıt en çok %2 karakter yazdırılabilir")
                .arg(tr.toString(doc.characterCount()), tr.toString(MaxRecordCharacters));
        if (doc.blockCount() > MaxRecordLines)
            return QStringLiteral("%1 satır tutuyor; bir kayıt en çok %2 satır yazdırılabilir")
                .arg(tr.toString(doc.blockCount()), tr.toString(MaxRecordLines));
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            if (b.length() > MaxParagraphCharacters)
                return QStringLiteral("%1 karakterlik bir paragraf tutuyor; bir paragraf en çok %2 karakter "
                                      "yazdırılabilir")
                    .arg(tr.toString(b.length()), tr.toString(MaxParagraphCharacters));
        return {};
    }
    const QAbstractTextDocumentLayout* layout = doc.documentLayout();
    const double height = layout->documentSize().height();
    const int maxPages = maxRecordPages();
    // `!(height >= 0)` also catches NaN. The extra unit tolerates rounding at the limit.
    bool overflow = !(height >= 0) || height > maxPages * body_.height() + 1;
    for (QTextBlock b = doc.begin(); b.isValid() && !overflow; b = b.next()) {
        const QRectF r = layout->blockBoundingRect(b);
        // A block above the top, or below the document's height, shows that positions ran out of
        // the text engine's range.
        overflow = r.top() < 0 || r.bottom() > height + 1;
    }
    if (overflow || doc.pageCount() > maxPages)
        return QStringLiteral("%1 sayfadan uzun; bir kayıt en çok %1 sayfa yazdırılabilir")
            .arg(tr.toString(maxPages));
    return {};
}

int ReportPages::maxRecordPages() const {
    // The page limit also shrinks with a taller body, so that a record never exceeds
    // `MaxRecordUnits` in height.
    return qMin(MaxRecordPages, int(MaxRecordUnits / body_.height()));
}

LayoutWorkers::Result ReportPages::prepareItem(int item, double startY, int worker) const {
    return prepareItem(item, startY, sectionFor(items_[item].section->which(), worker));
}

// A document is filled and checked, then laid out by setting its page size, then checked again. A
// refused record is replaced by a red italic notice at the same start. The caller gets pages (at
// least 1), the height from the page top (spacer included), the document and the problem.
LayoutWorkers::Result ReportPages::prepareItem(int item, double startY, const ReportSection& section) const {
    const Item& it = items_[item];
    LayoutWorkers::Result r;
    auto doc = filledDocument(item, startY, section);
    r.problem = tooLong(*doc, false);
    if (r.problem.isEmpty()) {
        prepareLayout(*doc);
        doc->setPageSize(body_.size());
        r.problem = tooLong(*doc, true);
    }
    if (!r.problem.isEmpty()) {
        // The notice takes the record's place, where the record would have started.
        const QString what = it.number > 0 ? QStringLiteral("%1. kayıt").arg(it.number)
                                           : ReportTemplate::sectionTitle(it.section->which());
        r.problem =
            QStringLiteral("%1 yazdırılamadı: %2. Uzun alanı kısaltın ya da bölün.").arg(what, r.problem);
        doc = newDocument();
        QTextCursor c(doc.get());
        if (startY > 0) {
            QTextBlockFormat spacer;
            spacer.setLineHeight(startY / UnitsPerPx, QTextBlockFormat::FixedHeight);
            c.setBlockFormat(spacer);
            // Unlike in `filledDocument`, the spacer here is the empty first block of the notice's
            // own document.
            c.insertBlock(QTextBlockFormat());
        }
        QTextCharFormat notice;
        notice.setFontItalic(true);
        notice.setForeground(QColor(0xb0, 0x00, 0x20));
        c.insertText(QLatin1Char('[') + r.problem + QLatin1Char(']'), notice);
        prepareLayout(*doc);
        doc->setPageSize(body_.size());
    }
    r.pages = qMax(1, doc->pageCount());
    r.height = doc->documentLayout()->documentSize().height();
    r.doc = std::move(doc);
    return r;
}

std::unique_ptr<SafeTextDocument> ReportPages::itemDocument(int item, double startY) {
    // Lays the item out on the owner's thread and records any problem against the item.
    LayoutWorkers::Result r = prepareItem(item, startY, -1);
    if (!r.problem.isEmpty())
        problems_.emplace(item, r.problem);
    return std::move(r.doc);
}

QStringList ReportPages::problems() const {
    QStringList out;
    for (const auto& [item, message] : problems_)
        out << message;
    return out;
}

std::unique_ptr<SafeTextDocument> ReportPages::marginDocument(const ReportSection& s,
                                                              const ReportPageValues& v) const {
    auto doc = newDocument();
    s.fill(*doc, 0, {}, v, {});
    prepareLayout(*doc);
    doc->setTextWidth(body_.width());
    return doc;
}

// Prepared by the workers for painting (prepareToPaint) and waited for: the painter's own work,
// drawing and compressing the page, is the larger share, so it does not take theirs too.
std::unique_ptr<SafeTextDocument> ReportPages::takeMargin(ReportTemplate::Section s, int page) {
    if (workers_)
        if (auto prepared = workers_->take(marginKey(s, page), false))
            return std::move(prepared->doc);
    return marginDocument(*sections_[s], pageValues(page));
}

// The cache is least recently used first. A hit moves to the front. A miss takes a worker's
// prepared document, or lays the item out here at its placed y. The oldest entry goes beyond
// `CachedDocuments`. The item must already be placed.
SafeTextDocument& ReportPages::docFor(int item) {
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
        if (it->first == item) {
            cache_.splice(cache_.begin(), cache_, it);
            return *cache_.front().second;
        }
    std::unique_ptr<SafeTextDocument> doc;
    if (workers_)
        if (auto prepared = workers_->take(documentKey(item), false)) {
            if (!prepared->problem.isEmpty())
                problems_.emplace(item, prepared->problem);
            doc = std::move(prepared->doc);
        }
    cache_.emplace_front(item, doc ? std::move(doc) : itemDocument(item, placements_[item].y));
    if (cache_.size() > CachedDocuments)
        cache_.pop_back();
    return *cache_.front().second;
}

void ReportPages::placeStart(const Item& it, int& page, double& y) const {
    // With a page for each record, every record after the first moves to the top of the next page.
    // It stays where it is when the previous item already ended at a page's end (y of 0).
    if (it.record && !it.firstRecord && tmpl_.pageSetup().recordPerPage && y > 0) {
        ++page;
        y = 0;
    }
}

// From an item's start to where the next one may start.
void ReportPages::placeEnd(int& page, double& y, int pages, double height) const {
    // With a body 1000 units high, an item of 3 pages and 2400 units ends 2 pages later at y 400.
    // If it ended at y 999.5, it is within a unit of the bottom, so the next item starts at the
    // top of the following page.
    page += pages - 1;
    y = qMax(0.0, height - (pages - 1) * body_.height());
    if (y >= body_.height() - 1) {
        ++page;
        y = 0;
    }
}

void ReportPages::placeNext() {
    // The item's start is recorded before it is measured, because `docFor` lays it out at
    // `placements_[item].y`.
    const int item = int(next_);
    placeStart(items_[item], page_, y_);
    Placement p;
    p.page = page_;
    p.y = y_;
    placements_.push_back(p);
    ++next_;

    // A worker's measure is used when one exists. Otherwise the item is laid out here, and its
    // document stays cached for painting.
    if (auto m = measured(item, p.y)) {
        place(m->pages, m->height, QString());
    } else {
        SafeTextDocument& doc = docFor(item);
        place(qMax(1, doc.pageCount()), doc.documentLayout()->documentSize().height(), QString());
    }
}

// The item last placed measures that much.
void ReportPages::place(int pages, double height, const QString& problem) {
    // `page_` goes back to the item's first page so that `placeEnd` counts the item's pages from
    // there.
    Placement& p = placements_.back();
    p.pages = pages;
    if (!problem.isEmpty())
        problems_.emplace(int(placements_.size()) - 1, problem);
    lastPage_ = qMax(lastPage_, p.page + pages - 1);
    page_ = p.page;
    placeEnd(page_, y_, pages, height);
}

bool ReportPages::startsOwnPage(int item) const {
    const Item& it = items_[item];
    // Uses the same condition as `placeStart` without `y > 0`. It holds even when the previous
    // item ended exactly at a page's end.
    return it.record && !it.firstRecord && tmpl_.pageSetup().recordPerPage;
}

void ReportPages::placeMeasured(const std::vector<Measure>& measures) {
    // Each measure must start exactly where this placing puts its item. A measure taken at another
    // start throws instead of giving wrong pages.
    if (!captured_ || measures.size() != items_.size())
        throw DatabaseError(QStringLiteral("Rapor sayfaları yerleştirilemedi: ölçüler eksik"));
    while (next_ < items_.size()) {
        const Measure& m = measures[next_];
        placeStart(items_[next_], page_, y_);
        if (y_ != m.startY)
            throw DatabaseError(
                QStringLiteral("Rapor sayfaları yerleştirilemedi: %1. bölüm başka yerde ölçüldü")
                    .arg(next_ + 1));
        placements_.push_back({page_, y_, 1});
        ++next_;
        place(m.pages, m.height, m.problem);
    }
}

// With a page for each record, every record but the first starts at the top of its page, whatever
// the records before it did: the workers measure those ahead of the placing, and the placing takes
// the measures. Anything else (a report header, records flowing one after another) depends on where
// the item before it ended, and is laid out here.
void ReportPages::submitMeasures(int item) {
    LayoutWorkers* w = workers();
    if (!w || !tmpl_.pageSetup().recordPerPage)
        return;
    // Queues measures for up to four items per worker beyond `item`. With 2 threads at item 10,
    // that is items 11 through 18. `measuresSubmitted_` keeps any item from being queued twice.
    const size_t end = qMin(items_.size(), size_t(item) + 1 + size_t(MeasureAheadPerWorker * w->threads()));
    for (size_t i = qMax(measuresSubmitted_, size_t(item) + 1); i < end; ++i) {
        if (!items_[i].record || items_[i].firstRecord)
            continue;
        const int at = int(i);
        w->submit(measureKey(at), [this, at](int worker) {
            LayoutWorkers::Result r = prepareItem(at, 0, worker);
            r.doc.reset(); // only the measures go back
            return r;
        });
    }
    measuresSubmitted_ = qMax(measuresSubmitted_, end);
}

std::optional<LayoutWorkers::Result> ReportPages::measured(int item, double startY) {
    submitMeasures(item);
    // Measures are taken at y 0, so they apply only to an item that starts at a page's top.
    if (!workers_ || startY != 0)
        return std::nullopt;
    auto m = workers_->take(measureKey(item));
    if (m && !m->problem.isEmpty())
        problems_.emplace(item, m->problem);
    return m;
}

bool ReportPages::layoutFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    // Places at least one item per call while any are left, then stops once the time is spent.
    while (!layoutComplete() && next_ < items_.size()) {
        placeNext();
        if (timer.elapsed() >= milliseconds)
            break;
    }
    return layoutComplete();
}

void ReportPages::layoutThrough(int page) {
    // Until an item starts beyond the page: then every item that reaches the page is placed.
    while (next_ < items_.size() && (placements_.empty() || placements_.back().page <= page))
        placeNext();
}

void ReportPages::layoutAll() {
    while (next_ < items_.size())
        placeNext();
}

int ReportPages::pageCount() const {
    // A report without any section to repeat still has its one page (page header and footer).
    return placements_.empty() ? 1 : lastPage_ + 1;
}

int ReportPages::firstItemOn(int page) const {
    // Placements are ordered by page, so a binary search finds the first item whose last page
    // reaches `page`. With items on pages 0–1, 1 and 2, page 1 gives item 0.
    const auto it = std::lower_bound(placements_.begin(), placements_.end(), page,
                                     [](const Placement& p, int pg) { return p.page + p.pages - 1 < pg; });
    return int(it - placements_.begin());
}

// ---- painting and text -------------------------------------------------------------------------------

void ReportPages::prepareToPaint(int page, int last) {
    // Page values are read here on the owner's thread and captured by value, so the jobs only lay
    // out. Pages already queued (through `preparedThrough_`) and items already cached are skipped.
    LayoutWorkers* w = workers();
    if (!w || !layoutComplete())
        return; // the page count a margin shows is known only then
    const int end = std::min({last, page + PaintAheadPages, pageCount() - 1});
    for (int p = qMax(page, preparedThrough_ + 1); p <= end; ++p) {
        for (const auto s : {ReportTemplate::PageHeader, ReportTemplate::PageFooter}) {
            if (sections_[s]->isEmpty())
                continue;
            w->submit(marginKey(s, p), [this, s, values = pageValues(p)](int worker) {
                LayoutWorkers::Result r;
                r.doc = marginDocument(sectionFor(s, worker), values);
                return r;
            });
        }
        for (int i = firstItemOn(p); i < int(placements_.size()) && placements_[i].page <= p; ++i) {
            const bool cached =
                std::any_of(cache_.begin(), cache_.end(), [i](const auto& c) { return c.first == i; });
            if (cached)
                continue;
            w->submit(documentKey(i),
                      [this, i, y = placements_[i].y](int worker) { return prepareItem(i, y, worker); });
        }
    }
    preparedThrough_ = qMax(preparedThrough_, end);
}

void ReportPages::donePainting() {
    // Pending jobs are cleared and the look-ahead is reset, so the next painting queues pages
    // again from its own start.
    if (workers_)
        workers_->clear();
    preparedThrough_ = -1;
}

void ReportPages::paintPage(QPainter& painter, int page, const Highlight* highlight) {
    // Places items up to this page first, so that `firstItemOn` and `docFor` find their
    // placements.
    layoutThrough(page);
    paintWith(
        painter, page, highlight, [this](int item) -> SafeTextDocument& { return docFor(item); },
        [this, page](ReportTemplate::Section s) { return takeMargin(s, page); });
}

// Paints a laid-out page with the documents the caller hands over: its own (the owner's cache and
// workers) or those of another painting thread.
void ReportPages::paintWith(QPainter& painter, int page, const Highlight* highlight,
                            const ItemDocument& itemDoc, const MarginDocument& marginDoc, Parts parts) const {
    // Folded in place so that match positions are document positions.
    const QString needle = highlight ? foldInPlace(highlight->needle) : QString();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const auto drawMargin = [&](ReportTemplate::Section s, double top, double height) {
        // `FixedMargins` draws only the margins that do not change with the page, `PageMargins`
        // only those that do, and `Whole` draws both.
        if (sections_[s]->isEmpty() || (parts == Parts::FixedMargins && showsPage(s)) ||
            (parts == Parts::PageMargins && !showsPage(s)))
            return;
        auto doc = marginDoc(s);
        painter.save();
        painter.translate(body_.left(), top);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = QRectF(0, 0, body_.width(), height);
        ctx.palette.setColor(QPalette::Text, Qt::black);
        painter.setClipRect(ctx.clip, Qt::IntersectClip);
        doc->documentLayout()->draw(&painter, ctx);
        painter.restore();
    };
    drawMargin(ReportTemplate::PageHeader, headerTop_, headerHeight_);

    for (int i = firstItemOn(page);
         parts == Parts::Whole && i < int(placements_.size()) && placements_[i].page <= page; ++i) {
        SafeTextDocument& doc = itemDoc(i);
        QList<QAbstractTextDocumentLayout::Selection> selections;
        if (!needle.isEmpty()) {
            const QString text = foldedText(i);
            // Match positions come from text without the spacer, so they are shifted past it.
            const int offset = spacerOf(i);
            for (int at = text.indexOf(needle); at >= 0; at = text.indexOf(needle, at + needle.size())) {
                QAbstractTextDocumentLayout::Selection sel;
                sel.cursor = QTextCursor(&doc);
                sel.cursor.setPosition(offset + at);
                sel.cursor.setPosition(offset + at + int(needle.size()), QTextCursor::KeepAnchor);
                // The current match is shown in orange and the others in yellow.
                const bool current = highlight->current.item == i && highlight->current.start == at;
                sel.format.setBackground(current ? QColor(0xff, 0x98, 0x00) : QColor(0xff, 0xeb, 0x3b));
                selections << sel;
            }
        }
        // `k` is the page of the item's own pagination that falls on this page.
        drawItem(painter, doc, page - placements_[i].page, selections);
    }

    drawMargin(ReportTemplate::PageFooter, footerTop_, footerHeight_);
    painter.restore();
}

void ReportPages::drawItem(QPainter& painter, QTextDocument& doc, int k,
                           const QList<QAbstractTextDocumentLayout::Selection>& selections) const {
    QAbstractTextDocumentLayout::PaintContext ctx;
    // The document is shifted up by `k` body heights, so its `k`-th slice appears in the body. For
    // `k` of 2, document y from 2h to 3h is drawn at the body's top, where h is the body's height.
    ctx.clip = QRectF(0, k * body_.height(), body_.width(), body_.height());
    ctx.palette.setColor(QPalette::Text, Qt::black);
    ctx.selections = selections;
    painter.save();
    painter.translate(body_.topLeft());
    painter.setClipRect(QRectF(QPointF(0, 0), body_.size()), Qt::IntersectClip);
    painter.translate(0, -k * body_.height());
    doc.documentLayout()->draw(&painter, ctx);
    painter.restore();
}

QString ReportPages::pageText(int page) {
    layoutThrough(page);
    QStringList lines;
    // A line belongs to the page when its top falls within the page's slice. The spacer block is
    // skipped because it holds no text.
    const auto collect = [&](QTextDocument& doc, double from, double to, bool spacer) {
        const QAbstractTextDocumentLayout* layout = doc.documentLayout();
        for (QTextBlock b = spacer ? doc.begin().next() : doc.begin(); b.isValid(); b = b.next()) {
            const QTextLayout* tl = b.layout();
            if (!tl)
                continue;
            const double top = layout->blockBoundingRect(b).top();
            for (int l = 0; l < tl->lineCount(); ++l) {
                const QTextLine line = tl->lineAt(l);
                const double y = top + line.y();
                if (y >= from && y < to)
                    lines << b.text().mid(line.textStart(), line.textLength());
            }
        }
    };
    if (!sections_[ReportTemplate::PageHeader]->isEmpty())
        collect(*takeMargin(ReportTemplate::PageHeader, page), 0, headerHeight_, false);
    for (int i = firstItemOn(page); i < int(placements_.size()) && placements_[i].page <= page; ++i) {
        const int k = page - placements_[i].page;
        collect(docFor(i), k * body_.height(), (k + 1) * body_.height(), spacerOf(i) > 0);
    }
    if (!sections_[ReportTemplate::PageFooter]->isEmpty())
        collect(*takeMargin(ReportTemplate::PageFooter, page), 0, footerHeight_, false);
    return lines.join(QLatin1Char('\n'));
}

// ---- find --------------------------------------------------------------------------------------------

QString ReportPages::foldedText(int item) const {
    const Item& it = items_[item];
    // Filled with the same values as `filledDocument`, so positions agree apart from the spacer.
    return foldInPlace(it.section->filledText(values_[it.values], pageValues(-1)));
}

std::optional<ReportPages::Match> ReportPages::find(const QString& needle, const std::optional<Match>& from,
                                                    bool backward) {
    const QString n = foldInPlace(needle);
    const int count = int(items_.size());
    if (n.isEmpty() || count == 0)
        return std::nullopt;
    int item = from ? from->item : (backward ? count - 1 : 0);
    // Every item once, then the starting item again up to where the search began.
    for (int step = 0; step <= count; ++step, item = (item + (backward ? count - 1 : 1)) % count) {
        const QString text = foldedText(item);
        int at;
        if (!backward) {
            const int start = (step == 0 && from) ? from->start + 1 : 0;
            at = int(text.indexOf(n, start));
        } else {
            const int start = (step == 0 && from) ? from->start - 1 : int(text.size());
            // At start 0 a backward search has nothing before it in that item, so it moves on to
            // the previous one.
            at = start < 0 ? -1 : int(text.lastIndexOf(n, start));
        }
        if (at >= 0)
            return Match{item, at, int(n.size())};
    }
    return std::nullopt;
}

ReportPages::Match ReportPages::startOf(int page) {
    layoutThrough(page);
    // A start of -1 makes the next forward search begin at position 0. An empty report gives item
    // 0.
    return Match{qBound(0, firstItemOn(page), qMax(0, int(items_.size()) - 1)), -1, 0};
}

std::pair<int, double> ReportPages::locate(const Match& m) {
    // Items are placed until the match's item has a placement. An item that is never placed gives
    // page 0 at y 0.
    while (next_ < items_.size() && int(placements_.size()) <= m.item)
        placeNext();
    if (m.item < 0 || m.item >= int(placements_.size()))
        return {0, 0.0};
    SafeTextDocument& doc = docFor(m.item);
    const int position = spacerOf(m.item) + m.start;
    const QTextBlock block = doc.findBlock(position);
    double y = doc.documentLayout()->blockBoundingRect(block).top();
    if (const QTextLayout* tl = block.layout()) {
        const QTextLine line = tl->lineForTextPosition(position - block.position());
        if (line.isValid())
            y += line.y();
    }
    // The document's y includes the spacer, so it counts from the item's first page top. With a
    // body at 500 and 1000 high, y 2300 gives the item's page plus 2, at 800 on the paper.
    const int k = qMax(0, int(std::floor(y / body_.height())));
    return {placements_[m.item].page + k, body_.top() + y - k * body_.height()};
}
