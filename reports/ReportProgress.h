#pragma once

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

// The modal window shown while a report's pages are built ("Rapor hazırlanıyor - " and the title).
// Its cancel button, or closing it, stops the build. After a failed build it stays open, showing what
// went wrong, until the user presses the button or closes it.
class ReportProgress : public QDialog {
    Q_OBJECT
public:
    ReportProgress(const QString& title, QWidget* parent = nullptr);

    static QString captionFor(const QString& title) {
        return QStringLiteral("Rapor hazırlanıyor - ") + title;
    }

    // Reports progress and lets the window answer (at most every few milliseconds); false once cancelled.
    bool step(int done, int total);
    // The same while the first pages are laid out (pages: laid out so far).
    bool layingOut(int pages);
    bool cancelled() const { return cancelled_; }
    // Shows the error in the window and waits until the user dismisses it.
    void waitAfterError(const QString& message);

public Q_SLOTS:
    void reject() override;

private:
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QElapsedTimer sinceEvents_;
    bool cancelled_ = false;
    bool waiting_ = false;
};
