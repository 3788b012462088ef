/*
 * Drives the modal progress window that a report build polls. The build loop calls step and
 * layingOut; at most every 40 ms, and always on the last record, they update the bar and text and
 * pump events so the window can paint and the cancel button can work. Each call then returns false
 * once cancelled. While building, reject only records the cancel and hides the window, so the loop
 * sees it at its next call. waitAfterError runs a nested exec that reject ends.
 */
#include "ReportProgress.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Pumping events at most every 40 ms, about 25 times a second, keeps the window live without
// spending much build time on events.
constexpr int EventsEveryMs = 40;
}

ReportProgress::ReportProgress(const QString& title, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ReportProgress"));
    setWindowTitle(captionFor(title));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setMinimumWidth(380);

    status_ = new QLabel(QStringLiteral("Kayıtlar okunuyor…"), this);
    status_->setObjectName(QStringLiteral("statusLabel"));
    status_->setWordWrap(true);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("progressBar"));
    // A 0..0 range shows a busy indicator until the first step reports a total; layingOut returns
    // the bar to it.
    bar_->setRange(0, 0);
    bar_->setFormat(QStringLiteral("%v / %m"));
    cancel_ = new QPushButton(QStringLiteral("İptal"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel_, &QPushButton::clicked, this, &ReportProgress::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    sinceEvents_.start();
}

bool ReportProgress::step(int done, int total) {
    if (sinceEvents_.elapsed() >= EventsEveryMs || done == total) {
        // qMax keeps a zero total from producing the busy 0..0 range: 0 of 0 records shows an
        // empty 0..1 bar.
        if (bar_->maximum() != total)
            bar_->setRange(0, qMax(total, 1));
        bar_->setValue(done);
        status_->setText(QStringLiteral("Kayıtlar okunuyor: %1 / %2").arg(done).arg(total));
        QCoreApplication::processEvents();
        sinceEvents_.restart();
    }
    return !cancelled_;
}

bool ReportProgress::layingOut(int pages) {
    if (sinceEvents_.elapsed() >= EventsEveryMs) {
        bar_->setRange(0, 0);
        status_->setText(QStringLiteral("Sayfalar hazırlanıyor: %1").arg(pages));
        QCoreApplication::processEvents();
        sinceEvents_.restart();
    }
    return !cancelled_;
}

void ReportProgress::waitAfterError(const QString& message) {
    status_->setText(QStringLiteral("Rapor hazırlanırken hata oluştu:\n%1").arg(message));
    bar_->setRange(0, 1);
    bar_->setValue(0);
    waiting_ = true;
    // If the user cancelled before the error arrived, waiting is skipped and the build returns at
    // once.
    if (!cancelled_)
        exec();
    waiting_ = false;
}

void ReportProgress::reject() {
    cancelled_ = true;
    if (waiting_)
        QDialog::reject();
    else
        hide();
}
