/*
 * A read-only drop-down that chooses a key from a list data source and shows the name that goes
 * with it. LookupListModel mirrors the list's record count and reads the list field by row for the
 * popup's QListView. The control keeps the chosen key in key_ and its name in text_; rows are
 * found by moving the list record set's cursor (arrow keys, typed prefixes, the popup highlight),
 * and selectCurrent or closeUp(true) turn the cursor's record into the new key. The popup is a
 * Qt::Popup frame whose key and mouse events are filtered here, with record set calls run inside
 * guarded.
 */
#include "DBLookupComboBox.h"

#include "Guard.h"
#include "TurkishText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVBoxLayout>

namespace {
// Milliseconds from a timer started on the first call; it is the default clock for type-ahead
// timing.
qint64 monotonicMs() {
    static QElapsedTimer t;
    if (!t.isValid())
        t.start();
    return t.elapsed();
}

// What a screen reader meets: a drop-down list, named by its label (the buddy's caption), whose value is
// the chosen name.
class AccessibleLookup : public QAccessibleWidget {
public:
    explicit AccessibleLookup(QWidget* w) : QAccessibleWidget(w, QAccessible::ComboBox) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return static_cast<const DBLookupComboBox*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

// Returns an interface only for this class; null lets Qt try its other factories.
QAccessibleInterface* accessibleLookup(const QString& className, QObject* object) {
    if (className == QLatin1String("DBLookupComboBox") && object && object->isWidgetType())
        return new AccessibleLookup(static_cast<QWidget*>(object));
    return nullptr;
}

// Any two nulls are equal and a null never equals a non-null value; only two non-nulls reach the
// ordinary comparison.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}
} // namespace

// ---- list model --------------------------------------------------------------------------------------

LookupListModel::LookupListModel(QObject* parent) : QAbstractListModel(parent) {}

void LookupListModel::setDataSource(DataSource* ds) {
    if (ds_)
        disconnect(ds_, nullptr, this, nullptr);
    ds_ = ds;
    if (ds_) {
        connect(ds_, &DataSource::resultReset, this, &LookupListModel::reset);
        connect(ds_, &DataSource::dataSetChanged, this, &LookupListModel::reset);
        // A name edited elsewhere (the user list) shows here at once; a few rows, so repaint them all.
        const auto touch = [this] {
            const int n =
                ds_ && ds_->dataSet() && ds_->dataSet()->active() ? ds_->dataSet()->recordCount() : 0;
            if (n != rows_)
                reset();
            else if (rows_ > 0)
                Q_EMIT dataChanged(index(0), index(rows_ - 1));
        };
        connect(ds_, &DataSource::recordMoved, this, touch);
        connect(ds_, &DataSource::fieldWritten, this, touch);
        connect(ds_, &DataSource::stateSwitched, this, touch);
    }
    reset();
}

void LookupListModel::setListField(const QString& field) {
    field_ = field;
    reset();
}

void LookupListModel::reset() {
    beginResetModel();
    RecordSet* rs = ds_ ? ds_->dataSet() : nullptr;
    // An absent or inactive record set gives no rows.
    rows_ = rs && rs->active() ? rs->recordCount() : 0;
    endResetModel();
}

int LookupListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

QVariant LookupListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_)
        return {};
    RecordSet* rs = ds_ ? ds_->dataSet() : nullptr;
    if (!rs || !rs->active())
        return {};
    // Reads by row index, so painting the list never moves the record set's cursor.
    return rs->rowValue(index.row(), field_).toString();
}

// ---- the control -------------------------------------------------------------------------------------

DBLookupComboBox::DBLookupComboBox(QWidget* parent)
    : QWidget(parent), clock(monotonicMs), model_(new LookupListModel(this)) {
    // A function-local static, so the factory is installed once, at the first construction.
    static const bool accessible = (QAccessible::installFactory(accessibleLookup), true);
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // As a Qt::Popup the frame is its own window that closes on a click outside, which the event
    // filter sees as Hide.
    popup_ = new QFrame(this, Qt::Popup);
    popup_->setObjectName(QStringLiteral("DBLookupComboBoxPopup"));
    popup_->setFrameShape(QFrame::Box);
    popup_->setLineWidth(1);
    auto* layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(1, 1, 1, 1);
    view_ = new QListView(popup_);
    view_->setModel(model_);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setUniformItemSizes(true);
    layout->addWidget(view_);
    popup_->installEventFilter(this);
    view_->installEventFilter(this);

    // syncing_ keeps a highlight set by syncHighlight from moving the record set again.
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!syncing_ && current.isValid())
                    guarded([&] { highlightRow(current.row()); });
            });
    // A click on a row chooses it and closes the list.
    connect(view_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            guarded([&] { closeUp(true); });
    });
}

DBLookupComboBox::~DBLookupComboBox() = default;

void DBLookupComboBox::setListSource(DataSource* ds) {
    ds_ = ds;
    model_->setDataSource(ds);
    update();
}

void DBLookupComboBox::setListField(const QString& field) {
    listField_ = field;
    model_->setListField(field);
}

RecordSet* DBLookupComboBox::recordSet() const {
    return ds_ ? ds_->dataSet() : nullptr;
}

bool DBLookupComboBox::listActive() const {
    RecordSet* rs = recordSet();
    // The list is usable only with an active record set and both key and list fields named.
    return rs && rs->active() && !keyField_.isEmpty() && !listField_.isEmpty();
}

QStringList DBLookupComboBox::items() const {
    QStringList names;
    for (int row = 0; row < model_->rowCount(); ++row)
        names << model_->data(model_->index(row)).toString();
    return names;
}

bool DBLookupComboBox::isDroppedDown() const {
    return dropped_;
}

bool DBLookupComboBox::locateKey() {
    RecordSet* rs = recordSet();
    if (!listActive() || key_.isNull())
        return false;
    // Moves the list's cursor onto the record holding key_; a null key is never looked for.
    return rs->locate(keyField_, key_);
}

void DBLookupComboBox::selectCurrent() {
    RecordSet* rs = recordSet();
    if (!listActive())
        return;
    const QVariant value = rs->value(keyField_);
    // Nothing happens when the cursor's key is already the chosen one, so no repeated
    // accessibility events are sent.
    if (sameValue(value, key_))
        return;
    key_ = value;
    // The name is read after locate, from the record holding the new key.
    text_ = locateKey() ? rs->asString(listField_) : QString();
    update();
    QAccessibleValueChangeEvent changed(this, text_);
    QAccessible::updateAccessibility(&changed);
}

int DBLookupComboBox::findPrefix(const QString& prefix) const {
    RecordSet* rs = recordSet();
    // Both sides are folded through TurkishText, and the scan returns the first row in record set
    // order whose folded name starts with the folded prefix.
    const QString folded = TurkishText::fold(prefix);
    const int rows = rs->recordCount();
    for (int row = 0; row < rows; ++row)
        if (TurkishText::fold(rs->rowValue(row, listField_).toString()).startsWith(folded))
            return row;
    return -1;
}

void DBLookupComboBox::searchKey(const QString& typed) {
    if (!listActive())
        return;
    const qint64 now = clock();
    // Keys within SearchPauseMs extend the prefix: "a" then "l" searches "al"; after a longer
    // pause "l" alone. The very first key always starts afresh.
    if (now - searchTick_ > SearchPauseMs || !searchTicked_)
        search_.clear();
    searchTick_ = now;
    searchTicked_ = true;
    // Once the prefix reaches MaxSearchLength, further keys are ignored until a pause or Backspace
    // clears it.
    if (search_.size() >= MaxSearchLength)
        return;
    const QString prefix = search_ + typed;
    const int row = findPrefix(prefix);
    if (row < 0)
        return; // a key that matches no name is dropped; the prefix stays as it was
    search_ = prefix;
    RecordSet* rs = recordSet();
    // moveTo is given row + 1, as in highlightRow.
    rs->moveTo(row + 1);
    if (dropped_)
        syncHighlight(); // inside the list the highlight follows; the choice waits for Enter
    else
        selectCurrent();
}

void DBLookupComboBox::highlightRow(int row) {
    RecordSet* rs = recordSet();
    if (listActive() && row >= 0 && row < rs->recordCount())
        rs->moveTo(row + 1);
}

void DBLookupComboBox::syncHighlight() {
    RecordSet* rs = recordSet();
    syncing_ = true;
    // currentIndex is used directly as the model row.
    const int row = rs && rs->active() ? rs->currentIndex() : -1;
    if (row >= 0 && row < model_->rowCount()) {
        view_->setCurrentIndex(model_->index(row));
        view_->scrollTo(model_->index(row), QAbstractItemView::PositionAtCenter);
    } else {
        view_->setCurrentIndex({});
    }
    syncing_ = false;
}

void DBLookupComboBox::dropDown() {
    if (dropped_ || !isEnabled() || !listActive())
        return;
    // The list opens on the chosen record, or on the first when the key is not found.
    if (!locateKey())
        recordSet()->first();

    // At most DropDownRows rows high and at least one even for an empty list: 3 records give 3
    // rows.
    const int rows = std::max(1, std::min(DropDownRows, model_->rowCount()));
    const int rowHeight = std::max(view_->sizeHintForRow(0), fontMetrics().height() + 2);
    const int frame = 2 * (popup_->frameWidth() + 1);
    int w = width();
    // The popup grows wider than the control only when the names need it, adding a scroll bar's
    // width when there are more rows than fit.
    if (model_->rowCount() > DropDownRows)
        w = std::max(w, view_->sizeHintForColumn(0) + view_->verticalScrollBar()->sizeHint().width() + frame);
    else
        w = std::max(w, view_->sizeHintForColumn(0) + frame);
    const int h = rows * rowHeight + frame;
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* s = screen()) {
        const QRect avail = s->availableGeometry();
        // Opens above the control when it would pass the screen's bottom; x is clamped so the
        // right edge stays on screen, or to the left edge when wider than the screen.
        if (at.y() + h > avail.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - h);
        at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - w)));
    }
    popup_->setGeometry(QRect(at, QSize(w, h)));
    dropped_ = true;
    syncHighlight();
    popup_->show();
    view_->setFocus();
    update();
}

void DBLookupComboBox::closeUp(bool accept) {
    if (!dropped_)
        return;
    // Cleared before hide, so the Hide event caught by the filter finds dropped_ false and does
    // nothing.
    dropped_ = false;
    const QModelIndex current = view_->currentIndex();
    popup_->hide();
    update();
    // Cancelled, without a highlight or without a usable list, the key and its name stay as they
    // were.
    if (!accept || !current.isValid() || !listActive())
        return;
    RecordSet* rs = recordSet();
    // The key is read from the highlighted row by index.
    const QVariant value = rs->rowValue(current.row(), keyField_);
    if (sameValue(value, key_))
        return;
    key_ = value;
    text_ = locateKey() ? rs->asString(listField_) : QString();
    update();
    QAccessibleValueChangeEvent changed(this, text_);
    QAccessible::updateAccessibility(&changed);
}

bool DBLookupComboBox::popupKey(QKeyEvent* e) {
    const bool alt = e->modifiers() & Qt::AltModifier;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4:
        guarded([&] { closeUp(true); });
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (alt) {
            guarded([&] { closeUp(true); });
            return true;
        }
        return false; // the list moves its highlight, and the cursor follows
    case Qt::Key_Escape:
        guarded([&] { closeUp(false); });
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        guarded([&] { closeUp(false); });
        return true;
    // Backspace only restarts the typed search.
    case Qt::Key_Backspace:
        search_.clear();
        return true;
    default:
        break;
    }
    const QString t = e->text();
    // Printable text without Ctrl or Alt is typed into the search.
    if (!t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        guarded([&] { searchKey(t); });
        return true;
    }
    return false;
}

bool DBLookupComboBox::eventFilter(QObject* watched, QEvent* e) {
    if (watched == view_ && e->type() == QEvent::KeyPress)
        return popupKey(static_cast<QKeyEvent*>(e));
    if (watched == popup_) {
        if (e->type() == QEvent::MouseButtonPress) {
            // A click on the closed control's face closes the list; it must not drop it down again.
            auto* me = static_cast<QMouseEvent*>(e);
            // The attribute stops Qt from passing the closing click on to the control, where
            // mousePressEvent would drop the list again.
            if (rect().contains(mapFromGlobal(me->globalPosition().toPoint())))
                popup_->setAttribute(Qt::WA_NoMouseReplay);
        } else if (e->type() == QEvent::Hide && dropped_) {
            dropped_ = false; // closed by a click elsewhere: no choice
            update();
        }
    }
    return QWidget::eventFilter(watched, e);
}

void DBLookupComboBox::keyPressEvent(QKeyEvent* e) {
    const bool alt = e->modifiers() & Qt::AltModifier;
    switch (e->key()) {
    case Qt::Key_F4:
        guarded([&] { dropDown(); });
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        guarded([&] {
            if (alt) {
                dropDown();
                return;
            }
            if (!listActive())
                return;
            RecordSet* rs = recordSet();
            // With the list closed, arrows step from the chosen record, or go to the first when
            // none is found, and choose at once.
            if (!locateKey())
                rs->first();
            else if (e->key() == Qt::Key_Up)
                rs->prior();
            else
                rs->next();
            selectCurrent();
        });
        return;
    case Qt::Key_Backspace:
        search_.clear();
        return;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        e->ignore(); // the window's OK and cancel buttons take these
        return;
    default:
        break;
    }
    const QString t = e->text();
    if (!t.isEmpty() && t.at(0).isPrint() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        guarded([&] { searchKey(t); });
        return;
    }
    QWidget::keyPressEvent(e);
}

void DBLookupComboBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    guarded([&] { dropDown(); });
}

void DBLookupComboBox::wheelEvent(QWheelEvent* e) {
    // The wheel is ignored so it scrolls the parent and never changes the choice.
    e->ignore();
}

void DBLookupComboBox::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    update();
}

void DBLookupComboBox::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    update();
}

void DBLookupComboBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    opt.initFrom(this);
    opt.editable = false;
    opt.frame = true;
    opt.currentText = text_;
    opt.subControls = QStyle::SC_All;
    if (dropped_) {
        opt.state |= QStyle::State_On | QStyle::State_Sunken;
        opt.activeSubControls = QStyle::SC_ComboBoxArrow;
    }
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    // Focused and closed, the name is painted in highlight colours in place of the style's label,
    // which is then skipped.
    if (hasFocus() && !dropped_ && !text_.isEmpty()) {
        // The chosen name is shown selected while the list has the focus, as a drop-down list does.
        const QRect edit =
            style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        // The highlight is the text's width plus 4, capped at the edit field's width.
        const QRect textRect(edit.left(), edit.top() + 1,
                             std::min(edit.width(), fontMetrics().horizontalAdvance(text_) + 4),
                             edit.height() - 2);
        p.fillRect(textRect, palette().brush(QPalette::Highlight));
        p.setPen(palette().color(QPalette::HighlightedText));
        p.drawText(textRect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text_);
        return;
    }
    p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

QSize DBLookupComboBox::sizeHint() const {
    QStyleOptionComboBox opt;
    opt.initFrom(this);
    // Room for ten wide letters at the font's height, sized to a combo box by the style.
    const QSize content(fontMetrics().horizontalAdvance(QStringLiteral("MMMMMMMMMM")),
                        fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &opt, content, this);
}

QSize DBLookupComboBox::minimumSizeHint() const {
    return QSize(40, fontMetrics().height() + 4);
}
