/*
 * Builds the main menu window, wires its menu actions and speed buttons to handlers that open the
 * other global windows, and runs it as a modal window through its own event loop. ShowModal enters
 * that loop, and closeEvent ends it after FormClose has asked about unsaved plant changes.
 * Kapat1Click sets terminating_ so that the close which follows is accepted without asking. Every
 * handler runs inside guarded, so an exception is shown rather than leaving the slot. The
 * companion library is given libraryMessage at construction, so its questions and messages use the
 * program's own dialogs.
 */
#include "Menuler.h"

#include "Bbilgi2.h"
#include "Bbul.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Guard.h"
#include "Hbilgi.h"
#include "Hbul.h"
#include "MetinAra.h"
#include "Pictures.h"
#include "Unit3.h"
#include "Unit4.h"
#include "about.h"
#include "tnvdll.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QEventLoop>
#include <algorithm>

namespace {
// Shows a window that is not modal; one already visible only comes forward.
void showForm(QWidget* w) {
    // A window whose creation failed stays null and is skipped; a minimised one is restored rather
    // than only shown.
    if (!w)
        return;
    if (w->isMinimized())
        w->showNormal();
    else
        w->show();
    w->raise();
    w->activateWindow();
}

// The companion library asks and tells through the program's own dialogs.
int libraryMessage(int kind, const char* caption, const char* text) {
    // The dialogs take the global main menu as parent, which is still null while this window's
    // constructor runs.
    QWidget* parent = Menuler1;
    const QString c = QString::fromUtf8(caption), t = QString::fromUtf8(text);
    switch (kind) {
    case TNV_QUESTION:
        // The library receives 1 for Yes and 0 for No; errors and plain messages return 0.
        return Dialogs::yesNo(parent, c, t) ? 1 : 0;
    case TNV_ERROR:
        Dialogs::error(parent, c, t);
        return 0;
    default:
        Dialogs::plain(parent, t);
        return 0;
    }
}
} // namespace

TMenuler1::TMenuler1(QWidget* parent) : QMainWindow(parent) {
    // The pictures are loaded before setupUi and before Pictures::font is asked for the window
    // fonts.
    Pictures::ensureLoaded();
    setupUi(this);
    const QFont windowFont = Pictures::font(QStringLiteral("MS Sans Serif"), 11);
    setFont(windowFont);
    const QFont tahoma = Pictures::font(QStringLiteral("Tahoma"), 11);
    for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton5, SpeedButton6})
        b->setFont(tahoma);
    for (QToolButton* b : {SpeedButton3, SpeedButton4})
        b->setFont(windowFont);
    // The buttons keep their designed widths unless a caption needs more in the fonts this system has;
    // then the ones to its right move along.
    int left = SpeedButton1->x();
    for (QToolButton* b :
         {SpeedButton1, SpeedButton2, SpeedButton5, SpeedButton6, SpeedButton3, SpeedButton4}) {
        // For example, buttons of width 75 starting at x 8, where the first caption needs 90, give
        // the first button width 90 and start the second at 98.
        b->setGeometry(left, b->y(), std::max(b->width(), b->sizeHint().width()), b->height());
        left += b->width();
    }
    ControlBar1->setPicture(QPixmap(QStringLiteral(":/pictures/arka-plan.jpg")));
    ImageList1 << QPixmap(QStringLiteral(":/pictures/kelvora-16.png"));

    const auto wire = [this](QAction* a, void (TMenuler1::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    wire(Hastalklar1, &TMenuler1::Hastalklar1Click);
    wire(Bitkiler1, &TMenuler1::Bitkiler1Click);
    wire(Hastalklar2, &TMenuler1::Hastalklar2Click);
    wire(Bitkiler2, &TMenuler1::Bitkiler2Click);
    wire(MetinAra1, &TMenuler1::MetinAra1Click);
    wire(Ayarlar2, &TMenuler1::Ayarlar2Click);
    wire(Hastalklar3, &TMenuler1::Hastalklar3Click);
    wire(Bitkiler3, &TMenuler1::Bitkiler3Click);
    wire(Install1, &TMenuler1::Install1Click);
    wire(YazlmHakknda1, &TMenuler1::YazlmHakknda1Click);
    wire(Tenvaro1, &TMenuler1::Tenvaro1Click);
    wire(Kapat1, &TMenuler1::Kapat1Click);
    // F2 to F5 and Ctrl+F work while this window is active, whichever of its controls has the focus.
    for (QAction* a : {Hastalklar1, Bitkiler1, Hastalklar2, Bitkiler2, MetinAra1})
        a->setShortcutContext(Qt::WindowShortcut);

    const auto wireButton = [this](QToolButton* b, void (TMenuler1::*handler)()) {
        connect(b, &QToolButton::clicked, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    wireButton(SpeedButton1, &TMenuler1::Hastalklar1Click);
    wireButton(SpeedButton2, &TMenuler1::Bitkiler1Click);
    wireButton(SpeedButton5, &TMenuler1::Hastalklar2Click);
    wireButton(SpeedButton6, &TMenuler1::Bitkiler2Click);
    wireButton(SpeedButton3, &TMenuler1::Hakknda1Click);
    wireButton(SpeedButton4, &TMenuler1::Kapat1Click);

    tnv_sethost(libraryMessage);
}

void TMenuler1::ShowModal() {
    // Clears a minimised state and maximises the window, keeping any other state bits.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    // modalLoop_ lets closeEvent quit this loop; terminating_ is cleared so that each run starts
    // out asking again.
    modalLoop_ = &loop;
    terminating_ = false;
    loop.exec(QEventLoop::DialogExec);
    modalLoop_ = nullptr;
    // After the loop quits, the window is hidden, not destroyed, so ShowModal can be called again.
    hide();
}

void TMenuler1::Hastalklar1Click() {
    showForm(HBilgi1);
}

void TMenuler1::Bitkiler1Click() {
    showForm(BBilgi1);
}

void TMenuler1::Hastalklar2Click() {
    showForm(HBul1);
}

void TMenuler1::Bitkiler2Click() {
    showForm(BBul1);
}

void TMenuler1::MetinAra1Click() {
    // A window of its own, kept (with what was typed) until the main menu goes.
    if (!metinAra_)
        metinAra_ = new TMetinAra(this);
    showForm(metinAra_);
    metinAra_->AramaKutusu->setFocus();
    metinAra_->AramaKutusu->selectAll();
}

void TMenuler1::Ayarlar2Click() {
    showForm(AyarForm4);
}

void TMenuler1::Hastalklar3Click() {
    if (!HBilgi1)
        return;
    HBilgi1->frReport1.loadFromFile(QStringLiteral("Hasta.frf"));
    HBilgi1->frReport1.designReport(this);
}

void TMenuler1::Bitkiler3Click() {
    if (!BBilgi1)
        return;
    BBilgi1->frReport1.loadFromFile(QStringLiteral("Bitki.frf"));
    BBilgi1->frReport1.designReport(this);
}

void TMenuler1::Install1Click() {
    _installform();
}

void TMenuler1::Hakknda1Click() {
    if (AboutBox)
        AboutBox->exec();
}

void TMenuler1::YazlmHakknda1Click() {
    Hakknda1Click();
}

void TMenuler1::Tenvaro1Click() {
    Dialogs::plain(this, QStringLiteral("Tenvaro Yazılım"));
}

void TMenuler1::Kapat1Click() {
    // Set before anything closes, so that closeEvent accepts this window's close without
    // FormClose's question.
    terminating_ = true;
    terminateApplication();
    if (Giris1)
        Giris1->close();
}

bool TMenuler1::plantChangesPending() {
    if (!BBilgi1)
        return false;
    // The plant window's "Kaydet" button is looked up by object name; its being enabled means a
    // change not yet saved, the same test as IndexWindowCycle::hasPendingChange.
    const auto* save = BBilgi1->findChild<QAbstractButton*>(QStringLiteral("ToolButton5"));
    return save && save->isEnabled();
}

void TMenuler1::FormClose(CloseAction& Action) {
    if (plantChangesPending()) {
        if (!Dialogs::yesNo(
                this, QStringLiteral("Mesaj"),
                QStringLiteral("Değişiklik yaptınız, Kaydetmediniz!\nÇıkmak istediğinize eminmisiniz?"))) {
            // No: the user wants to stay and save; the program goes on.
            Action = CloseAction::None;
            return;
        }
        Action = CloseAction::Free;
    }
    // With nothing pending, or after a Yes, the login window is closed too.
    if (Giris1)
        Giris1->close();
}

void TMenuler1::closeEvent(QCloseEvent* e) {
    if (terminating_) {
        e->accept();
        return;
    }
    CloseAction action = CloseAction::Hide;
    // Action starts as Hide; a false from guarded or a None from FormClose keeps the window open
    // and the loop running.
    if (!guarded([&] { FormClose(action); }) || action == CloseAction::None) {
        e->ignore();
        return;
    }
    // A freed window would leave its global reference dangling; the program is ending anyway, so it is
    // released with the others at exit.
    e->accept();
    if (modalLoop_)
        modalLoop_->quit();
}
