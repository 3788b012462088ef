#pragma once

#include "DataSource.h"

#include <QFlags>
#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;

// Record navigator: the buttons a window names, each doing its record set operation and then calling the
// click callback with the button pressed. Prior and Next repeat while held; Delete asks "Delete record?"
// (the callback runs after the question whatever the answer, the delete only on OK). The buttons share
// the navigator's width and never take the focus, so a bound edit keeps its typed text until the save.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    Q_ENUM(Button)

    explicit DBNavigator(QWidget* parent = nullptr);
    ~DBNavigator() override;

    void setDataSource(DataSource* ds);
    DataSource* dataSource() const { return ds_; }
    void setVisibleButtons(const QList<Button>& buttons); // in the order given; all ten by default
    const QList<Button>& visibleButtons() const { return visible_; }
    void setFlat(bool flat);
    bool isFlat() const { return flat_; }
    QToolButton* button(Button b) const; // every button exists; those not named are hidden
    static QString hint(Button b);       // its tooltip and accessible name ("İlk kayıt", ...)

    std::function<void(Button)> onClick; // after each button's action that did not throw

    // What a click does: nothing while the button is disabled; errors go to the exception display.
    void press(Button b);

private:
    void updateEnabled();
    void perform(RecordSet& rs, Button b);
    RecordSet* recordSet() const;

    QPointer<DataSource> ds_;
    QList<QMetaObject::Connection> links_;
    QList<QToolButton*> buttons_; // indexed by Button
    QList<Button> visible_;
    bool flat_ = false;
};
