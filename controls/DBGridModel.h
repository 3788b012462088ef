#pragma once

#include "DataSource.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <functional>

// One column of a data grid.
struct DBGridColumn {
    QString field{};
    QString title{};
    int width = 64;
    QFont font{}; // used only when hasFont
    bool hasFont = false;
};

// Adapts a record set to a table model for DBGrid. Rows are the record set's display rows (the result,
// plus the record being inserted as the last row); cells of the cursor's row come from the record buffer,
// all others from the record set's row pages, so only rows a view paints are ever read. Record set
// notifications become row-range signals: a cursor move touches two rows, never the whole model.
//
// A result of more than windowThreshold() rows is shown through a window: the model's rows are the few the
// view has room for, from a first display row (offset) that the grid's own scroll bar sets, and the window
// follows the cursor. A view lays out every row it is given, so this keeps a new result's cost the same on
// a thousand rows and on millions. Model rows and display rows (the record set's, 0-based) are the same
// below the threshold.
class DBGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Display = std::function<QVariant(const QVariant&)>;
    using Writer = std::function<QVariant(const QVariant&)>;

    // The row indicator texts of the vertical header.
    static const QString BrowseMark; // "▶"
    static const QString EditMark;   // "I"
    static const QString InsertMark; // "*"

    explicit DBGridModel(QObject* parent = nullptr);

    void setDataSource(DataSource* ds);
    DataSource* dataSource() const { return ds_; }
    RecordSet* recordSet() const;

    // Without columns the grid shows every short field of the record set's table, titled by its name.
    void setColumns(const QList<DBGridColumn>& columns);
    const QList<DBGridColumn>& columns() const { return columns_; }
    void setColumnDisplay(const QString& field, Display d);
    void setColumnWriter(const QString& field, Writer w);
    void setEditable(bool on);

    // The model row the record set's cursor is on (the insert row while inserting); -1 when there is none
    // or, through a window, when it is outside it.
    int cursorRow() const;
    bool isInsertRow(int row) const;
    bool isLastRow(int row) const; // the last display row (the insert row while inserting)

    // Windowing: results longer than the threshold are shown a window of span rows at a time.
    static int windowThreshold();
    static void setWindowThreshold(int rows); // for tests; affects the next result
    bool windowed() const { return windowed_; }
    int offset() const { return offset_; } // display row of model row 0
    int displayRow(int row) const { return offset_ + row; }
    int totalRows() const { return displayRows(); } // display rows of the whole result
    void setSpan(int rows);                         // rows the view has room for
    int span() const { return span_; }
    void setOffset(int first); // scrolls the window (clamped)

    // Writes a typed value into a column of the cursor's record: the column's writer first, then edit
    // state, then the field. Throws DatabaseError (the writer's refusal or the record set's own).
    void writeCell(int column, const QVariant& typed);
    int fieldSize(int column) const; // the editor's limit in characters; 0 when unlimited

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void cursorRowChanged(); // the model has caught up with a move, an edit or a new result
    void columnsReset();     // the column set changed: widths and fonts are to be applied again
    // A new result replaces the rows through a model reset (a header inserts or removes a million rows
    // one by one, but lays out a reset at once); the columns stay as the user arranged them.
    void rowsAboutToBeReplaced();
    void rowsReplaced();
    void windowMoved(); // the window's offset, its length or the result's length changed

private:
    void onResultReset();
    void sync(bool allRows);
    void syncWindow(bool newResult);
    void remember(DataSetState state); // what the views are told from now: cursor rows and state
    void replaceRows(int rows, DataSetState state);
    void resetAll();
    int displayRows() const;
    int displayCursor() const; // the cursor's display row, or -1
    int windowRows() const;    // model rows for the current result and offset
    bool placeWindow();        // moves the window to hold the cursor; true when the offset changed
    DataSetState rsState() const;
    QList<DBGridColumn> defaultColumns() const;

    QPointer<DataSource> ds_;
    QList<QMetaObject::Connection> links_;
    QList<DBGridColumn> userColumns_;
    QList<DBGridColumn> columns_; // userColumns_, or the defaults of the current table
    const TableDef* defaultsFor_ = nullptr;
    QHash<QString, Display> displays_;
    QHash<QString, Writer> writers_;
    bool editable_ = false;

    // What the views were last told, so that a notification updates only the rows that changed.
    int rows_ = 0;
    int shownCursor_ = -1;
    int shownDisplayCursor_ = -1;
    DataSetState shownState_ = DataSetState::Closed;

    bool windowed_ = false;
    int offset_ = 0;
    int span_ = 32;
};
