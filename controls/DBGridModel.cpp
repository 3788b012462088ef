/*
 * Exposes a record set's display rows as a Qt table model and turns data source notifications into
 * the narrowest model signals it can. setDataSource wires the source's signals to sync,
 * onResultReset and resetAll. Each of these compares the record set with what views were last told
 * (rows_, shownCursor_, shownDisplayCursor_, shownState_) and emits row-range changes, single-row
 * inserts or removals, or a reset. Results longer than the threshold become a window of span_ rows
 * from offset_: placeWindow moves it to keep the cursor in view, and setOffset moves it when the
 * grid scrolls. Cells are read through data, and edits reach the cursor's record through setData
 * and writeCell.
 */
#include "DBGridModel.h"

#include "Guard.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Above this many rows a view is given a window; a header lays out 20,000 rows in about 30 µs.
int threshold = 20000;
} // namespace

int DBGridModel::windowThreshold() {
    return threshold;
}

void DBGridModel::setWindowThreshold(int rows) {
    // Values below 1 become 1, so setWindowThreshold(0) windows any result of 2 or more rows; the
    // new value is first compared against displayRows() at the next resetAll or sync.
    threshold = std::max(1, rows);
}

const QString DBGridModel::BrowseMark = QStringLiteral("\u25B6");
const QString DBGridModel::EditMark = QStringLiteral("I");
const QString DBGridModel::InsertMark = QStringLiteral("*");

DBGridModel::DBGridModel(QObject* parent) : QAbstractTableModel(parent) {}

RecordSet* DBGridModel::recordSet() const {
    return ds_ ? ds_->dataSet() : nullptr;
}

void DBGridModel::setDataSource(DataSource* ds) {
    // Every earlier connection is dropped first, so an old source no longer drives this model
    // after a switch.
    for (const auto& c : links_)
        disconnect(c);
    links_.clear();
    ds_ = ds;
    if (ds) {
        // Moves, field writes and state switches repaint only cursor rows through sync(false); a
        // new result goes through onResultReset; a swapped data set or the source's destruction
        // rebuilds the columns.
        links_ << connect(ds, &DataSource::resultReset, this, &DBGridModel::onResultReset)
               << connect(ds, &DataSource::recordMoved, this, [this] { sync(false); })
               << connect(ds, &DataSource::fieldWritten, this, [this] { sync(false); })
               << connect(ds, &DataSource::stateSwitched, this, [this] { sync(false); })
               << connect(ds, &DataSource::dataSetChanged, this, &DBGridModel::resetAll)
               << connect(ds, &QObject::destroyed, this, &DBGridModel::resetAll);
    }
    // Runs for a null source too, so the views drop the previous source's rows and columns.
    resetAll();
}

void DBGridModel::setColumns(const QList<DBGridColumn>& columns) {
    userColumns_ = columns;
    // Any column change is a full reset; an empty list falls back to defaultColumns.
    resetAll();
}

void DBGridModel::setColumnDisplay(const QString& field, Display d) {
    if (d)
        displays_.insert(field, std::move(d));
    else
        displays_.remove(field);
    // Only DisplayRole is announced, because a display mapping changes shown text, not fonts; with
    // no rows or columns there is no valid index range to report.
    if (rows_ > 0 && !columns_.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, columns_.size() - 1), {Qt::DisplayRole});
}

// A writer is only consulted in writeCell, so nothing shown changes and no signal is needed.
void DBGridModel::setColumnWriter(const QString& field, Writer w) {
    if (w)
        writers_.insert(field, std::move(w));
    else
        writers_.remove(field);
}

void DBGridModel::setEditable(bool on) {
    editable_ = on;
}

DataSetState DBGridModel::rsState() const {
    const RecordSet* rs = recordSet();
    return rs ? rs->state() : DataSetState::Closed;
}

int DBGridModel::displayRows() const {
    const RecordSet* rs = recordSet();
    return rs && rs->active() ? rs->displayRowCount() : 0;
}

int DBGridModel::displayCursor() const {
    const RecordSet* rs = recordSet();
    if (!rs || !rs->active())
        return -1;
    // While inserting, the new record is the extra last display row, whatever currentIndex
    // reports.
    if (rs->state() == DataSetState::Insert)
        return displayRows() - 1;
    return rs->currentIndex();
}

int DBGridModel::cursorRow() const {
    const int c = displayCursor();
    if (c < 0)
        return -1;
    // With offset_ 1000 and rows_ 32, display row 1010 is model row 10, while display row 1050
    // gives 50, past the window, so -1.
    const int row = c - offset_;
    return row >= 0 && row < rows_ ? row : -1;
}

bool DBGridModel::isInsertRow(int row) const {
    return rsState() == DataSetState::Insert && isLastRow(row);
}

bool DBGridModel::isLastRow(int row) const {
    // Compares display rows, so the answer is the same with or without a window.
    return row >= 0 && displayRow(row) == displayRows() - 1;
}

int DBGridModel::windowRows() const {
    const int total = displayRows();
    // The min stops the count at the result's end, e.g. span 32 with only 20 display rows left
    // after offset_ gives 20.
    return windowed_ ? std::min(span_, total - offset_) : total;
}

bool DBGridModel::placeWindow() {
    const int before = offset_;
    if (!windowed_) {
        offset_ = 0;
        return before != 0;
    }
    const int total = displayRows();
    // last is the highest offset that still fills the window: 100,000 rows and span 32 give
    // 99,968.
    const int last = std::max(0, total - span_);
    int first = std::clamp(offset_, 0, last);
    // The window follows the cursor only when it moved since the views were last told, so
    // scrolling away from a still cursor is not undone. With span 32 and first 100, a cursor at
    // 140 gives first 109, making it the window's last row; a cursor at 90 gives first 90.
    if (const int c = displayCursor(); c >= 0 && c != shownDisplayCursor_) {
        if (c < first)
            first = c;
        else if (c >= first + span_)
            first = c - span_ + 1;
    }
    offset_ = std::clamp(first, 0, last);
    return offset_ != before;
}

// Ignored unless windowed; the requested offset is clamped into 0..total-span.
void DBGridModel::setOffset(int first) {
    if (!windowed_)
        return;
    first = std::clamp(first, 0, std::max(0, displayRows() - span_));
    if (first == offset_)
        return;
    offset_ = first;
    // The same display cursor now sits on another model row, or outside the window, so the shown
    // cursor row is taken again.
    shownCursor_ = cursorRow();
    if (rows_ > 0 && !columns_.isEmpty()) {
        // Every model row now shows a different record, so the whole window and its vertical
        // header are announced.
        Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, int(columns_.size()) - 1));
        Q_EMIT headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    }
    Q_EMIT windowMoved();
    Q_EMIT cursorRowChanged();
}

void DBGridModel::setSpan(int rows) {
    // A span below 1 is raised to 1.
    rows = std::max(1, rows);
    if (rows == span_)
        return;
    span_ = rows;
    // A new span changes windowRows, so sync(true) replaces the rows; unwindowed, span has no
    // effect.
    if (windowed_)
        sync(true);
}

// Every field of the record set's table that is not large becomes a column whose field and title
// are both its name.
QList<DBGridColumn> DBGridModel::defaultColumns() const {
    QList<DBGridColumn> cols;
    if (const RecordSet* rs = recordSet(); rs && rs->table()) {
        for (const FieldDef& f : rs->table()->fields)
            if (!f.isLarge())
                cols.append({f.name, f.name});
    }
    return cols;
}

// A full reset loses the views' column sizes and order, so it is kept for a change of the column set;
// a new result of the same query shape only changes rows.
void DBGridModel::resetAll() {
    beginResetModel();
    const RecordSet* rs = recordSet();
    // Records which table the default columns came from, so onResultReset can tell when a result
    // has a different table.
    defaultsFor_ = rs ? rs->table() : nullptr;
    columns_ = userColumns_.isEmpty() ? defaultColumns() : userColumns_;
    // Whether to window is decided again from the result's length at each reset.
    windowed_ = displayRows() > threshold;
    offset_ = 0;
    // Set to -1 before placeWindow so the cursor counts as moved and the window is placed around
    // it.
    shownDisplayCursor_ = -1;
    placeWindow();
    rows_ = windowRows();
    shownCursor_ = cursorRow();
    shownDisplayCursor_ = displayCursor();
    shownState_ = rsState();
    endResetModel();
    // Emitted after endResetModel, so listeners apply widths and fonts to columns that already
    // exist.
    Q_EMIT columnsReset();
    Q_EMIT windowMoved();
    Q_EMIT cursorRowChanged();
}

void DBGridModel::onResultReset() {
    const RecordSet* rs = recordSet();
    // Only automatic columns depend on the table: a new table with defaults rebuilds them, while
    // user columns or the same table keep the view's column layout and replace rows only.
    if (userColumns_.isEmpty() && rs && rs->table() && rs->table() != defaultsFor_)
        resetAll();
    else
        sync(true);
}

void DBGridModel::remember(DataSetState state) {
    shownCursor_ = cursorRow();
    shownDisplayCursor_ = displayCursor();
    shownState_ = state;
}

// A new result's rows replace the old through one model reset (a header inserts or removes a million
// rows one by one, but lays out a reset at once).
void DBGridModel::replaceRows(int rows, DataSetState state) {
    // Brackets the model reset with its own pair of signals; unlike resetAll, no columnsReset is
    // emitted, so columns stay as arranged.
    Q_EMIT rowsAboutToBeReplaced();
    beginResetModel();
    rows_ = rows;
    // Remembered between begin and end, so views reloading after endResetModel read the new cursor
    // row and state.
    remember(state);
    endResetModel();
    Q_EMIT rowsReplaced();
    Q_EMIT windowMoved();
    Q_EMIT cursorRowChanged();
}

// Through a window every change is told for its few rows at once; the window follows the cursor.
void DBGridModel::syncWindow(bool newResult) {
    // Checked again here, so a result that dropped to the threshold or below leaves windowed mode.
    const bool windowed = displayRows() > threshold;
    const DataSetState state = rsState();
    const int oldCursor = shownCursor_;
    if (newResult)
        shownDisplayCursor_ = -1; // a new result shows its cursor wherever the window was
    const bool wasWindowed = windowed_;
    windowed_ = windowed;
    const bool moved = placeWindow();
    const int newRows = windowRows();
    // Entering or leaving windowing, or a change in the window's length, needs a reset; otherwise
    // the row count stands and data signals are enough.
    if (windowed != wasWindowed || newRows != rows_) {
        replaceRows(newRows, state);
        return;
    }
    remember(state);
    if (rows_ > 0 && !columns_.isEmpty()) {
        const int lastColumn = int(columns_.size()) - 1;
        // A moved window or a new result changes every shown record; otherwise only the old and
        // new cursor rows change, for their cells and their marks.
        if (moved || newResult) {
            Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, lastColumn));
            Q_EMIT headerDataChanged(Qt::Vertical, 0, rows_ - 1);
        } else {
            for (int r : {oldCursor, shownCursor_}) {
                if (r < 0 || r >= rows_)
                    continue;
                Q_EMIT dataChanged(index(r, 0), index(r, lastColumn));
                Q_EMIT headerDataChanged(Qt::Vertical, r, r);
            }
        }
    }
    Q_EMIT windowMoved(); // the result's length may have changed: the scroll bar follows
    Q_EMIT cursorRowChanged();
}

void DBGridModel::sync(bool allRows) {
    // Once windowed, every sync goes through syncWindow, which alone decides when to leave the
    // window.
    if (windowed_ || displayRows() > threshold) {
        syncWindow(allRows);
        return;
    }
    const int newRows = displayRows();
    const DataSetState state = rsState();
    const int oldCursor = shownCursor_;
    if (newRows != rows_) {
        // The insert row coming or going is the one count change that touches only the cursor's rows.
        const bool insertRowCame =
            newRows == rows_ + 1 && state == DataSetState::Insert && shownState_ != DataSetState::Insert;
        const bool insertRowWent =
            newRows == rows_ - 1 && shownState_ == DataSetState::Insert && state != DataSetState::Insert;
        // Any other count change may shift what each row shows, so every row is repainted.
        if (!insertRowCame && !insertRowWent)
            allRows = true;
        // A jump of more than one row is a reset; a one-row difference becomes an insert or
        // removal at the end, so views keep their scroll and selection.
        if (std::abs(newRows - rows_) > 1) {
            replaceRows(newRows, state);
            return;
        }
        if (newRows > rows_) {
            beginInsertRows({}, rows_, newRows - 1);
            rows_ = newRows;
            endInsertRows();
        } else {
            beginRemoveRows({}, newRows, rows_ - 1);
            rows_ = newRows;
            endRemoveRows();
        }
    }
    remember(state);
    if (rows_ > 0 && !columns_.isEmpty()) {
        const int lastColumn = int(columns_.size()) - 1;
        if (allRows) {
            Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, lastColumn));
            // Only the cursor's rows carry a row mark; a header walks every section it is told of.
            for (int r : {oldCursor, shownCursor_})
                if (r >= 0 && r < rows_)
                    Q_EMIT headerDataChanged(Qt::Vertical, r, r);
        } else {
            // When the cursor stayed, the second entry is -1 so that row is announced only once.
            const int touched[] = {oldCursor, shownCursor_ == oldCursor ? -1 : shownCursor_};
            for (int r : touched) {
                if (r < 0 || r >= rows_)
                    continue;
                Q_EMIT dataChanged(index(r, 0), index(r, lastColumn));
                Q_EMIT headerDataChanged(Qt::Vertical, r, r);
            }
        }
    }
    // No windowMoved here: this path runs only without a window.
    Q_EMIT cursorRowChanged();
}

int DBGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DBGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DBGridModel::data(const QModelIndex& index, int role) const {
    // Indexes outside the current rows or columns give an empty variant.
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_.size())
        return {};
    const DBGridColumn& col = columns_.at(index.column());
    // Fonts are answered before the record set is checked, so a column font applies even with no
    // active record set.
    if (role == Qt::FontRole)
        return col.hasFont ? QVariant(col.font) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    RecordSet* rs = recordSet();
    if (!rs || !rs->active())
        return {};
    const auto display = displays_.constFind(col.field);
    // What a display mapping shows is not what the field holds (a masked password), so its editor
    // starts empty: typing sets a new value.
    if (role == Qt::EditRole && display != displays_.cend())
        return QString();
    QVariant v;
    // The cursor's row is read from the record buffer, so unsaved edits and the insert row show;
    // other rows are read from stored rows by display row.
    if (index.row() == shownCursor_) {
        v = rs->value(col.field);
    } else {
        // A paint must never throw: a row that cannot be read shows empty and is read again next time.
        try {
            v = rs->rowValue(displayRow(index.row()), col.field);
        } catch (const std::exception&) {
            return {};
        }
    }
    // The display mapping receives the raw value read above.
    if (display != displays_.cend())
        return (*display)(v);
    return v;
}

QVariant DBGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < columns_.size())
            return columns_.at(section).title;
        return {};
    }
    // Only the cursor's section carries a mark; others show an empty string for DisplayRole and
    // nothing for other roles.
    if (role != Qt::DisplayRole || section != shownCursor_)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    // The mark follows shownState_, the state last told, so the header agrees with the signals
    // sent.
    switch (shownState_) {
    case DataSetState::Insert:
        return InsertMark;
    case DataSetState::Edit:
        return EditMark;
    default:
        return BrowseMark;
    }
}

Qt::ItemFlags DBGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!editable_ || !index.isValid())
        return f;
    const RecordSet* rs = recordSet();
    // A cell is editable only when the grid is, its field is found in the table and the field is
    // not AutoInc; a column naming an unknown field stays read-only.
    const FieldDef* def = rs && rs->table() ? rs->table()->field(columns_.at(index.column()).field) : nullptr;
    if (def && def->type != FieldType::AutoInc)
        f |= Qt::ItemIsEditable;
    return f;
}

int DBGridModel::fieldSize(int column) const {
    const RecordSet* rs = recordSet();
    if (!rs || !rs->table() || column < 0 || column >= columns_.size())
        return 0;
    const FieldDef* def = rs->table()->field(columns_.at(column).field);
    // Only Text fields have a limit: a Text field of size 30 gives 30, any other type 0.
    return def && def->type == FieldType::Text ? def->size : 0;
}

void DBGridModel::writeCell(int column, const QVariant& typed) {
    RecordSet* rs = recordSet();
    if (!rs || column < 0 || column >= columns_.size())
        return;
    const QString& field = columns_.at(column).field;
    QVariant v = typed;
    // The writer runs before edit(), so a writer that throws leaves the record set's state
    // untouched.
    if (const auto w = writers_.constFind(field); w != writers_.cend())
        v = (*w)(typed);
    // Edit is entered only once, so later cells of the same record join the same edit.
    if (!rs->isEditing())
        rs->edit();
    rs->setValue(field, v);
}

// The refusal of a writer or of the record set is shown here; false tells the caller to keep the text.
bool DBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the cursor's row accepts a write, because writeCell writes to the current record, not
    // to the row of the index.
    if (role != Qt::EditRole || !index.isValid() || index.row() != cursorRow())
        return false;
    return guarded([&] { writeCell(index.column(), value); });
}
