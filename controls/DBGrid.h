#pragma once

#include "DataSource.h"

#include <QFont>
#include <QPointer>
#include <QTableView>

class DBGridModel;

// A grid over a record set's result. It reads only the rows it shows. A click moves the cursor; Ctrl+Delete
// asks "Delete record?" and deletes. With in-place editing on: typing or F2 edits a cell, Insert, Down on the
// last row and Tab from the last cell append, Esc restores the cell and a second Esc cancels the record.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        int width = 64;
        QFont font;        // default-constructed: the grid's own font
        bool hasFont = false;
    };

    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    void setDataSource(DataSource* ds);
    DataSource* dataSource() const { return ds_; }
    void setColumns(const QList<Column>& columns);
    const QList<Column>& columns() const;
    void setEditing(bool on); // in-place editing
    bool editing() const { return editing_; }

    // Shows a column's cells through a mapping (the user grid masks passwords); nullptr restores.
    using Display = std::function<QVariant(const QVariant&)>;
    void setColumnDisplay(const QString& field, Display d);
    // Lets a column vet a typed value before it is written (throw DatabaseError to refuse).
    using Writer = std::function<QVariant(const QVariant&)>;
    void setColumnWriter(const QString& field, Writer w);

Q_SIGNALS:
    void doubleClickedRecord(); // after the double-click's first click has moved the cursor

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QPointer<DataSource> ds_;
    DBGridModel* model_;
    bool editing_ = false;
    bool syncing_ = false;
    friend class DBGridModel;
};
