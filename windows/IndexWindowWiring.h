#pragma once

#include "ConflictQuestion.h"
#include "DBNavigator.h"
#include "FormActivation.h"
#include "Guard.h"

#include <QToolButton>

// The two index windows name their components and handlers alike (ToolButton1 .. ToolButton7 with their
// Click handlers, the record set's six event handlers, FormDeactivate, the four-button navigator); this
// wires them once for both. What each handler does stays in its window.
namespace IndexWindowWiring {

template <class W> void connectHandlers(W* w) {
    const std::pair<QToolButton*, void (W::*)()> clicks[] = {
        {w->ToolButton1, &W::ToolButton1Click}, {w->ToolButton2, &W::ToolButton2Click},
        {w->ToolButton3, &W::ToolButton3Click}, {w->ToolButton4, &W::ToolButton4Click},
        {w->ToolButton5, &W::ToolButton5Click}, {w->ToolButton6, &W::ToolButton6Click},
        {w->ToolButton7, &W::ToolButton7Click}};
    for (const auto& [button, handler] : clicks)
        QObject::connect(button, &QToolButton::clicked, w, [w, h = handler] { guarded([&] { (w->*h)(); }); });

    // A save that meets another writer's change asks the user instead of overwriting it.
    w->ADOQuery1.setConflictResolver(&ConflictQuestion::instance());
    w->ADOQuery1.afterInsert.connect([w] { w->ClientDataSet1AfterInsert(); });
    w->ADOQuery1.afterEdit.connect([w] { w->ClientDataSet1AfterEdit(); });
    w->ADOQuery1.afterPost.connect([w] { w->ClientDataSet1AfterPost(); });
    w->ADOQuery1.afterCancel.connect([w] { w->ClientDataSet1AfterCancel(); });
    w->ADOQuery1.afterDelete.connect([w] { w->ClientDataSet1AfterDelete(); });
    w->ADOQuery1.afterScroll.connect([w] { w->ADOQuery1AfterScroll(); });
    FormActivation::instance().watch(w, {}, [w] { w->FormDeactivate(); });
}

// First, Prior, Next, Last, flat, on the window's data source.
template <class W> void setUpNavigator(W* w) {
    w->DBNavigator1->setVisibleButtons(
        {DBNavigator::First, DBNavigator::Prior, DBNavigator::Next, DBNavigator::Last});
    w->DBNavigator1->setFlat(true);
    w->DBNavigator1->setDataSource(&w->DataSource1);
}

} // namespace IndexWindowWiring
