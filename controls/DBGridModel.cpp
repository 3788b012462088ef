#include "DBGridModel.h"

#include "Guard.h"

#include <cstdlib>

const QString DBGridModel::BrowseMark = QStringLiteral("\u25B6");
const QString DBGridModel::EditMark = QStringLiteral("I");
const QString DBGridModel::InsertMark = QStringLiteral("*");

DBGridModel::DBGridModel(QObject* parent) : QAbstractTableModel(parent) {}

RecordSet* DBGridModel::recordSet() const {
    return ds_ ? ds_->dataSet() : nullptr;
}

void DBGridModel::setDataSource(DataSource* ds) {
    for (const auto& c : links_)
        disconnect(c);
    links_.clear();
    ds_ = ds;
    if (ds) {
        links_ << connect(ds, &DataSource::resultReset, this, &DBGridModel::onResultReset)
               << connect(ds, &DataSource::recordMoved, this, [this] { sync(false); })
               << connect(ds, &DataSource::fieldWritten, this, [this] { sync(false); })
               << connect(ds, &DataSource::stateSwitched, this, [this] { sync(false); })
               << connect(ds, &DataSource::dataSetChanged, this, &DBGridModel::resetAll)
               << connect(ds, &QObject::destroyed, this, &DBGridModel::resetAll);
    }
    resetAll();
}

void DBGridModel::setColumns(const QList<DBGridColumn>& columns) {
    userColumns_ = columns;
    resetAll();
}

void DBGridModel::setColumnDisplay(const QString& field, Display d) {
    if (d)
        displays_.insert(field, std::move(d));
    else
        displays_.remove(field);
    if (rows_ > 0 && !columns_.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, columns_.size() - 1), {Qt::DisplayRole});
}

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

int DBGridModel::cursorRow() const {
    const RecordSet* rs = recordSet();
    if (!rs || !rs->active())
        return -1;
    if (rs->state() == DataSetState::Insert)
        return rows_ - 1;
    return rs->currentIndex();
}

bool DBGridModel::isInsertRow(int row) const {
    return rsState() == DataSetState::Insert && row == rows_ - 1;
}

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
    defaultsFor_ = rs ? rs->table() : nullptr;
    columns_ = userColumns_.isEmpty() ? defaultColumns() : userColumns_;
    rows_ = displayRows();
    shownCursor_ = cursorRow();
    shownState_ = rsState();
    endResetModel();
    Q_EMIT columnsReset();
    Q_EMIT cursorRowChanged();
}

void DBGridModel::onResultReset() {
    const RecordSet* rs = recordSet();
    if (userColumns_.isEmpty() && rs && rs->table() && rs->table() != defaultsFor_)
        resetAll();
    else
        sync(true);
}

void DBGridModel::sync(bool allRows) {
    const int newRows = displayRows();
    const DataSetState state = rsState();
    const int oldCursor = shownCursor_;
    if (newRows != rows_) {
        // The insert row coming or going is the one count change that touches only the cursor's rows.
        const bool insertRowCame =
            newRows == rows_ + 1 && state == DataSetState::Insert && shownState_ != DataSetState::Insert;
        const bool insertRowWent =
            newRows == rows_ - 1 && shownState_ == DataSetState::Insert && state != DataSetState::Insert;
        if (!insertRowCame && !insertRowWent)
            allRows = true;
        if (std::abs(newRows - rows_) > 1) {
            Q_EMIT rowsAboutToBeReplaced();
            beginResetModel();
            rows_ = newRows;
            shownCursor_ = cursorRow();
            shownState_ = state;
            endResetModel();
            Q_EMIT rowsReplaced();
            Q_EMIT cursorRowChanged();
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
    shownCursor_ = cursorRow();
    shownState_ = state;
    if (rows_ > 0 && !columns_.isEmpty()) {
        const int lastColumn = int(columns_.size()) - 1;
        if (allRows) {
            Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, lastColumn));
            // Only the cursor's rows carry a row mark; a header walks every section it is told of.
            for (int r : {oldCursor, shownCursor_})
                if (r >= 0 && r < rows_)
                    Q_EMIT headerDataChanged(Qt::Vertical, r, r);
        } else {
            const int touched[] = {oldCursor, shownCursor_ == oldCursor ? -1 : shownCursor_};
            for (int r : touched) {
                if (r < 0 || r >= rows_)
                    continue;
                Q_EMIT dataChanged(index(r, 0), index(r, lastColumn));
                Q_EMIT headerDataChanged(Qt::Vertical, r, r);
            }
        }
    }
    Q_EMIT cursorRowChanged();
}

int DBGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DBGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DBGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_.size())
        return {};
    const DBGridColumn& col = columns_.at(index.column());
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
    if (index.row() == shownCursor_) {
        v = rs->value(col.field);
    } else {
        // A paint must never throw: a row that cannot be read shows empty and is read again next time.
        try {
            v = rs->rowValue(index.row(), col.field);
        } catch (const std::exception&) {
            return {};
        }
    }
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
    if (role != Qt::DisplayRole || section != shownCursor_)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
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
    return def && def->type == FieldType::Text ? def->size : 0;
}

void DBGridModel::writeCell(int column, const QVariant& typed) {
    RecordSet* rs = recordSet();
    if (!rs || column < 0 || column >= columns_.size())
        return;
    const QString& field = columns_.at(column).field;
    QVariant v = typed;
    if (const auto w = writers_.constFind(field); w != writers_.cend())
        v = (*w)(typed);
    if (!rs->isEditing())
        rs->edit();
    rs->setValue(field, v);
}

// The refusal of a writer or of the record set is shown here; false tells the caller to keep the text.
bool DBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() != cursorRow())
        return false;
    return guarded([&] { writeCell(index.column(), value); });
}
