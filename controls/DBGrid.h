#pragma once

#include "DBGridModel.h"
#include "DataSource.h"

#include <QFont>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>

class QScrollBar;
#include <functional>

// A grid over a record set's result. It reads only the rows it shows. The current row follows the record
// set's cursor and a click (or a cursor key) moves the cursor. Ctrl+Delete asks "Delete record?" and
// deletes; Esc cancels a pending insert or edit; an untouched insert is cancelled when the grid loses
// the focus. With in-place editing on: typing or F2 edits a cell, Tab moves from cell to cell, Insert and
// Down on the last row append (the new row starts in the first column), Tab from the last cell of the last
// row saves the row but adds none, the first Esc restores the cell and the next cancels the record; moving
// to another row saves it. A save or move made elsewhere first writes the
// cell being typed (the grid is one of its data source's field editors); a refusal stops it.
// A result longer than DBGridModel::windowThreshold() is shown through a window of the rows that fit, with a
// scroll bar of the grid's own over the whole result (windowScrollBar()).
class DBGrid : public QTableView, private FieldEditor {
    Q_OBJECT
public:
    using Column = DBGridColumn;

    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    void setDataSource(DataSource* ds);
    DataSource* dataSource() const { return ds_; }
    void setColumns(const QList<Column>& columns);
    const QList<Column>& columns() const;
    void setEditing(bool on); // in-place editing
    bool editing() const { return editing_; }
    DBGridModel* gridModel() const { return model_; }

    // Shows a column's cells through a mapping (the user grid masks passwords); nullptr restores.
    // A column with a mapping opens its editor empty, since what it shows is not what it stores.
    using Display = DBGridModel::Display;
    void setColumnDisplay(const QString& field, Display d);
    // Lets a column vet or transform a typed value before it is written (throw DatabaseError to refuse;
    // the text then stays in the cell's editor and the record stays in its state).
    using Writer = DBGridModel::Writer;
    void setColumnWriter(const QString& field, Writer w);

    QLineEdit* cellEditor() const { return editor_; }    // the open in-place editor, if any
    QScrollBar* windowScrollBar() const { return bar_; } // shown while the result is windowed

Q_SIGNALS:
    void doubleClickedRecord(); // after the double-click's first click has moved the cursor

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyboardSearch(const QString& search) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    using QTableView::edit;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void updateGeometries() override;
    void wheelEvent(QWheelEvent* e) override;

private:
    class Delegate;
    friend class Delegate;

    RecordSet* recordSet() const;
    void writeToField() override; // the editor's typed text into its field; throws when refused
    void followCursor();
    void applyColumns();
    void fitRowsToFont();
    bool moveToRow(int row); // moves the record set's cursor; false when it did not move there
    bool commitEditor();     // writeToField() with the refusal shown; false when refused
    void refreshEditor();    // a cancel elsewhere takes back what the editor holds
    void beginCellChange();  // the first change typed into a cell puts the record into edit state
    void cancelOnExit();     // drops an untouched insert once the focus has left the grid
    void confirmAndDelete();
    bool atLastCell(const QModelIndex& index) const;
    void saveAtEnd();
    void followWindow(); // the window's scroll bar follows the model's window
    void placeBar();     // shows the grid's bar or the view's own, as the result needs
    void fitSpan();      // the window holds the rows the viewport has room for
    int firstVisualColumn() const;
    int lastVisualColumn() const;

    QPointer<DataSource> ds_;
    QList<QMetaObject::Connection> links_;
    DBGridModel* model_;
    QScrollBar* bar_;
    QPointer<QLineEdit> editor_;
    QPersistentModelIndex editIndex_;
    QByteArray columnLayout_; // the columns' widths and order while the rows are replaced
    QString refusedText_;     // the editor text last refused, so one refusal is not reported twice
    bool editing_ = false;
    bool syncing_ = false;
    bool committing_ = false; // a refusal's message box takes the focus and would commit again
    bool refused_ = false;    // the commit just attempted was refused: keep the editor open
    bool moving_ = false;     // a move of ours is under way: follow the cursor once it is done
    bool justMoved_ = false;  // the press moved to another row: it does not also open an editor
    bool placing_ = false;    // the scroll bar is being placed, or set from the model
    bool barPending_ = false; // placeBar() is queued
};
