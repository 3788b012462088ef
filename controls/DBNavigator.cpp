/*
 * Builds one tool button per Button value, with a painted icon, a Turkish hint and the enum key as
 * object name, and lays out only the buttons named by setVisibleButtons. Every notification from
 * the data source leads to updateEnabled, which enables each button from the record set's state.
 * press runs the button's record set operation inside guarded and then calls onClick, which is
 * also guarded.
 */
#include "DBNavigator.h"

#include "Dialogs.h"
#include "Guard.h"

#include <QHBoxLayout>
#include <QMetaEnum>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// Refresh is the last enumerator, so this gives ten buttons; buttons_ and the enabled table in
// updateEnabled are both indexed by Button value and must follow the enum's order.
constexpr int ButtonCount = DBNavigator::Refresh + 1;

// Glyphs drawn on a 16-unit grid at twice the resolution, so they stay sharp on scaled screens.
QIcon glyph(DBNavigator::Button b, const QColor& ink) {
    // A 32-pixel image at device pixel ratio 2 is 16 logical units wide, and every coordinate
    // below is in those units.
    QPixmap pm(32, 32);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const auto triangle = [&](QPointF a, QPointF b2, QPointF c) { p.drawPolygon(QPolygonF{a, b2, c}); };
    const auto stroke = [&](double width) {
        p.setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    };
    switch (b) {
    case DBNavigator::First:
        p.drawRect(QRectF(4, 4, 1.5, 8));
        triangle({11.5, 4}, {11.5, 12}, {6.5, 8});
        break;
    case DBNavigator::Prior:
        triangle({10.5, 4}, {10.5, 12}, {5.5, 8});
        break;
    case DBNavigator::Next:
        triangle({5.5, 4}, {5.5, 12}, {10.5, 8});
        break;
    case DBNavigator::Last:
        triangle({4.5, 4}, {4.5, 12}, {9.5, 8});
        p.drawRect(QRectF(10.5, 4, 1.5, 8));
        break;
    case DBNavigator::Insert:
        p.drawRect(QRectF(7.25, 3.5, 1.5, 9));
        p.drawRect(QRectF(3.5, 7.25, 9, 1.5));
        break;
    case DBNavigator::Delete:
        p.drawRect(QRectF(3.5, 7.25, 9, 1.5));
        break;
    case DBNavigator::Edit:
        triangle({4, 11}, {12, 11}, {8, 5});
        break;
    case DBNavigator::Post:
        stroke(1.8);
        p.drawPolyline(QPolygonF{{3.5, 8.5}, {6.5, 11.5}, {12.5, 4.5}});
        break;
    case DBNavigator::Cancel:
        stroke(1.8);
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
        break;
    case DBNavigator::Refresh: {
        stroke(1.5);
        // Qt arc angles are in sixteenths of a degree: the arc starts at 60 degrees and sweeps
        // 270, leaving a gap where the arrowhead sits.
        p.drawArc(QRectF(4, 4, 8, 8), 60 * 16, 270 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        triangle({9, 2.5}, {12.5, 4.5}, {9, 6.5});
        break;
    }
    }
    p.end();
    return QIcon(pm);
}

} // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QMetaEnum names = QMetaEnum::fromType<Button>();
    const QColor ink = palette().color(QPalette::ButtonText);
    for (int i = 0; i < ButtonCount; ++i) {
        const auto b = Button(i);
        auto* tb = new QToolButton(this);
        // The object name is the enum key, for example "Next", so each button can be found by
        // name.
        tb->setObjectName(QString::fromLatin1(names.valueToKey(b)));
        // What a screen reader says for the button, and the tooltip for a sighted user.
        tb->setToolTip(hint(b));
        tb->setAccessibleName(hint(b));
        tb->setIcon(glyph(b, ink));
        tb->setFocusPolicy(Qt::NoFocus);
        // Expanding with a 1-pixel minimum lets the buttons share whatever width the navigator
        // gets, however narrow.
        tb->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        tb->setMinimumSize(1, 1);
        if (b == Prior || b == Next) {
            // Holding Prior or Next repeats the click after 400 ms, then every 100 ms.
            tb->setAutoRepeat(true);
            tb->setAutoRepeatDelay(400);
            tb->setAutoRepeatInterval(100);
        }
        connect(tb, &QToolButton::clicked, this, [this, b] { press(b); });
        buttons_.append(tb);
    }
    setAccessibleName(QStringLiteral("Kayıt düğmeleri"));
    setVisibleButtons({First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh});
    // With no data source yet, this leaves every button disabled.
    updateEnabled();
}

DBNavigator::~DBNavigator() = default;

QString DBNavigator::hint(Button b) {
    switch (b) {
    case First:
        return QStringLiteral("İlk kayıt");
    case Prior:
        return QStringLiteral("Önceki kayıt");
    case Next:
        return QStringLiteral("Sonraki kayıt");
    case Last:
        return QStringLiteral("Son kayıt");
    case Insert:
        return QStringLiteral("Kayıt ekle");
    case Delete:
        return QStringLiteral("Kaydı sil");
    case Edit:
        return QStringLiteral("Kaydı düzenle");
    case Post:
        return QStringLiteral("Kaydet");
    case Cancel:
        return QStringLiteral("Vazgeç");
    case Refresh:
        return QStringLiteral("Yenile");
    }
    // Reached only by a value outside the enum.
    return {};
}

RecordSet* DBNavigator::recordSet() const {
    return ds_ ? ds_->dataSet() : nullptr;
}

void DBNavigator::setDataSource(DataSource* ds) {
    // The old source's connections are dropped, so it can no longer change the buttons.
    for (const auto& c : links_)
        disconnect(c);
    links_.clear();
    ds_ = ds;
    if (ds) {
        const auto update = [this] { updateEnabled(); };
        links_ << connect(ds, &DataSource::resultReset, this, update)
               << connect(ds, &DataSource::recordMoved, this, update)
               << connect(ds, &DataSource::stateSwitched, this, update)
               << connect(ds, &DataSource::dataSetChanged, this, update)
               << connect(ds, &QObject::destroyed, this, update);
    }
    updateEnabled();
}

void DBNavigator::setVisibleButtons(const QList<Button>& buttons) {
    visible_ = buttons;
    auto* box = static_cast<QHBoxLayout*>(layout());
    // Each button is removed and hidden first, so the layout ends up holding exactly the listed
    // buttons in the given order.
    for (QToolButton* tb : std::as_const(buttons_)) {
        box->removeWidget(tb);
        tb->setHidden(true);
    }
    for (Button b : buttons) {
        box->addWidget(buttons_.at(b));
        buttons_.at(b)->setHidden(false);
    }
}

void DBNavigator::setFlat(bool flat) {
    flat_ = flat;
    for (QToolButton* tb : std::as_const(buttons_))
        tb->setAutoRaise(flat);
}

QToolButton* DBNavigator::button(Button b) const {
    return buttons_.value(b);
}

void DBNavigator::updateEnabled() {
    const RecordSet* rs = recordSet();
    const bool active = rs && rs->active();
    const bool editing = active && rs->isEditing();
    // Derived only from bof and eof: First and Prior are enabled when not at the beginning, Next
    // and Last when not at the end.
    const bool up = active && !rs->bof();
    const bool down = active && !rs->eof();
    const bool enabled[ButtonCount] = {
        up,                                  // First
        up,                                  // Prior
        down,                                // Next
        down,                                // Last
        active,                              // Insert: a pending change is resolved first
        active && rs->displayRowCount() > 0, // Delete
        active && !editing,                  // Edit
        editing,                             // Post
        editing,                             // Cancel
        active,                              // Refresh
    };
    for (int i = 0; i < ButtonCount; ++i)
        buttons_.at(i)->setEnabled(enabled[i]);
}

void DBNavigator::perform(RecordSet& rs, Button b) {
    switch (b) {
    case First:
        rs.first();
        break;
    case Prior:
        rs.prior();
        break;
    case Next:
        rs.next();
        break;
    case Last:
        rs.last();
        break;
    case Insert:
        rs.append();
        break;
    case Delete:
        rs.deleteRecord();
        break;
    case Edit:
        rs.edit();
        break;
    case Post:
        rs.post();
        break;
    case Cancel:
        rs.cancel();
        break;
    case Refresh: {
        // Re-reads the result and comes back to the same record; a pending change is settled first.
        const QVariant id = rs.value(QStringLiteral("Id"));
        if (rs.isEditing()) {
            if (rs.modified())
                rs.post();
            else
                rs.cancel();
        }
        rs.close();
        rs.open();
        // With a null Id there is nothing to locate, and the cursor stays where open leaves it.
        if (!id.isNull())
            rs.locate(QStringLiteral("Id"), id);
        break;
    }
    }
}

void DBNavigator::press(Button b) {
    RecordSet* rs = recordSet();
    // A programmatic press obeys the enabled state just as a click does.
    if (!rs || !buttons_.at(b)->isEnabled())
        return;
    if (b == Delete) {
        // A declined confirmation skips the delete but still reaches onClick; only a delete that
        // fails inside guarded stops before the callback.
        if (Dialogs::confirmDelete(this) && !guarded([&] { rs->deleteRecord(); }))
            return;
    } else if (!guarded([&] { perform(*rs, b); })) {
        return;
    }
    if (onClick)
        guarded([&] { onClick(b); });
}
