/*
 * Keeps a report's title, data source link, template and file name behind a privately owned Impl,
 * and runs the two flows that use them. showReport builds pages over the linked record set behind
 * a progress window, lays them out until page one is ready, reports any walk error, then hands the
 * pages to a modal preview. designReport opens the modal designer on the report itself, which
 * writes back through setContent and setFileName.
 */
#include "Report.h"

#include "DataSource.h"
#include "DatabaseError.h"
#include "Dialogs.h"
#include "ReportBuilder.h"
#include "ReportDesigner.h"
#include "ReportPreview.h"
#include "ReportProgress.h"
#include "ReportTemplate.h"

#include <QFileInfo>

// Owned through the raw pointer d: created by the constructor, deleted by the destructor; copying
// is deleted, so there is a single owner.
struct Report::Impl {
    QString title;
    DataSource* data = nullptr;
    QString fileName;
    ReportTemplate content;
};

Report::Report(QString title, DataSource* data) : d(new Impl) {
    d->title = std::move(title);
    d->data = data;
}

Report::~Report() {
    delete d;
}

const QString& Report::title() const {
    return d->title;
}
DataSource* Report::dataSource() const {
    return d->data;
}
RecordSet* Report::recordSet() const {
    return d->data ? d->data->dataSet() : nullptr;
}
const QString& Report::fileName() const {
    return d->fileName;
}
ReportTemplate& Report::content() {
    return d->content;
}
const ReportTemplate& Report::content() const {
    return d->content;
}
bool Report::hasPages() const {
    return d->content.hasPage();
}
void Report::setContent(const ReportTemplate& content) {
    d->content = content;
}
void Report::setFileName(const QString& fileName) {
    d->fileName = fileName;
}

void Report::loadFromFile(const QString& fileName) {
    // A missing file leaves both content and file name as they were.
    if (!QFileInfo::exists(fileName))
        return; // the report keeps what it had
    d->content = ReportTemplate::readFile(fileName);
    // Set only after readFile returned, so a read that throws leaves the old name and content.
    d->fileName = fileName;
}

void Report::showReport(QWidget* parent) {
    if (!hasPages())
        return;
    RecordSet* rs = recordSet();
    if (!rs)
        throw DatabaseError(QStringLiteral("%1 raporunun bağlı olduğu kayıt kümesi yok").arg(d->title));

    ReportProgress progress(d->title, parent);
    progress.show();
    ReportBuilder::Result result;
    try {
        // The callback returns progress.step's answer, so the progress window decides whether the
        // walk goes on.
        result = ReportBuilder::run(d->content, *rs, d->title,
                                    [&](int done, int total) { return progress.step(done, total); });
    } catch (...) {
        progress.hide(); // a template error: the error box, and no preview
        throw;
    }
    // Cancelled by the user: the built pages are dropped and nothing is shown.
    if (result.cancelled)
        return;
    // The preview opens on page one: it is laid out here, record by record, where "İptal" still works.
    while (result.pages && !result.pages->pageReady(0)) {
        // Each round lays out a little more, then reports the page count; a false answer from
        // layingOut abandons the preview.
        result.pages->layoutFor(20);
        if (!progress.layingOut(result.pages->pageCount()))
            return;
    }
    // An error with pages still leads to the preview of what was built, after the message.
    if (!result.error.isEmpty()) {
        Dialogs::showException(result.error);
        progress.waitAfterError(result.error);
    }
    progress.hide();
    // No pages when the walk failed before any record was captured.
    if (!result.pages)
        return;
    // The preview takes ownership of the pages.
    ReportPreview preview(std::move(result.pages), d->title, parent);
    preview.exec();
}

void Report::designReport(QWidget* parent) {
    if (!hasPages())
        d->content = ReportTemplate::blank(); // and it stays, as an empty page, after the designer
    ReportDesigner designer(*this, parent);
    designer.exec();
}
