#include "DBGrid.h"

#include "Dialogs.h"
#include "Guard.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

// The in-place editor: a line edit limited to the field's size. Its text reaches the record set through
// DBGrid::commitData, which can refuse it and keep the editor open.
class DBGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* e = new QLineEdit(parent);
        e->setFrame(false);
        if (const int size = grid_->model_->fieldSize(index.column()); size > 0)
            e->setMaxLength(size);
        if (const QVariant font = index.data(Qt::FontRole); font.isValid())
            e->setFont(font.value<QFont>());
        connect(e, &QLineEdit::textEdited, grid_, [g = grid_] { g->beginCellChange(); });
        grid_->editor_ = e;
        grid_->editIndex_ = index;
        grid_->refusedText_.clear();
        return e;
    }

    void setEditorData(QWidget* w, const QModelIndex& index) const override {
        auto* e = qobject_cast<QLineEdit*>(w);
        // A repaint of the row (an after-event, a field written) must not wipe what the user typed.
        if (!e || e->isModified())
            return;
        e->setText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

private:
    DBGrid* grid_;
};

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent), model_(new DBGridModel(this)), bar_(new QScrollBar(Qt::Vertical, this)) {
    setModel(model_);
    setItemDelegate(new Delegate(this));
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setEditTriggers(NoEditTriggers);
    setTabKeyNavigation(false);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);

    QHeaderView* h = horizontalHeader();
    h->setSectionsMovable(true);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setHighlightSections(false);
    h->setStretchLastSection(false);

    // The row indicator. Fixed sizes: the header never measures a million rows.
    QHeaderView* v = verticalHeader();
    v->setSectionResizeMode(QHeaderView::Fixed);
    v->setSectionsClickable(false);
    v->setHighlightSections(false);
    v->setMinimumSectionSize(1);
    v->setDefaultAlignment(Qt::AlignCenter);
    fitRowsToFont();

    connect(model_, &DBGridModel::cursorRowChanged, this, &DBGrid::followCursor);
    connect(model_, &DBGridModel::columnsReset, this, &DBGrid::applyColumns);
    connect(model_, &DBGridModel::rowsAboutToBeReplaced, this,
            [this] { columnLayout_ = horizontalHeader()->saveState(); });
    connect(model_, &DBGridModel::rowsReplaced, this,
            [this] { horizontalHeader()->restoreState(columnLayout_); });

    bar_->setObjectName(QStringLiteral("windowScrollBar"));
    bar_->hide();
    bar_->setSingleStep(1);
    connect(model_, &DBGridModel::windowMoved, this, &DBGrid::followWindow);
    connect(bar_, &QScrollBar::valueChanged, this, [this](int value) {
        if (!placing_)
            model_->setOffset(value);
    });
}

DBGrid::~DBGrid() {
    if (ds_)
        ds_->removeEditor(this);
}

RecordSet* DBGrid::recordSet() const {
    return model_->recordSet();
}

void DBGrid::fitRowsToFont() {
    const int h = fontMetrics().height();
    verticalHeader()->setDefaultSectionSize(h + 4);
    verticalHeader()->setFixedWidth(h + 2);
    fitSpan();
}

void DBGrid::fitSpan() {
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    const int rows = std::max(1, viewport()->height() / rowHeight);
    if (rows != model_->span())
        // Not while the view lays itself out: the window's rows are replaced by a model reset.
        QMetaObject::invokeMethod(
            this, [this, rows] { model_->setSpan(rows); }, Qt::QueuedConnection);
}

void DBGrid::followWindow() {
    const bool windowed = model_->windowed();
    if (windowed) {
        QScopedValueRollback guard(placing_, true);
        const int span = model_->span();
        bar_->setRange(0, std::max(0, model_->totalRows() - span));
        bar_->setPageStep(span);
        bar_->setValue(model_->offset());
    }
    // A search closes the result and opens the next one: the bars are swapped once both are done, when
    // the event loop runs, rather than laid out twice per keystroke.
    if (!barPending_ && windowed == bar_->isHidden()) {
        barPending_ = true;
        QMetaObject::invokeMethod(this, &DBGrid::placeBar, Qt::QueuedConnection);
    }
}

void DBGrid::placeBar() {
    barPending_ = false;
    const bool windowed = model_->windowed();
    if (windowed != bar_->isHidden())
        return;
    // Through a window the view's own bar would scroll the few rows it holds: the grid's bar replaces it.
    setVerticalScrollBarPolicy(windowed ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    bar_->setVisible(windowed);
    updateGeometries();
}

// The grid's bar stands where the view's own would, right of the rows.
void DBGrid::updateGeometries() {
    QTableView::updateGeometries(); // sets the margins of the headers, and none on the right
    if (placing_)
        return;
    QScopedValueRollback guard(placing_, true);
    if (model_->windowed()) {
        const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        const QMargins m = viewportMargins();
        if (m.right() != width)
            setViewportMargins(m.left(), m.top(), width, m.bottom());
        const QRect v = viewport()->geometry();
        const int top = contentsRect().top();
        bar_->setGeometry(v.right() + 1, top, width, v.bottom() - top + 1);
    }
    fitSpan();
}

void DBGrid::wheelEvent(QWheelEvent* e) {
    if (!model_->windowed()) {
        QTableView::wheelEvent(e);
        return;
    }
    const int steps = e->angleDelta().y() / 40; // three rows a notch, as the view's own bar
    if (steps != 0)
        bar_->setValue(bar_->value() - steps);
    e->accept();
}

void DBGrid::changeEvent(QEvent* e) {
    QTableView::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        fitRowsToFont(); // windows set their design's font after building the grid
}

void DBGrid::setDataSource(DataSource* ds) {
    if (ds_)
        ds_->removeEditor(this);
    for (const auto& c : links_)
        disconnect(c);
    links_.clear();
    ds_ = ds;
    model_->setDataSource(ds);
    if (ds) {
        ds->addEditor(this);
        links_ << connect(ds, &DataSource::recordMoved, this, &DBGrid::refreshEditor)
               << connect(ds, &DataSource::stateSwitched, this, &DBGrid::refreshEditor);
    }
}

void DBGrid::setColumns(const QList<Column>& columns) {
    model_->setColumns(columns);
}

const QList<DBGrid::Column>& DBGrid::columns() const {
    return model_->columns();
}

void DBGrid::setEditing(bool on) {
    editing_ = on;
    model_->setEditable(on);
    setEditTriggers(on ? AnyKeyPressed | EditKeyPressed | SelectedClicked : NoEditTriggers);
    setSelectionBehavior(on ? SelectItems : SelectRows);
    setTabKeyNavigation(on);
    followCursor();
}

void DBGrid::setColumnDisplay(const QString& field, Display d) {
    model_->setColumnDisplay(field, std::move(d));
}

void DBGrid::setColumnWriter(const QString& field, Writer w) {
    model_->setColumnWriter(field, std::move(w));
}

void DBGrid::applyColumns() {
    const auto& cols = model_->columns();
    for (int i = 0; i < cols.size(); ++i)
        horizontalHeader()->resizeSection(i, cols.at(i).width);
}

int DBGrid::firstVisualColumn() const {
    return model_->columnCount() > 0 ? horizontalHeader()->logicalIndex(0) : 0;
}

int DBGrid::lastVisualColumn() const {
    const int n = model_->columnCount();
    return n > 0 ? horizontalHeader()->logicalIndex(n - 1) : 0;
}

// Selects the row of the record set's cursor and scrolls to it when the cursor went to another row.
void DBGrid::followCursor() {
    if (moving_)
        return;
    QScopedValueRollback guard(syncing_, true);
    const int row = model_->cursorRow();
    const QModelIndex cur = currentIndex();
    if (row < 0) {
        if (cur.isValid()) {
            selectionModel()->clearCurrentIndex();
            selectionModel()->clearSelection();
        }
        return;
    }
    // A new row starts in the first column, whichever column the user was in before.
    const bool newRow = model_->isInsertRow(row) && (!cur.isValid() || cur.row() != row);
    const QModelIndex target =
        model_->index(row, cur.isValid() && !newRow ? cur.column() : firstVisualColumn());
    if (cur != target || !selectionModel()->isSelected(target)) {
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
        if (selectionBehavior() == SelectRows)
            flags |= QItemSelectionModel::Rows;
        selectionModel()->setCurrentIndex(target, flags);
    }
    if (!cur.isValid() || cur.row() != row)
        scrollTo(target);
}

bool DBGrid::moveToRow(int row) {
    RecordSet* rs = recordSet();
    if (!rs)
        return false;
    if (row == model_->cursorRow())
        return true;
    if (!commitEditor())
        return false;
    bool moved;
    {
        QScopedValueRollback guard(moving_, true);
        moved = guarded([&] { rs->moveTo(model_->displayRow(row) + 1); });
    }
    followCursor();
    return moved && model_->cursorRow() == row;
}

void DBGrid::writeToField() {
    if (!editor_ || !editor_->isModified())
        return;
    RecordSet* rs = recordSet();
    if (!rs || !rs->isEditing() || !editIndex_.isValid() || editIndex_.row() != model_->cursorRow()) {
        // The record was cancelled or left under the editor: what it holds is no longer wanted.
        editor_->setModified(false);
        return;
    }
    const QString text = editor_->text();
    if (!refusedText_.isNull() && text == refusedText_)
        throw AbortError(); // refused and shown a moment ago, by the focus loss of this same press
    model_->writeCell(editIndex_.column(), text);
    if (editor_)
        editor_->setModified(false);
}

bool DBGrid::commitEditor() {
    if (committing_)
        return false;
    QScopedValueRollback guard(committing_, true);
    if (guarded([&] { writeToField(); }))
        return true;
    if (editor_ && refusedText_.isNull()) {
        // One user action can commit twice (the editor's focus loss, then the press itself): report once.
        refusedText_ = editor_->text();
        QMetaObject::invokeMethod(
            this, [this] { refusedText_ = QString(); }, Qt::QueuedConnection);
    }
    return false;
}

void DBGrid::refreshEditor() {
    RecordSet* rs = recordSet();
    if (editor_ && editor_->isModified() && (!rs || !rs->isEditing())) {
        editor_->setModified(false);
        if (editIndex_.isValid())
            itemDelegate()->setEditorData(editor_, editIndex_);
    }
}

void DBGrid::commitData(QWidget* editor) {
    if (editor == editor_)
        refused_ = !commitEditor();
}

bool DBGrid::atLastCell(const QModelIndex& index) const {
    return index.isValid() && model_->isLastRow(index.row()) && index.column() == lastVisualColumn();
}

// Tab from the last cell of the last row: the row is finished, so what was typed into it is saved (a
// refusal is shown and the row stays as typed), but no further row is added: Insert, or Down on the last
// row, adds one.
void DBGrid::saveAtEnd() {
    RecordSet* rs = recordSet();
    if (rs && rs->isEditing() && rs->modified())
        guarded([&] { rs->post(); });
}

void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    RecordSet* rs = recordSet();
    if (editor == editor_ && !refused_ && hint == QAbstractItemDelegate::EditNextItem &&
        atLastCell(editIndex_) && rs && !(rs->state() == DataSetState::Insert && !rs->modified())) {
        // Nowhere further to go: close the editor here rather than reopen it on the same cell.
        closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
        saveAtEnd();
        return;
    }
    if (editor == editor_ && refused_) {
        // Nothing typed is dropped: the refused text stays in the cell for the user to correct.
        refused_ = false;
        editor_->setFocus();
        editor_->selectAll();
        return;
    }
    refused_ = false;
    if (editor == editor_) {
        editor_ = nullptr;
        editIndex_ = QPersistentModelIndex();
        refusedText_ = QString();
    }
    QTableView::closeEditor(editor, hint);
    if (hint == QAbstractItemDelegate::NoHint)
        cancelOnExit();
}

void DBGrid::beginCellChange() {
    RecordSet* rs = recordSet();
    if (!rs || rs->isEditing())
        return;
    if (!guarded([&] { rs->edit(); })) {
        // The record cannot be edited: drop the editor once its own key handling is over.
        QMetaObject::invokeMethod(
            this,
            [this, e = editor_] {
                if (e && e == editor_)
                    closeEditor(e, QAbstractItemDelegate::RevertModelCache);
            },
            Qt::QueuedConnection);
    }
}

bool DBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (trigger == SelectedClicked && justMoved_)
        return false;
    if (index.isValid() && index.row() != model_->cursorRow())
        return false;
    return QTableView::edit(index, trigger, event);
}

void DBGrid::cancelOnExit() {
    const QWidget* f = QApplication::focusWidget();
    if (!f || f == this || isAncestorOf(f) || f->window() != window())
        return;
    RecordSet* rs = recordSet();
    if (rs && rs->state() == DataSetState::Insert && !rs->modified())
        guarded([&] { rs->cancel(); });
}

void DBGrid::confirmAndDelete() {
    RecordSet* rs = recordSet();
    if (!rs || !rs->active() || rs->displayRowCount() == 0)
        return;
    if (Dialogs::confirmDelete(this))
        guarded([&] { rs->deleteRecord(); });
}

void DBGrid::keyPressEvent(QKeyEvent* e) {
    RecordSet* rs = recordSet();
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (e->key() == Qt::Key_Delete && mods == Qt::ControlModifier) {
        confirmAndDelete();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        // An open editor takes its own Esc (restoring the cell); this one cancels the record.
        if (rs && rs->isEditing())
            guarded([&] { rs->cancel(); });
        e->accept();
        return;
    }
    if (editing_ && mods == Qt::NoModifier) {
        if (e->key() == Qt::Key_Insert) {
            if (rs && commitEditor())
                guarded([&] { rs->append(); });
            e->accept();
            return;
        }
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentIndex().isValid()) {
            edit(currentIndex(), EditKeyPressed, e);
            e->accept();
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

// Keyboard moves go through the record set: the grid shows whichever row the cursor actually reaches.
// Up and Down are the record set's prior and next, so the edges behave as there (a next on the last row
// sets the end mark). With editing on, Down on the last row appends, Tab from the last cell of the last row
// saves but does not append, and an untouched new row is left by Up (cancelled) but not followed by another.
QModelIndex DBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    RecordSet* rs = recordSet();
    const QModelIndex cur = currentIndex();
    if (!rs || !rs->active())
        return QTableView::moveCursor(action, modifiers);
    if (model_->rowCount() == 0) {
        // An empty result has no cell to type in: with editing on, Down starts a new row instead.
        if (editing_ && action == MoveDown)
            guarded([&] { rs->append(); });
        return model_->index(model_->cursorRow(), firstVisualColumn());
    }
    // A key that leaves the cell writes what was typed in it first; a refusal keeps the cell.
    if (!commitEditor())
        return cur;
    const int column = cur.isValid() ? cur.column() : firstVisualColumn();
    const bool untouchedInsert = rs->state() == DataSetState::Insert && !rs->modified();
    const auto here = [&](int col) { return model_->index(std::max(model_->cursorRow(), 0), col); };
    const auto run = [&](auto op, int col) {
        guarded(op);
        return here(col);
    };
    const auto append = [&] { rs->append(); };
    const auto cancel = [&] { rs->cancel(); };

    if (editing_ && cur.isValid()) {
        const QHeaderView* h = horizontalHeader();
        const int visual = h->visualIndex(column);
        switch (action) {
        case MoveDown:
            if (untouchedInsert)
                return here(column);
            if (model_->isLastRow(model_->cursorRow()))
                return run(append, firstVisualColumn());
            break;
        case MoveUp:
            if (untouchedInsert)
                return run(cancel, column);
            break;
        case MoveNext:
            if (visual < model_->columnCount() - 1)
                return model_->index(cur.row(), h->logicalIndex(visual + 1));
            if (!model_->isLastRow(cur.row()))
                return run([&] { rs->next(); }, firstVisualColumn());
            if (untouchedInsert)
                return model_->index(cur.row(), firstVisualColumn());
            saveAtEnd();
            return cur;
        case MovePrevious:
            if (visual > 0)
                return model_->index(cur.row(), h->logicalIndex(visual - 1));
            if (untouchedInsert)
                return run(cancel, lastVisualColumn());
            if (model_->displayRow(cur.row()) == 0)
                return cur;
            return run([&] { rs->prior(); }, lastVisualColumn());
        default:
            break;
        }
    }
    if (action == MoveDown)
        return run([&] { rs->next(); }, column);
    if (action == MoveUp)
        return run([&] { rs->prior(); }, column);
    if (model_->windowed()) {
        // The view knows only the window's rows: moves beyond them go through the record set.
        const int page = std::max(1, model_->span() - 1);
        const bool control = modifiers & Qt::ControlModifier;
        if (action == MovePageDown)
            return run([&] { rs->moveTo(std::min(rs->recNo() + page, rs->recordCount())); }, column);
        if (action == MovePageUp)
            return run([&] { rs->moveTo(std::max(rs->recNo() - page, 1)); }, column);
        if (control && action == MoveHome)
            return run([&] { rs->first(); }, column);
        if (control && action == MoveEnd)
            return run([&] { rs->last(); }, column);
    }
    const QModelIndex target = QTableView::moveCursor(action, modifiers);
    if (!target.isValid() || target.row() == model_->cursorRow())
        return target;
    moveToRow(target.row());
    return here(target.column());
}

void DBGrid::keyboardSearch(const QString&) {
    // Type-to-find would read every row of the result; typing belongs to the in-place editor.
}

void DBGrid::mousePressEvent(QMouseEvent* e) {
    justMoved_ = false;
    const QModelIndex index = indexAt(e->position().toPoint());
    if (index.isValid() && recordSet() && index.row() != model_->cursorRow()) {
        if (!moveToRow(index.row())) {
            e->accept();
            return;
        }
        justMoved_ = true;
    }
    QTableView::mousePressEvent(e);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    QTableView::mouseDoubleClickEvent(e);
    // Only when the first click reached the row (a refused save keeps the cursor where it was).
    const QModelIndex index = indexAt(e->position().toPoint());
    if (index.isValid() && index.row() == model_->cursorRow())
        Q_EMIT doubleClickedRecord();
}

// Any other change of the current cell (a program setting it) moves the record set as a click would.
void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (!syncing_ && !moving_ && current.isValid() && recordSet() && current.row() != model_->cursorRow()) {
        if (!moveToRow(current.row())) {
            followCursor();
            viewport()->update();
            return;
        }
    }
    QTableView::currentChanged(current, previous);
}

void DBGrid::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        cancelOnExit();
}
