#include "Hbilgi.h"

#include "Forms.h"
#include "Guard.h"
#include "Hbul.h"
#include "IndexHistoryCommands.h"
#include "IndexWindowWiring.h"
#include "Unit3.h"
#include "WidgetAnchors.h"

THBilgi1::THBilgi1(QWidget* parent) : QWidget(parent), ADOQuery1(Giris1->ADOConnection1) {
    setupUi(this);
    IndexWindowCycle::setUpWindow(this, 822, 567);
    IndexWindowCycle::setUpPages(PageControl1,
                                 IndexWindowCycle::pixelFont(QStringLiteral("Arial"), 12, true));
    IndexWindowCycle::setUpStatusBar(StatusBar1);
    ToolButton5->setEnabled(false);
    ToolButton6->setEnabled(false);

    auto* anchors = new WidgetAnchors(this);
    anchors->add(ToolBar1, WidgetAnchors::Left | WidgetAnchors::Top | WidgetAnchors::Right);
    anchors->add(Bevel1, WidgetAnchors::All);
    anchors->add(Shape2, WidgetAnchors::All);
    anchors->add(Shape1, WidgetAnchors::All);
    anchors->add(PageControl1, WidgetAnchors::All);
    anchors->add(StatusBar1, WidgetAnchors::Left | WidgetAnchors::Right | WidgetAnchors::Bottom);

    cycle_ = std::make_unique<IndexWindowCycle>(
        this, ADOQuery1, IndexWindowCycle::Buttons{ToolButton4, ToolButton5, ToolButton6, ToolButton7},
        StatusBar1);

    DataSource1.setDataSet(&ADOQuery1);
    IndexWindowWiring::setUpNavigator(this);
    for (DBEdit* e : {DBEdit1, DBEdit2})
        e->setDataSource(&DataSource1);
    for (DBMemo* m : {DBMemo1, DBMemo2, DBMemo3, DBMemo4})
        m->setDataSource(&DataSource1);

    IndexWindowWiring::connectHandlers(this);
    // Geçmiş, Silinenler and undo, beside the designed toolbar.
    historyCommands =
        new IndexHistoryCommands(this, ADOQuery1, {DBEdit1, DBEdit2, DBMemo1, DBMemo2, DBMemo3, DBMemo4});

    ADOQuery1.setSql(QStringLiteral("SELECT * FROM Hastalik"));
    // The record set opens while the window is built, on the login window's connection.
    guarded([&] { ADOQuery1.open(); });
}

// The report walks the record set, so afterwards the window stands on the last record of the result.
void THBilgi1::ToolButton1Click() {
    frReport1.loadFromFile(QStringLiteral("Hasta.frf"));
    frReport1.showReport(this);
}

void THBilgi1::ToolButton2Click() {
    close();
}

void THBilgi1::ToolButton3Click() {
    HBul1->show();
    HBul1->raise();
    HBul1->activateWindow();
}

void THBilgi1::ToolButton4Click() {
    ADOQuery1.append();
}

void THBilgi1::ToolButton5Click() {
    cycle_->save();
}

void THBilgi1::ToolButton6Click() {
    ADOQuery1.cancel();
}

void THBilgi1::ToolButton7Click() {
    cycle_->deleteAsked();
}

void THBilgi1::ClientDataSet1AfterInsert() {
    cycle_->showEditing(true);
}

void THBilgi1::ClientDataSet1AfterEdit() {
    cycle_->showEditing(true);
}

// A save does not rewrite the counter here: after a new record it reads -1 until the next move.
void THBilgi1::ClientDataSet1AfterPost() {
    cycle_->showEditing(false);
}

void THBilgi1::ClientDataSet1AfterCancel() {
    cycle_->showEditing(false);
}

void THBilgi1::ClientDataSet1AfterDelete() {
    cycle_->showEditing(false);
}

void THBilgi1::ADOQuery1AfterScroll() {
    cycle_->writeCounter();
}

// A No leaves the change pending: the record set stays in its state and the buttons as they are.
void THBilgi1::FormDeactivate() {
    cycle_->leaveAsked(IndexWindowCycle::LeaveNo::KeepPending);
}
