/*
 * A dialog listing up to 1000 of the newest deleted records of the record set's table, read from
 * History on its backend into deleted_. Grid rows are indices into deleted_. A double-click or
 * "Geri getir" restores the current row and accepts; "Kapat" rejects.
 */
#include "SilinenlerForm.h"

#include "Connection.h"
#include "Guard.h"
#include "HistoryRestore.h"
#include "RecordSet.h"

#include <QHeaderView>

namespace {
constexpr int Shown = 1000; // the newest; older ones stay in the catalogue's history

// Gives the position of the field in the table definition, or -1. At -1, values.value() yields an
// empty QVariant, so that column shows nothing.
int fieldIndex(const TableDef& t, const QString& name) {
    for (int i = 0; i < t.fields.size(); ++i)
        if (t.fields[i].name == name)
            return i;
    return -1;
}
} // namespace

SilinenlerForm::SilinenlerForm(RecordSet& records, QWidget* parent) : QDialog(parent), records_(records) {
    setupUi(this);
    // Any table other than plants is titled as diseases.
    const bool plants = records.table() == &Schema::plants();
    setWindowTitle(plants ? QStringLiteral("Silinenler - Bitkiler")
                          : QStringLiteral("Silinenler - Hastalıklar"));
    Liste->setColumnCount(5);
    Liste->setHorizontalHeaderLabels({QStringLiteral("Id"), QStringLiteral("Genel Adı"),
                                      QStringLiteral("Latince Adı"), QStringLiteral("Silinme zamanı"),
                                      QStringLiteral("Silen")});
    Liste->horizontalHeader()->setStretchLastSection(true);
    Liste->verticalHeader()->hide();
    connect(Liste, &QTableWidget::cellDoubleClicked, this, [this] { guarded([&] { GeriGetirClick(); }); });
    connect(GeriGetir, &QPushButton::clicked, this, [this] { guarded([&] { GeriGetirClick(); }); });
    connect(Kapat, &QPushButton::clicked, this, &QDialog::reject);
    fill();
}

void SilinenlerForm::fill() {
    const TableDef& t = *records_.table();
    deleted_ = History(records_.connection().backend(), t).deletedRecords(Shown);
    const int name = fieldIndex(t, QStringLiteral("GenelAdi"));
    const int latin = fieldIndex(t, QStringLiteral("LatinceAdi"));
    Liste->setRowCount(static_cast<int>(deleted_.size()));
    for (int r = 0; r < deleted_.size(); ++r) {
        const History::Deleted& d = deleted_[r];
        const QStringList cells{QString::number(d.id), d.values.value(name).toString(),
                                d.values.value(latin).toString(),
                                d.when.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")), d.user};
        for (int c = 0; c < cells.size(); ++c)
            Liste->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    Liste->resizeColumnsToContents();
    // The newest row is selected so that a restore works without a click. An empty list disables
    // the button and says there is nothing to bring back.
    if (!deleted_.isEmpty())
        Liste->selectRow(0);
    GeriGetir->setEnabled(!deleted_.isEmpty());
    Bilgi->setText(deleted_.isEmpty() ? QStringLiteral("Geri getirilecek silinmiş kayıt yok.")
                                      : QStringLiteral("%1 silinmiş kayıt").arg(deleted_.size()));
}

void SilinenlerForm::GeriGetirClick() {
    const int row = Liste->currentRow();
    if (row < 0 || row >= deleted_.size())
        return;
    // If bringBack throws, accept() is not reached and the dialog stays open.
    HistoryRestore::bringBack(records_, deleted_[row]);
    accept();
}
