/*
 * Holds the state-dependent behaviour of an index window: the buttons, the counter and the save,
 * delete and leave steps all act on the one record set passed in, while the static helpers only
 * style a window once, at construction. Pending state is read back from the "Kaydet" button, so
 * showEditing, driven by the record set's after-events, must have run for hasPendingChange and
 * leaveAsked to see an edit.
 */
#include "IndexWindowCycle.h"

#include "Dialogs.h"
#include "FormActivation.h"
#include "FormGeometry.h"
#include "PanelStatusBar.h"
#include "RecordSet.h"

#include <QAbstractButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

IndexWindowCycle::IndexWindowCycle(QWidget* window, RecordSet& records, Buttons buttons,
                                   PanelStatusBar* status)
    : window_(window), records_(records), buttons_(buttons), status_(status) {}

QFont IndexWindowCycle::pixelFont(const QString& family, int pixels, bool bold) {
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void IndexWindowCycle::setUpWindow(QWidget* window, int designedWidth, int designedHeight) {
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window->setFont(pixelFont(QStringLiteral("Tahoma"), 11, true));
    // Flat: a plain one-pixel line instead of a sunken 3-D border.
    window->setStyleSheet(
        QStringLiteral("DBEdit, DBMemo { border: 1px solid #000000; background: #ffffff; }"));
    window->resize(FormGeometry::clientFromDesign(designedWidth, designedHeight));
    FormGeometry::centreOnDesktop(window);
}

void IndexWindowCycle::setUpPages(QTabWidget* pages, const QFont& font) {
    pages->setFont(font);
    pages->tabBar()->setAttribute(Qt::WA_Hover);
    pages->tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab:hover { color: #0000c0; }"));
    // A page holds one memo or the picture, which a screen reader names after the page's tab.
    for (int i = 0; i < pages->count(); ++i) {
        // The mnemonic '&' is removed and runs of spaces collapse, so a tab "&Genel  Bilgi" names
        // its page's widgets "Genel Bilgi".
        const QString name = pages->tabText(i).remove(QLatin1Char('&')).simplified();
        for (QWidget* w : pages->widget(i)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            w->setAccessibleName(name);
    }
}

void IndexWindowCycle::setUpStatusBar(PanelStatusBar* status) {
    status->setPanels(4, 50);
    status->setPanelText(0, QStringLiteral("Kayıt:"));
    status->setPanelAlignment(0, Qt::AlignRight);
    status->setPanelBevel(0, false);
    // Panel 0 holds a fixed caption; panels 1 and 2 are named for screen readers because
    // writeCounter fills them with bare numbers.
    status->setPanelName(1, QStringLiteral("Kayıt numarası"));
    status->setPanelName(2, QStringLiteral("Kayıt sayısı"));
}

void IndexWindowCycle::showEditing(bool editing) {
    buttons_.append->setEnabled(!editing);
    buttons_.save->setEnabled(editing);
    buttons_.cancel->setEnabled(editing);
    buttons_.remove->setEnabled(!editing);
}

void IndexWindowCycle::writeCounter() {
    status_->setPanelText(1, QString::number(records_.recNo()));
    status_->setPanelText(2, QString::number(records_.recordCount()));
}

void IndexWindowCycle::save() {
    // If post throws, the message is never reached and the exception passes on to the caller.
    records_.post();
    Dialogs::plain(window_, QStringLiteral("Kayıt Yapıldı!"));
}

void IndexWindowCycle::deleteAsked() {
    if (Dialogs::yesNo(window_, QStringLiteral("Dikkat!"),
                       QStringLiteral("Silmek istediğinize eminmisiniz?")))
        records_.deleteRecord();
}

QString IndexWindowCycle::leaveQuestion() {
    return QStringLiteral("Değişiklik yaptınız, Kaydetmediniz!") + QLatin1Char('\n') +
           QStringLiteral("Kaydetmek istiyormusunuz?");
}

bool IndexWindowCycle::hasPendingChange() const {
    return buttons_.save->isEnabled();
}

void IndexWindowCycle::leaveAsked(LeaveNo no) {
    if (!hasPendingChange())
        return;
    // The question's parent is the form that now holds activation, falling back to this window
    // when there is none or that form is hidden.
    QWidget* over = FormActivation::instance().activeForm();
    if (!over || !over->isVisible())
        over = window_;
    if (Dialogs::yesNo(over, QStringLiteral("Mesaj"), leaveQuestion()))
        records_.post();
    else if (no == LeaveNo::Cancel)
        records_.cancel();
}
