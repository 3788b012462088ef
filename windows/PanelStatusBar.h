#pragma once

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;

// A status bar of fixed-width text panels, left to right, and a size grip at the right end. Panels are
// sunken by default; a panel can be made flat.
class PanelStatusBar : public QFrame {
    Q_OBJECT
public:
    explicit PanelStatusBar(QWidget* parent = nullptr);

    // Replaces the panels: count panels of the given width, all empty and sunken.
    void setPanels(int count, int width);
    int panelCount() const { return static_cast<int>(panels_.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);
    void setPanelAlignment(int index, Qt::Alignment alignment);
    void setPanelBevel(int index, bool sunken);
    // What the panel shows, for a screen reader and as its tooltip ("Kayıt numarası"): the reader hears
    // the name and the panel's text together.
    void setPanelName(int index, const QString& name);
    QLabel* panel(int index) const { return panels_.value(index); }

private:
    void nameForReader(int index);
    QList<QLabel*> panels_;
    QStringList names_;
};
