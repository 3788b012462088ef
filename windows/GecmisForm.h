#pragma once

#include "ui_GecmisForm.h"

#include "History.h"

#include <QDialog>

class RecordSet;

// "Geçmiş": the versions of one record of an index window, newest first, with what each save changed;
// "Bu sürümü geri yükle" makes the record hold that version's values again, as a new save (so it can be
// undone in turn), under the save rules: another writer's change since the list was read is asked about.
class GecmisForm : public QDialog, public Ui::GecmisForm {
    Q_OBJECT
public:
    GecmisForm(RecordSet& records, qint64 id, QWidget* parent = nullptr);

    const QList<History::Version>& versions() const { return versions_; }
    void GeriYukleClick(); // restores the selected version; closes the window when it is written

    static QString stepText(const History::Version& v);

private:
    void fill();
    void showVersion(int row);

    RecordSet& records_;
    qint64 id_;
    QList<History::Version> versions_;
    QVariantList live_; // the stored record when the list was read (empty when deleted)
};
