/*
 * Builds and runs the plant index window. The constructor sets fonts and resize anchors, gives the
 * toolbar's new, save, cancel and delete buttons to an IndexWindowCycle, wires the data controls
 * and the history commands to one DataSource over the Bitkiler record set, and then opens that
 * record set. The toolbar and record-set handlers mostly forward to the cycle, which writes the
 * record counter and shows the editing state. The Resim picture field is loaded from a file,
 * cleared, or shown in the Resim1 viewer, from the image's pop-up menu or by a double-click.
 */
#include "Bbilgi2.h"

#include "Bbul.h"
#include "Forms.h"
#include "Guard.h"
#include "IndexHistoryCommands.h"
#include "IndexWindowWiring.h"
#include "PictureFileDialog.h"
#include "Resim.h"
#include "Unit3.h"
#include "WidgetAnchors.h"

// ADOQuery1 is built on the login window's connection, so Giris1 must exist before this window is
// constructed.
TBBilgi1::TBBilgi1(QWidget* parent) : QWidget(parent), ADOQuery1(Giris1->ADOConnection1) {
    setupUi(this);
    IndexWindowCycle::setUpWindow(this, 911, 603);
    IndexWindowCycle::setUpPages(PageControl1,
                                 IndexWindowCycle::pixelFont(QStringLiteral("Tahoma"), 11, true));
    const QFont memoFont = IndexWindowCycle::pixelFont(QStringLiteral("Arial"), 12, true);
    for (DBMemo* m : {DBMemo1, DBMemo2, DBMemo3, DBMemo5})
        m->setFont(memoFont);
    DBMemo4->setFont(IndexWindowCycle::pixelFont(QStringLiteral("Arial"), 13, true));
    IndexWindowCycle::setUpStatusBar(StatusBar1);
    // Save and cancel start disabled, because no record is being edited yet.
    ToolButton5->setEnabled(false);
    ToolButton2->setEnabled(false);

    auto* anchors = new WidgetAnchors(this);
    anchors->add(ToolBar1, WidgetAnchors::Left | WidgetAnchors::Top | WidgetAnchors::Right);
    anchors->add(Bevel1, WidgetAnchors::All);
    anchors->add(Shape1, WidgetAnchors::All);
    anchors->add(DBEdit4, WidgetAnchors::Left | WidgetAnchors::Top | WidgetAnchors::Right);
    anchors->add(DBEdit5, WidgetAnchors::Left | WidgetAnchors::Top | WidgetAnchors::Right);
    anchors->add(PageControl1, WidgetAnchors::All);
    anchors->add(Label12, WidgetAnchors::Left | WidgetAnchors::Bottom);
    anchors->add(DBEdit6, WidgetAnchors::Left | WidgetAnchors::Right | WidgetAnchors::Bottom);
    anchors->add(StatusBar1, WidgetAnchors::Left | WidgetAnchors::Right | WidgetAnchors::Bottom);

    // The cycle receives the new, save, cancel and delete buttons, in that order, together with
    // the status bar it writes into.
    cycle_ = std::make_unique<IndexWindowCycle>(
        this, ADOQuery1, IndexWindowCycle::Buttons{ToolButton4, ToolButton5, ToolButton2, ToolButton6},
        StatusBar1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ResimEkle1 = PopupMenu1->addAction(QStringLiteral("Resim Ekle"));
    ResimEkle1->setObjectName(QStringLiteral("ResimEkle1"));
    ResimSil1 = PopupMenu1->addAction(QStringLiteral("Resim Sil"));
    ResimSil1->setObjectName(QStringLiteral("ResimSil1"));
    TamEkran1 = PopupMenu1->addAction(QStringLiteral("Tam Ekran"));
    TamEkran1->setObjectName(QStringLiteral("TamEkran1"));
    DBImage1->setPopupMenu(PopupMenu1);

    // No caption of its own: the system's default. Every format the program shows first, then the
    // design's own seven entries as they were.
    OpenPictureDialog1.filters = {
        PictureFileDialog::allPicturesFilter(),
        QStringLiteral("All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)"),
        QStringLiteral("JPEG Image File (*.jpg)"),
        QStringLiteral("JPEG Image File (*.jpeg)"),
        QStringLiteral("Bitmaps (*.bmp)"),
        QStringLiteral("Icons (*.ico)"),
        QStringLiteral("Enhanced Metafiles (*.emf)"),
        QStringLiteral("Metafiles (*.wmf)"),
    };
    OpenPictureDialog1.pictureMode = true;

    // Every data control below, the report and the search window's grid all read the record set
    // through this one source.
    DataSource1.setDataSet(&ADOQuery1);
    IndexWindowWiring::setUpNavigator(this);
    DBNavigator1->onClick = [this](DBNavigator::Button b) { DBNavigator1Click(b); };
    for (DBEdit* e : {DBEdit3, DBEdit4, DBEdit5, DBEdit6})
        e->setDataSource(&DataSource1);
    for (DBMemo* m : {DBMemo1, DBMemo2, DBMemo3, DBMemo4, DBMemo5})
        m->setDataSource(&DataSource1);
    DBImage1->setDataSource(&DataSource1);

    IndexWindowWiring::connectHandlers(this);
    // Geçmiş, Silinenler and undo, beside the designed toolbar.
    historyCommands = new IndexHistoryCommands(
        this, ADOQuery1, {DBEdit3, DBEdit4, DBEdit5, DBEdit6, DBMemo1, DBMemo2, DBMemo3, DBMemo4, DBMemo5});
    connect(DBImage1, &DBImage::doubleClicked, this, [this] { guarded([&] { DBImage1DblClick(); }); });
    connect(ResimEkle1, &QAction::triggered, this, [this] { guarded([&] { ResimEkle1Click(); }); });
    connect(ResimSil1, &QAction::triggered, this, [this] { guarded([&] { ResimSil1Click(); }); });
    connect(TamEkran1, &QAction::triggered, this, [this] { guarded([&] { TamEkran1Click(); }); });

    // Lists every plant; the search window later replaces this query with a prefix search on one
    // name field.
    ADOQuery1.setSql(QStringLiteral("SELECT * FROM Bitkiler"));
    // The record set opens while the window is built, on the login window's connection.
    guarded([&] { ADOQuery1.open(); });
}

// The report walks the record set, so afterwards the window stands on the last record of the result.
void TBBilgi1::ToolButton1Click() {
    // The report definition Bitki.frf is loaded again on every press, so a changed file takes
    // effect without reopening the window.
    frReport1.loadFromFile(QStringLiteral("Bitki.frf"));
    frReport1.showReport(this);
}

void TBBilgi1::ToolButton2Click() {
    ADOQuery1.cancel();
}

void TBBilgi1::ToolButton3Click() {
    // The search window is shared; show, raise and activate bring it to the front even when it is
    // already open.
    BBul1->show();
    BBul1->raise();
    BBul1->activateWindow();
}

void TBBilgi1::ToolButton4Click() {
    ADOQuery1.append();
}

void TBBilgi1::ToolButton5Click() {
    cycle_->save();
}

void TBBilgi1::ToolButton6Click() {
    cycle_->deleteAsked();
}

void TBBilgi1::ToolButton7Click() {
    close();
}

// Every press rewrites the counter, whether or not the cursor moved.
void TBBilgi1::DBNavigator1Click(DBNavigator::Button) {
    cycle_->writeCounter();
}

void TBBilgi1::ClientDataSet1AfterInsert() {
    cycle_->showEditing(true);
}

void TBBilgi1::ClientDataSet1AfterEdit() {
    cycle_->showEditing(true);
}

// Unlike the disease window, a save rewrites the counter at once (a new plant gets its number).
void TBBilgi1::ClientDataSet1AfterPost() {
    cycle_->writeCounter();
    cycle_->showEditing(false);
}

void TBBilgi1::ClientDataSet1AfterCancel() {
    cycle_->showEditing(false);
}

void TBBilgi1::ClientDataSet1AfterDelete() {
    cycle_->showEditing(false);
}

void TBBilgi1::ADOQuery1AfterScroll() {
    cycle_->writeCounter();
}

// Unlike the disease window, a No drops the pending change.
void TBBilgi1::FormDeactivate() {
    cycle_->leaveAsked(IndexWindowCycle::LeaveNo::Cancel);
}

void TBBilgi1::DBImage1DblClick() {
    // The record goes into edit state before the dialog opens, so the picture becomes part of the
    // pending change and is kept only when saved.
    ADOQuery1.edit();
    const QString file = Dialogs::instance().openFile(this, OpenPictureDialog1);
    if (file.isEmpty()) {
        // The record stays in edit state although nothing changed.
        Dialogs::error(this, QStringLiteral("Dikkat"), QStringLiteral("Resim Seçilmedi!"));
        return;
    }
    ADOQuery1.loadFromFile(QStringLiteral("Resim"), file);
}

void TBBilgi1::ResimEkle1Click() {
    // The menu's add entry follows the double-click path, including the warning when no file is
    // chosen.
    DBImage1DblClick();
}

void TBBilgi1::ResimSil1Click() {
    // Clearing also needs edit state; the removal stays pending until the record is saved or
    // cancelled.
    ADOQuery1.edit();
    ADOQuery1.clearField(QStringLiteral("Resim"));
}

void TBBilgi1::TamEkran1Click() {
    // The viewer gets the picture shown in the image control at this moment.
    Resim1->Image1->setPicture(DBImage1->picture());
    Resim1->show();
    Resim1->raise();
    Resim1->activateWindow();
}
