#pragma once

#include <QAccessible>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>

// The controls of a window that a screen reader would announce without a name: every interactive control
// (button, edit, drop-down list, grid, list, tab, check box, ...) that is shown, reached through the
// window's accessibility tree as an assistive technology reaches it. Each page of every tab control is
// looked at in turn. Cells and headers of a grid are its data, not controls, and are not walked into.
namespace UnnamedControls {

inline bool interactive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::MenuItem:
    case QAccessible::HotkeyField:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

inline QString describe(QAccessibleInterface* a) {
    QObject* o = a->object();
    QStringList path;
    for (QObject* p = o; p; p = p->parent())
        if (!p->objectName().isEmpty()) {
            path.prepend(p->objectName());
            if (p->isWidgetType() && static_cast<QWidget*>(p)->isWindow())
                break;
        }
    return QStringLiteral("%1 (%2, role %3)")
        .arg(path.join(QLatin1Char('/')), o ? QString::fromLatin1(o->metaObject()->className()) : QString())
        .arg(int(a->role()));
}

inline void walk(QAccessibleInterface* a, QStringList& unnamed, int depth = 0) {
    if (!a || !a->isValid() || depth > 40 || a->state().invisible)
        return;
    // Pictures a user acts on (double-click, menu) count as controls too.
    const bool picture = a->object() && a->object()->inherits("DBImage");
    if ((interactive(a->role()) || picture) && a->text(QAccessible::Name).trimmed().isEmpty())
        unnamed << describe(a);
    if (a->role() == QAccessible::Table || a->role() == QAccessible::List || a->role() == QAccessible::Tree)
        return;
    for (int i = 0; i < a->childCount(); ++i)
        walk(a->child(i), unnamed, depth + 1);
}

// The unnamed controls of window, each as "Window/Parent/Object (Class, role N)"; no duplicates.
inline QStringList of(QWidget* window) {
    QStringList unnamed;
    walk(QAccessible::queryAccessibleInterface(window), unnamed);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        const int was = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            walk(QAccessible::queryAccessibleInterface(tabs), unnamed);
        }
        tabs->setCurrentIndex(was);
    }
    unnamed.removeDuplicates();
    return unnamed;
}

} // namespace UnnamedControls
