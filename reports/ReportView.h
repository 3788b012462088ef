#pragma once

#include "ReportPages.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <list>
#include <optional>

// The pages of a report on screen, one under the other, zoomable. Only the pages in sight are painted,
// each into a small cache of page images, so a report of thousands of pages opens and scrolls at once.
class ReportView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Fit { None, Width, Page };

    explicit ReportView(QWidget* parent = nullptr);

    void setPages(ReportPages* pages); // not owned; nullptr to show nothing
    ReportPages* pages() const { return pages_; }
    void pagesChanged(); // more pages were laid out, or all of them

    double zoom() const { return zoom_; } // 1.0: paper at its real size on the screen
    Fit fit() const { return fit_; }
    void setZoom(double zoom);
    void setFit(Fit fit);
    void zoomIn();
    void zoomOut();
    static constexpr double MinZoom = 0.1, MaxZoom = 5.0;

    int currentPage() const; // 0-based
    void goToPage(int page);
    void showPosition(int page, double yUnits); // brings that height of a page into sight

    void setHighlight(const std::optional<ReportPages::Highlight>& highlight);

Q_SIGNALS:
    void currentPageChanged(int page);
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QSizeF pageSize() const; // in widget pixels at the current zoom
    double pageTop(int page) const;
    void applyFit();
    void updateScrollBars();
    void checkCurrentPage();
    const QImage& pageImage(int page);
    void clearCache();
    void setZoomKeepingPlace(double zoom);

    ReportPages* pages_ = nullptr;
    double zoom_ = 1.0;
    Fit fit_ = Fit::Width;
    std::optional<ReportPages::Highlight> highlight_;
    std::list<std::pair<int, QImage>> cache_; // most recent first
    qint64 cacheBytes_ = 0;
    int lastPage_ = -1;
};
