#pragma once

#include "DataSource.h"

#include <QFlags>
#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;

// Record navigator: the buttons a window names, each doing its record set operation and then calling the
// click callback with the button pressed. Prior and Next repeat while held; Delete asks "Delete record?".
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    Q_ENUM(Button)

    explicit DBNavigator(QWidget* parent = nullptr);

    void setDataSource(DataSource* ds);
    DataSource* dataSource() const { return ds_; }
    void setVisibleButtons(const QList<Button>& buttons); // in the order given
    void setFlat(bool flat);
    QToolButton* button(Button b) const;

    std::function<void(Button)> onClick; // after each button's action that did not throw

    void press(Button b); // what a click does

private:
    void updateEnabled();
    QPointer<DataSource> ds_;
    QList<QToolButton*> buttons_;
    bool flat_ = false;
};
