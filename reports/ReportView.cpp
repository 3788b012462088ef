/*
 * Draws a report's pages in a scroll area, stacked vertically with Margin pixels around and
 * between them. The zoom is either set by hand or derived from the window by the fit mode.
 * Geometry is computed, not stored: pageSize() scales the paper to the zoom, pageTop() places page
 * n, and updateScrollBars() sizes the scroll ranges from the page count, so anything that changes
 * zoom, pages or window size calls it afterwards. paintEvent() draws only the pages crossing the
 * window, each taken from pageImage(), a most-recently-used list of rendered pages that
 * clearCache() empties whenever zoom, highlight or page set changes.
 */
#include "ReportView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace {
constexpr int Margin = 16; // around and between pages, in pixels
constexpr qint64 CacheLimit = 96 * 1024 * 1024;
constexpr double ZoomStep = 1.25;
} // namespace

ReportView::ReportView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("reportView"));
    setFocusPolicy(Qt::StrongFocus);
}

void ReportView::setPages(ReportPages* pages) {
    pages_ = pages;
    highlight_.reset();
    clearCache();
    // applyFit() runs before updateScrollBars() because the ranges depend on the zoom it may
    // change.
    applyFit();
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void ReportView::pagesChanged() {
    if (pages_ && pages_->layoutComplete())
        clearCache(); // page footers may show the page count, known only now
    // Called as layout proceeds, so the scroll range grows with pageCount() on each call.
    updateScrollBars();
    viewport()->update();
}

QSizeF ReportView::pageSize() const {
    if (!pages_)
        return {};
    // Paper is measured in ReportPages::Dpi units; the factor logicalDpiX()/Dpi turns it into
    // screen pixels and zoom_ scales that. At zoom 1.0, on a screen whose DPI equals Dpi, a page
    // is drawn at its paper size.
    return pages_->paperSize() * (logicalDpiX() / ReportPages::Dpi * zoom_);
}

double ReportView::pageTop(int page) const {
    // Example: pages 1000 px high put page 2 at 16 + 2 × 1016 = 2048.
    return Margin + page * (pageSize().height() + Margin);
}

void ReportView::applyFit() {
    if (!pages_ || fit_ == Fit::None)
        return;
    // Fit uses the unzoomed paper size, so each ratio is a zoom itself: an 832 px wide viewport
    // and 800 px paper give (832 − 32) / 800 = 1.0. Page mode takes the smaller ratio so the whole
    // page shows.
    const QSizeF paper = pages_->paperSize() * (logicalDpiX() / ReportPages::Dpi);
    const double byWidth = (viewport()->width() - 2.0 * Margin) / paper.width();
    const double byHeight = (viewport()->height() - 2.0 * Margin) / paper.height();
    const double z = qBound(MinZoom, fit_ == Fit::Width ? byWidth : qMin(byWidth, byHeight), MaxZoom);
    // Scroll ranges are left to the caller, which runs updateScrollBars() after this.
    if (!qFuzzyCompare(z, zoom_)) {
        zoom_ = z;
        clearCache();
        Q_EMIT zoomChanged(zoom_);
    }
}

void ReportView::updateScrollBars() {
    if (!pages_) {
        verticalScrollBar()->setRange(0, 0);
        horizontalScrollBar()->setRange(0, 0);
        return;
    }
    const QSizeF page = pageSize();
    const int count = pages_->pageCount();
    // Example: 3 pages 1000 px high make 16 + 3 × 1016 = 3064 px in all, so an 800 px window
    // scrolls from 0 to 2264.
    const double height = Margin + count * (page.height() + Margin);
    const double width = page.width() + 2 * Margin;
    verticalScrollBar()->setRange(0, qMax(0, int(std::ceil(height)) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setRange(0, qMax(0, int(std::ceil(width)) - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(40);
    // A new range can move the scroll value, so the current page is checked here.
    checkCurrentPage();
}

void ReportView::checkCurrentPage() {
    const int current = currentPage();
    if (current != lastPage_) {
        lastPage_ = current;
        Q_EMIT currentPageChanged(current);
    }
}

int ReportView::currentPage() const {
    if (!pages_)
        return 0;
    // The page that holds the line a third of the way down the window.
    const double y = verticalScrollBar()->value() + viewport()->height() / 3.0 - Margin;
    // Example: scrolled to 1000 in a 900 px window with 1000 px pages, y = 1000 + 300 − 16 = 1284,
    // and 1284 / 1016 gives page 1.
    const int page = int(std::floor(y / (pageSize().height() + Margin)));
    return qBound(0, page, pages_->pageCount() - 1);
}

void ReportView::goToPage(int page) {
    if (!pages_)
        return;
    // The page may not be laid out yet; the range is recomputed after layoutThrough so the new
    // value is not clamped to the old, shorter range.
    pages_->layoutThrough(page);
    updateScrollBars();
    page = qBound(0, page, pages_->pageCount() - 1);
    // pageTop − Margin puts the gap above the page at the window's top edge.
    verticalScrollBar()->setValue(int(pageTop(page)) - Margin);
    updateScrollBars();
}

void ReportView::showPosition(int page, double yUnits) {
    if (!pages_)
        return;
    pages_->layoutThrough(page);
    updateScrollBars();
    const double y = pageTop(page) + yUnits * (logicalDpiY() / ReportPages::Dpi * zoom_);
    const int top = verticalScrollBar()->value();
    // Scrolls only when the point lies above the window or in its bottom 40 px. It then lands a
    // third of the way down, the line currentPage() reads, so that page becomes current.
    if (y < top || y > top + viewport()->height() - 40)
        verticalScrollBar()->setValue(int(y - viewport()->height() / 3.0));
    updateScrollBars();
}

void ReportView::setZoomKeepingPlace(double zoom) {
    zoom = qBound(MinZoom, zoom, MaxZoom);
    if (qFuzzyCompare(zoom, zoom_))
        return;
    const double before = pageSize().height() + Margin;
    // The offset past the first margin is scaled by new stride over old: at stride 1016, value
    // 2048 is the top of page 2, and a new stride of 1270 gives 16 + 2032 × 1270 / 1016 = 2556,
    // again the top of page 2.
    const double anchor = verticalScrollBar()->value() - Margin;
    zoom_ = zoom;
    clearCache();
    // The range is widened before setValue; otherwise a larger value would be clamped to the old
    // range.
    updateScrollBars();
    verticalScrollBar()->setValue(int(Margin + anchor * (pageSize().height() + Margin) / before));
    updateScrollBars();
    viewport()->update();
    Q_EMIT zoomChanged(zoom_);
}

void ReportView::setZoom(double zoom) {
    // A zoom chosen by hand stops the fit from changing it on resize.
    fit_ = Fit::None;
    setZoomKeepingPlace(zoom);
}

void ReportView::setFit(Fit fit) {
    fit_ = fit;
    if (!pages_ || fit == Fit::None)
        return;
    // The page is read before applyFit changes the geometry, then scrolled back to.
    const int page = currentPage();
    applyFit();
    updateScrollBars();
    goToPage(page);
    viewport()->update();
}

void ReportView::zoomIn() {
    setZoom(zoom_ * ZoomStep);
}
void ReportView::zoomOut() {
    setZoom(zoom_ / ZoomStep);
}

void ReportView::setHighlight(const std::optional<ReportPages::Highlight>& highlight) {
    highlight_ = highlight;
    // The highlight is painted into the cached images, so they must be drawn again.
    clearCache();
    viewport()->update();
}

void ReportView::clearCache() {
    cache_.clear();
    cacheBytes_ = 0;
}

const QImage& ReportView::pageImage(int page) {
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
        if (it->first == page) {
            // On a hit, splice moves the node to the front without copying the image.
            cache_.splice(cache_.begin(), cache_, it);
            return cache_.front().second;
        }
    const qreal ratio = devicePixelRatioF();
    // Rendered in device pixels, never smaller than 1×1. Because the image carries the ratio, the
    // painter works in logical pixels, and scale maps paper units onto them.
    const QSize pixels = (pageSize() * ratio).toSize().expandedTo(QSize(1, 1));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        const double scale = pixels.width() / pages_->paperSize().width() / ratio;
        p.scale(scale, scale);
        pages_->paintPage(p, page, highlight_ ? &*highlight_ : nullptr);
    }
    cacheBytes_ += image.sizeInBytes();
    cache_.emplace_front(page, std::move(image));
    // At least two images are kept even above the limit. Example: an 800×1100 page at ratio 2
    // takes 1600 × 2200 × 4 = 14,080,000 bytes, so seven such pages fit in 96 MiB and an eighth
    // evicts the oldest.
    while (cache_.size() > 2 && cacheBytes_ > CacheLimit) {
        cacheBytes_ -= cache_.back().second.sizeInBytes();
        cache_.pop_back();
    }
    return cache_.front().second;
}

void ReportView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), QColor(0x80, 0x86, 0x8b)); // the desk the pages lie on
    if (!pages_)
        return;
    const QSizeF page = pageSize();
    // Centred when the window is wider than the page, otherwise Margin from the left; then shifted
    // by the horizontal scroll.
    const double x =
        qMax(double(Margin), (viewport()->width() - page.width()) / 2) - horizontalScrollBar()->value();
    const int top = verticalScrollBar()->value();
    // First page whose stride reaches the window's top; the loop stops at the first page that
    // starts below the window.
    const int first = qMax(0, int((top - Margin) / (page.height() + Margin)));
    for (int i = first; i < pages_->pageCount(); ++i) {
        const double y = pageTop(i) - top;
        if (y > viewport()->height())
            break;
        const QRectF r(QPointF(x, y), page);
        // Shadow offset 3 px down and right; the page image covers all of it but that strip.
        p.fillRect(r.translated(3, 3), QColor(0, 0, 0, 70));
        p.drawImage(r.topLeft(), pageImage(i));
    }
}

void ReportView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Read before applyFit, so a zoom change caused by resizing can return to the same page.
    const int page = currentPage();
    const double before = zoom_;
    applyFit();
    updateScrollBars();
    if (!qFuzzyCompare(before, zoom_))
        goToPage(page);
}

void ReportView::scrollContentsBy(int, int) {
    // The offsets are ignored: paintEvent works from the scroll bar values, so every scroll leads
    // to a full repaint.
    checkCurrentPage();
    viewport()->update();
}

void ReportView::wheelEvent(QWheelEvent* event) {
    // With Ctrl held, each wheel event is one zoom step whatever its size. The event is accepted
    // so the view does not also scroll.
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->angleDelta().y() > 0)
            zoomIn();
        else if (event->angleDelta().y() < 0)
            zoomOut();
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}
