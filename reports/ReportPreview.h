#pragma once

#include "ReportPages.h"
#include "ReportView.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QSpinBox;
class QTimer;
class QToolBar;
class QWidget;

// The print preview ("Önizleme - " and the report's title): zoom, page navigation, find with
// highlighting, print (the job named by the title) and export to PDF. Pages not yet laid out are laid
// out while the window is idle, so it opens at once on a report of any length.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    ReportPreview(std::unique_ptr<ReportPages> pages, const QString& title, QWidget* parent = nullptr);
    ~ReportPreview() override;

    ReportPages& pages() { return *pages_; }
    ReportView* view() const { return view_; }

    // The commands, as the tool bar runs them.
    bool findNext(const QString& text); // false when there is no match ("Bulunamadı")
    bool findPrevious(const QString& text);
    void print();                    // through the print dialog
    void printTo(QPrinter& printer); // the already built pages, the job named by the title
    void exportPdf();                // asks for the file through the dialog seam

    static QString captionFor(const QString& title) { return QStringLiteral("Önizleme - ") + title; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool find(const QString& text, bool backward);
    void layoutSome();
    void updatePageInfo();
    void updateZoomBox();
    void showFindBar();
    QAction* addCommand(const QString& name, const QString& label, const QString& tip,
                        const QKeySequence& key, QToolBar* bar, std::function<void()> run);

    std::unique_ptr<ReportPages> pages_;
    QString title_;
    ReportView* view_ = nullptr;
    QTimer* layoutTimer_ = nullptr;
    QSpinBox* pageBox_ = nullptr;
    QLabel* pageCountLabel_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QWidget* findBar_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QLabel* findStatus_ = nullptr;
    std::optional<ReportPages::Match> match_;
    QString matchNeedle_;
};
