/*
 * A row of fixed-width QLabel panels placed before a stretch, with a size grip at the right end.
 * setPanels must come first: the setters go through panel(), which gives null for an index outside
 * panels_, so those calls do nothing. names_ is kept parallel to panels_ by index.
 */
#include "PanelStatusBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSizeGrip>

PanelStatusBar::PanelStatusBar(QWidget* parent) : QFrame(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    // The panels are inserted ahead of this stretch, so they sit at the left and the grip stays at
    // the right.
    layout->addStretch(1);
    layout->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
}

void PanelStatusBar::setPanels(int count, int width) {
    // Deleting the old labels also takes them out of the layout. Clearing names_ to count empty
    // names keeps both lists the same length.
    qDeleteAll(panels_);
    panels_.clear();
    names_ = QStringList(count, QString());
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    for (int i = 0; i < count; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Panel%1").arg(i));
        label->setFixedWidth(width);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setIndent(2);
        layout->insertWidget(i, label);
        panels_.append(label);
    }
}

QString PanelStatusBar::panelText(int index) const {
    const QLabel* p = panel(index);
    return p ? p->text() : QString();
}

void PanelStatusBar::setPanelText(int index, const QString& text) {
    if (QLabel* p = panel(index)) {
        p->setText(text);
        nameForReader(index);
    }
}

void PanelStatusBar::setPanelName(int index, const QString& name) {
    if (QLabel* p = panel(index)) {
        names_[index] = name;
        p->setToolTip(name);
        nameForReader(index);
    }
}

// Example: the name "Kayıt numarası" with the text "12" gives "Kayıt numarası: 12". With an empty
// name, the accessible name is left as it was.
void PanelStatusBar::nameForReader(int index) {
    QLabel* p = panel(index);
    const QString& name = names_.at(index);
    if (!name.isEmpty())
        p->setAccessibleName(p->text().isEmpty() ? name : name + QStringLiteral(": ") + p->text());
}

void PanelStatusBar::setPanelAlignment(int index, Qt::Alignment alignment) {
    if (QLabel* p = panel(index))
        p->setAlignment(alignment | Qt::AlignVCenter);
}

void PanelStatusBar::setPanelBevel(int index, bool sunken) {
    if (QLabel* p = panel(index))
        p->setFrameStyle(sunken ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
}
