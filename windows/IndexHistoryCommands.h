#pragma once

#include <QList>
#include <QObject>

class QAction;
class QWidget;
class RecordSet;

// The history commands of an index window, added beside its designed toolbar and buttons (which stay as
// they are): "Geçmiş" (Ctrl+H) lists the current record's versions, "Silinenler" the catalogue's deleted
// records, "Geri al" (Ctrl+Z) undoes this program's last save or delete in the window's catalogue. They
// are in the right-click menu of every field, after the field's own commands.
//
// Ctrl+Z belongs to the field while the record has a change not yet saved: it undoes typing as always
// (and "İptal" drops the whole change). While browsing, there is no typing of this record left to undo
// (what was typed is saved), so Ctrl+Z in a field undoes the last save or delete.
class IndexHistoryCommands : public QObject {
    Q_OBJECT
public:
    IndexHistoryCommands(QWidget* window, RecordSet& records, const QList<QWidget*>& fields);

    void showHistory(); // the current record's versions (modal)
    void showDeleted(); // the deleted records (modal)
    void undo();        // the last save or delete of this program, through the save rules

    QAction* historyAction() const { return history_; }
    QAction* deletedAction() const { return deleted_; }
    QAction* undoAction() const { return undo_; }

    // True when Ctrl+Z in field must undo typing there rather than a save.
    bool fieldTakesUndo(QWidget* field) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    RecordSet& records_;
    QAction* history_;
    QAction* deleted_;
    QAction* undo_;
};
