/*
 * Runs the modal print preview over a ReportPages object it owns, with a toolbar of commands, a
 * hidden find bar and a ReportView that shows the pages. A zero-interval timer calls layoutSome on
 * idle passes, so the pages are laid out in slices while the dialog stays responsive. Commands
 * that need every page (last page, print) force layoutAll first. After layout or content changes,
 * the view hears about it through pagesChanged, and updatePageInfo refreshes the spin box and
 * count label. Zoom choices are kept in file-level state that the next preview starts from.
 */
#include "ReportPreview.h"

#include "Dialogs.h"
#include "Guard.h"
#include "ReportOutput.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// The zoom last chosen in any preview of this run is where the next one starts.
ReportView::Fit lastFit = ReportView::Fit::Width;
// lastZoom is only used when lastFit is None, that is, after an explicit percentage was chosen.
double lastZoom = 1.0;

// Percentages of the zoom box items that follow its two fit entries, so item index i maps to
// ZoomSteps[i - 2].
const int ZoomSteps[] = {50, 75, 100, 125, 150, 200, 300};

// Long builds and prints show the busy cursor while they run.
struct BusyCursor {
    // Qt's override cursor stacks, so nested BusyCursor instances undo each other in order, and
    // the destructor restores it even when the work throws.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

ReportPreview::ReportPreview(std::unique_ptr<ReportPages> pages, const QString& title, QWidget* parent)
    : QDialog(parent), pages_(std::move(pages)), title_(title) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(captionFor(title));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setModal(true);
    resize(1000, 760);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    // The command lambdas dereference view_, which is created further down; they can only fire
    // once the constructor has finished.
    addCommand(QStringLiteral("actionZoomOut"), QStringLiteral("−"), QStringLiteral("Uzaklaştır"),
               QKeySequence::ZoomOut, bar, [this] { view_->zoomOut(); });
    zoomBox_ = new QComboBox(this);
    zoomBox_->setObjectName(QStringLiteral("zoomBox"));
    // Editable so that a typed percentage works. NoInsert keeps typed values out of the item list,
    // whose indices must stay aligned with ZoomSteps.
    zoomBox_->setEditable(true);
    zoomBox_->setInsertPolicy(QComboBox::NoInsert);
    zoomBox_->addItem(QStringLiteral("Sayfa genişliği"));
    zoomBox_->addItem(QStringLiteral("Tüm sayfa"));
    for (int z : ZoomSteps)
        zoomBox_->addItem(QStringLiteral("%%1").arg(z));
    zoomBox_->setMinimumContentsLength(14);
    bar->addWidget(zoomBox_);
    addCommand(QStringLiteral("actionZoomIn"), QStringLiteral("+"), QStringLiteral("Yakınlaştır"),
               QKeySequence::ZoomIn, bar, [this] { view_->zoomIn(); });
    addCommand(QStringLiteral("actionFitWidth"), QStringLiteral("Sayfa genişliği"),
               QStringLiteral("Sayfayı pencerenin genişliğine sığdır"), QKeySequence(), bar,
               [this] { view_->setFit(ReportView::Fit::Width); });
    addCommand(QStringLiteral("actionFitPage"), QStringLiteral("Tüm sayfa"),
               QStringLiteral("Bütün sayfayı göster"), QKeySequence(), bar,
               [this] { view_->setFit(ReportView::Fit::Page); });
    bar->addSeparator();
    addCommand(QStringLiteral("actionFirstPage"), QStringLiteral("«"), QStringLiteral("İlk sayfa"),
               QKeySequence(Qt::CTRL | Qt::Key_Home), bar, [this] { view_->goToPage(0); });
    addCommand(QStringLiteral("actionPreviousPage"), QStringLiteral("‹"), QStringLiteral("Önceki sayfa"),
               QKeySequence(), bar, [this] { view_->goToPage(view_->currentPage() - 1); });
    pageBox_ = new QSpinBox(this);
    pageBox_->setObjectName(QStringLiteral("pageBox"));
    pageBox_->setMinimum(1);
    // Without keyboard tracking, valueChanged fires only on Enter or focus loss, so typing 12 does
    // not first jump to page 1.
    pageBox_->setKeyboardTracking(false);
    bar->addWidget(pageBox_);
    pageCountLabel_ = new QLabel(this);
    pageCountLabel_->setObjectName(QStringLiteral("pageCountLabel"));
    pageCountLabel_->setContentsMargins(4, 0, 6, 0);
    bar->addWidget(pageCountLabel_);
    addCommand(QStringLiteral("actionNextPage"), QStringLiteral("›"), QStringLiteral("Sonraki sayfa"),
               QKeySequence(), bar, [this] { view_->goToPage(view_->currentPage() + 1); });
    addCommand(QStringLiteral("actionLastPage"), QStringLiteral("»"), QStringLiteral("Son sayfa"),
               QKeySequence(Qt::CTRL | Qt::Key_End), bar, [this] {
                   BusyCursor busy;
                   pages_->layoutAll();
                   view_->pagesChanged();
                   view_->goToPage(pages_->pageCount() - 1);
               });
    bar->addSeparator();
    addCommand(QStringLiteral("actionFind"), QStringLiteral("Bul"), QStringLiteral("Metin bul"),
               QKeySequence::Find, bar, [this] { showFindBar(); });
    addCommand(QStringLiteral("actionPrint"), QStringLiteral("Yazdır…"), QStringLiteral("Yazıcıya gönder"),
               QKeySequence::Print, bar, [this] { print(); });
    addCommand(QStringLiteral("actionExportPdf"), QStringLiteral("PDF…"), QStringLiteral("PDF olarak kaydet"),
               QKeySequence(), bar, [this] { exportPdf(); });
    bar->addSeparator();
    addCommand(QStringLiteral("actionClose"), QStringLiteral("Kapat"), QStringLiteral("Önizlemeyi kapat"),
               QKeySequence(), bar, [this] { accept(); });

    findBar_ = new QWidget(this);
    findBar_->setObjectName(QStringLiteral("findBar"));
    auto* findLayout = new QHBoxLayout(findBar_);
    findLayout->setContentsMargins(8, 2, 8, 2);
    findLayout->addWidget(new QLabel(QStringLiteral("Bul:"), findBar_));
    findEdit_ = new QLineEdit(findBar_);
    findEdit_->setObjectName(QStringLiteral("findEdit"));
    findEdit_->setClearButtonEnabled(true);
    findEdit_->setPlaceholderText(QStringLiteral("Aranacak kelime"));
    findLayout->addWidget(findEdit_, 1);
    auto* next = new QPushButton(QStringLiteral("Sonrakini bul"), findBar_);
    next->setObjectName(QStringLiteral("findNextButton"));
    auto* previous = new QPushButton(QStringLiteral("Öncekini bul"), findBar_);
    previous->setObjectName(QStringLiteral("findPreviousButton"));
    // Without this, Enter in the find edit could also press a push button as the dialog's default
    // button.
    next->setAutoDefault(false);
    previous->setAutoDefault(false);
    findLayout->addWidget(next);
    findLayout->addWidget(previous);
    findStatus_ = new QLabel(findBar_);
    findStatus_->setObjectName(QStringLiteral("findStatus"));
    findStatus_->setMinimumWidth(120);
    findLayout->addWidget(findStatus_);
    findBar_->hide();
    connect(next, &QPushButton::clicked, this, [this] { findNext(findEdit_->text()); });
    connect(previous, &QPushButton::clicked, this, [this] { findPrevious(findEdit_->text()); });
    connect(findEdit_, &QLineEdit::returnPressed, this, [this] {
        // Shift+Enter searches backwards and plain Enter searches forwards.
        if (QApplication::keyboardModifiers() & Qt::ShiftModifier)
            findPrevious(findEdit_->text());
        else
            findNext(findEdit_->text());
    });
    // The platform's find-next and find-previous shortcuts work on the dialog even while the find
    // bar is hidden, because find shows it.
    auto* again = new QAction(this);
    again->setShortcut(QKeySequence::FindNext);
    connect(again, &QAction::triggered, this, [this] { findNext(findEdit_->text()); });
    addAction(again);
    auto* back = new QAction(this);
    back->setShortcut(QKeySequence::FindPrevious);
    connect(back, &QAction::triggered, this, [this] { findPrevious(findEdit_->text()); });
    addAction(back);

    view_ = new ReportView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(findBar_);
    layout->addWidget(view_, 1);

    // The zoom is restored before setPages, so the first pages appear at the remembered zoom or
    // fit.
    if (lastFit == ReportView::Fit::None)
        view_->setZoom(lastZoom);
    else
        view_->setFit(lastFit);
    view_->setPages(pages_.get());

    connect(view_, &ReportView::currentPageChanged, this, [this] { updatePageInfo(); });
    // Every zoom change, whether from buttons, keys or the box, is remembered for the next preview
    // and written back into the box.
    connect(view_, &ReportView::zoomChanged, this, [this] {
        lastFit = view_->fit();
        lastZoom = view_->zoom();
        updateZoomBox();
    });
    // The spin box counts from 1, while the view's pages count from 0.
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int page) { view_->goToPage(page - 1); });
    connect(zoomBox_, &QComboBox::activated, this, [this](int index) {
        // Indices 0 and 1 are the two fit entries, and later indices follow ZoomSteps: index 4 is
        // 100, which gives a zoom of 1.0.
        if (index == 0)
            view_->setFit(ReportView::Fit::Width);
        else if (index == 1)
            view_->setFit(ReportView::Fit::Page);
        else
            view_->setZoom(ZoomSteps[index - 2] / 100.0);
        lastFit = view_->fit();
        // The box then shows the effective percentage even after a fit entry is chosen, instead of
        // the entry's label.
        updateZoomBox();
    });
    connect(zoomBox_->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // Accepts an optional percent sign and spaces, so " %125 " becomes 125 and then zoom 1.25.
        // Zero, negative or unparsable text leaves the zoom unchanged and only rewrites the box.
        QString text = zoomBox_->currentText();
        text.remove(QLatin1Char('%'));
        bool ok = false;
        const double percent = text.trimmed().toDouble(&ok);
        if (ok && percent > 0)
            view_->setZoom(percent / 100.0);
        updateZoomBox();
    });

    // A zero interval makes the timer fire on each pass of the event loop, giving one layout slice
    // at a time between user events.
    layoutTimer_ = new QTimer(this);
    layoutTimer_->setInterval(0);
    connect(layoutTimer_, &QTimer::timeout, this, [this] { layoutSome(); });
    layoutTimer_->start();
    // Shows the page info and zoom text before any layout slice has run.
    updatePageInfo();
    updateZoomBox();
    view_->setFocus();
}

ReportPreview::~ReportPreview() {
    // The zoom box's editor reports "editing finished" when it loses the focus while being destroyed,
    // after this object is gone: nothing of ours may run then.
    if (zoomBox_ && zoomBox_->lineEdit())
        zoomBox_->lineEdit()->disconnect(this);
}

// Creates a named action whose tooltip adds the native shortcut text in parentheses, and routes
// its work through guarded. It is added to the toolbar and also to the dialog, so its shortcut
// works wherever the focus is inside the dialog.
QAction* ReportPreview::addCommand(const QString& name, const QString& label, const QString& tip,
                                   const QKeySequence& key, QToolBar* bar, std::function<void()> run) {
    auto* action = new QAction(label, this);
    action->setObjectName(name);
    action->setToolTip(
        key.isEmpty() ? tip : QStringLiteral("%1 (%2)").arg(tip, key.toString(QKeySequence::NativeText)));
    if (!key.isEmpty())
        action->setShortcut(key);
    connect(action, &QAction::triggered, this, [run] { guarded(run); });
    bar->addAction(action);
    addAction(action);
    return action;
}

void ReportPreview::layoutSome() {
    // Lays out one bounded slice and stops the idle timer once layoutFor reports the report
    // complete. The view and counters are refreshed after every slice, so new pages appear as they
    // are made.
    if (pages_->layoutFor(30))
        layoutTimer_->stop();
    view_->pagesChanged();
    updatePageInfo();
}

void ReportPreview::updatePageInfo() {
    const int count = pages_->pageCount();
    // Signals are blocked so that setting the spin box range and value does not call goToPage
    // back.
    const QSignalBlocker block(pageBox_);
    pageBox_->setMaximum(count);
    pageBox_->setValue(view_->currentPage() + 1);
    // A trailing ellipsis shows the count is still growing: "/ 12…" while layout runs, "/ 40" once
    // it is complete.
    pageCountLabel_->setText(pages_->layoutComplete() ? QStringLiteral("/ %1").arg(count)
                                                      : QStringLiteral("/ %1…").arg(count));
}

void ReportPreview::updateZoomBox() {
    // Shows the effective zoom even in fit modes: a zoom of 1.234 is shown as "%123".
    zoomBox_->setEditText(QStringLiteral("%%1").arg(qRound(view_->zoom() * 100)));
}

void ReportPreview::showFindBar() {
    findBar_->show();
    findEdit_->setFocus();
    findEdit_->selectAll();
}

bool ReportPreview::findNext(const QString& text) {
    return find(text, false);
}
bool ReportPreview::findPrevious(const QString& text) {
    return find(text, true);
}

// Continues from the previous match only when the same text is searched again; a new text starts
// at the top of the page currently shown.
bool ReportPreview::find(const QString& text, bool backward) {
    if (!findBar_->isVisible())
        findBar_->show();
    // The public findNext and findPrevious can be called with text directly, so the edit is kept
    // in step with what is searched.
    if (findEdit_->text() != text)
        findEdit_->setText(text);
    // Blank or whitespace-only text searches nothing and leaves the previous match and highlight
    // as they were.
    if (text.trimmed().isEmpty())
        return false;
    std::optional<ReportPages::Match> from;
    if (match_ && matchNeedle_ == text)
        from = match_;
    else
        from = pages_->startOf(view_->currentPage());
    BusyCursor busy;
    const auto m = pages_->find(text, from, backward);
    // A miss clears the stored match and the highlight, so the next search starts again from the
    // shown page.
    if (!m) {
        match_.reset();
        view_->setHighlight(std::nullopt);
        findStatus_->setText(QStringLiteral("<span style=\"color:#b00020\">Bulunamadı</span>"));
        return false;
    }
    match_ = m;
    matchNeedle_ = text;
    findStatus_->clear();
    view_->setHighlight(ReportPages::Highlight{text, *m});
    // The match is turned into a page and a vertical offset, and the view scrolls there;
    // updatePageInfo then moves the spin box to that page.
    const auto [page, y] = pages_->locate(*m);
    view_->pagesChanged();
    view_->showPosition(page, y);
    updatePageInfo();
    return true;
}

// Every page is laid out before the dialog opens, so the page range can offer 1 up to the final
// count. Cancelling the dialog keeps the finished layout.
void ReportPreview::print() {
    QPrinter printer(QPrinter::HighResolution);
    ReportOutput::preparePrinter(*pages_, printer, title_);
    {
        BusyCursor busy;
        pages_->layoutAll();
    }
    view_->pagesChanged();
    updatePageInfo();
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Yazdır"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setMinMax(1, pages_->pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(printer);
}

void ReportPreview::printTo(QPrinter& printer) {
    BusyCursor busy;
    ReportOutput::print(*pages_, printer, title_);
}

void ReportPreview::exportPdf() {
    Dialogs::FileRequest request;
    request.caption = QStringLiteral("PDF olarak kaydet");
    // Suggests the report title as the file name in the current directory. An empty answer from
    // the dialog returns without writing anything.
    request.directory = QDir::current().filePath(title_ + QStringLiteral(".pdf"));
    request.filters = {QStringLiteral("PDF belgesi (*.pdf)")};
    request.defaultSuffix = QStringLiteral("pdf");
    const QString file = Dialogs::instance().saveFile(this, request);
    if (file.isEmpty())
        return;
    BusyCursor busy;
    ReportOutput::exportPdf(*pages_, file, title_);
    // The view and counters are refreshed afterwards in case the export changed how many pages are
    // laid out.
    view_->pagesChanged();
    updatePageInfo();
}

void ReportPreview::keyPressEvent(QKeyEvent* event) {
    // Escape inside a visible find bar only closes the bar and clears the highlight and match. Any
    // other Escape reaches QDialog, which rejects the dialog.
    if (event->key() == Qt::Key_Escape && findBar_->isVisible() && findBar_->isAncestorOf(focusWidget())) {
        findBar_->hide();
        view_->setHighlight(std::nullopt);
        match_.reset();
        view_->setFocus();
        return;
    }
    QDialog::keyPressEvent(event);
}
