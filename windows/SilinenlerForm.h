#pragma once

#include "ui_SilinenlerForm.h"

#include "History.h"

#include <QDialog>

class RecordSet;

// "Silinenler": the records of an index window's catalogue that were deleted and not brought back, the
// last deleted first; "Geri getir" stores the chosen one again under its own Id, picture included, and the
// index window then stands on it.
class SilinenlerForm : public QDialog, public Ui::SilinenlerForm {
    Q_OBJECT
public:
    explicit SilinenlerForm(RecordSet& records, QWidget* parent = nullptr);

    const QList<History::Deleted>& deleted() const { return deleted_; }
    void GeriGetirClick(); // brings back the selected record and closes the window

private:
    void fill();

    RecordSet& records_;
    QList<History::Deleted> deleted_;
};
