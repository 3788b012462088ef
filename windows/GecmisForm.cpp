/*
 * Shows one record's saved versions in a table, newest in row 0, with the selected version's field
 * values in the pane beside it; restoring a selected older version hands the live values read at
 * fill time and that version's values to HistoryRestore, then closes the dialog. fill reads the
 * versions once, in the constructor, and keeps them with the live values in versions_ and live_.
 * showVersion and GeriYukleClick both index that list by the table's current row, so the table
 * rows and versions_ must stay in the same order.
 */
#include "GecmisForm.h"

#include "ConflictQuestion.h"
#include "Connection.h"
#include "Dialogs.h"
#include "Guard.h"
#include "HistoryRestore.h"
#include "RecordSet.h"
#include "RecordValues.h"

#include <QHeaderView>
#include <QLocale>

namespace {
// An invalid time shows as an empty cell; a valid one is turned from UTC into local time before
// formatting.
QString shownTime(const QDateTime& utc) {
    return utc.isValid() ? utc.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QString();
}

// Values are prepared for the HTML pane: a null shows as "(boş)", and a blob only by its size with
// Turkish digit grouping, so 12345 bytes read "resim, 12.345 bayt". Text is escaped, and its line
// breaks are kept as <br>.
QString shownValue(const FieldDef& f, const QVariant& v) {
    if (v.isNull())
        return QStringLiteral("(boş)");
    if (f.type == FieldType::Blob)
        return QStringLiteral("resim, %1 bayt")
            .arg(QLocale(QLocale::Turkish).toString(v.toByteArray().size()));
    return v.toString().toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}
} // namespace

GecmisForm::GecmisForm(RecordSet& records, qint64 id, QWidget* parent)
    : QDialog(parent), records_(records), id_(id) {
    setupUi(this);
    setWindowTitle(QStringLiteral("Geçmiş - %1").arg(records.asString(QStringLiteral("GenelAdi"))));
    Surumler->setColumnCount(4);
    Surumler->setHorizontalHeaderLabels({QStringLiteral("Zaman"), QStringLiteral("Kullanıcı"),
                                         QStringLiteral("İşlem"), QStringLiteral("Değişen alanlar")});
    Surumler->horizontalHeader()->setStretchLastSection(true);
    Surumler->verticalHeader()->hide();
    connect(Surumler, &QTableWidget::currentCellChanged, this, [this](int row) { showVersion(row); });
    connect(GeriYukle, &QPushButton::clicked, this, [this] { guarded([&] { GeriYukleClick(); }); });
    connect(Kapat, &QPushButton::clicked, this, &QDialog::reject);
    fill();
}

QString GecmisForm::stepText(const History::Version& v) {
    QString s;
    // Entry 0 marks the state before recorded history began, so its step is not shown.
    if (v.entry == 0)
        return QStringLiteral("Kayıtlı geçmişten önceki hâli");
    switch (v.step) {
    case History::Step::Insert:
        s = QStringLiteral("Eklendi");
        break;
    case History::Step::Change:
        s = QStringLiteral("Değiştirildi");
        break;
    case History::Step::Delete:
        s = QStringLiteral("Silindi");
        break;
    case History::Step::Restore:
        s = QStringLiteral("Geri getirildi");
        break;
    }
    return v.undoes ? s + QStringLiteral(" (geri alma)") : s;
}

void GecmisForm::fill() {
    const TableDef& t = *records_.table();
    versions_ = History(records_.connection().backend(), t).versions(id_);
    // live_ stays empty when there are no versions or the newest one is a delete, which keeps
    // restore disabled for the whole dialog.
    live_ = !versions_.isEmpty() && versions_.first().step != History::Step::Delete ? versions_.first().values
                                                                                    : QVariantList();
    Surumler->setRowCount(static_cast<int>(versions_.size()));
    for (int r = 0; r < versions_.size(); ++r) {
        const History::Version& v = versions_[r];
        QStringList labels;
        for (const QString& f : v.changed)
            if (const FieldDef* d = t.field(f))
                labels << d->shownName();
        const QStringList cells{shownTime(v.when), v.user, stepText(v),
                                v.step == History::Step::Change ? labels.join(QStringLiteral(", "))
                                                                : QString()};
        for (int c = 0; c < cells.size(); ++c)
            Surumler->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    Surumler->resizeColumnsToContents();
    if (!versions_.isEmpty())
        Surumler->selectRow(0);
    showVersion(Surumler->currentRow()); // the newest is the record as it stands: nothing to restore
}

void GecmisForm::showVersion(int row) {
    if (row < 0 || row >= versions_.size()) {
        Ayrinti->clear();
        return;
    }
    const TableDef& t = *records_.table();
    const History::Version& v = versions_[row];
    QString html;
    if (v.step == History::Step::Delete)
        html += QStringLiteral("<p><i>Kayıt bu değerlerle silindi.</i></p>");
    // Field 0 is not shown. before and values are read at the same index, and value() gives a
    // null, shown as "(boş)", when a list is shorter.
    for (int i = 1; i < t.fields.size(); ++i) {
        const FieldDef& f = t.fields[i];
        const bool changed = v.step == History::Step::Change && v.changed.contains(f.name);
        html += QStringLiteral("<p><b>%1:</b> ").arg(f.shownName().toHtmlEscaped());
        if (changed)
            html += QStringLiteral("<s>%1</s> → <b>%2</b>")
                        .arg(shownValue(f, v.before.value(i)), shownValue(f, v.values.value(i)));
        else
            html += shownValue(f, v.values.value(i));
        html += QStringLiteral("</p>");
    }
    Ayrinti->setHtml(html);
    GeriYukle->setEnabled(!live_.isEmpty() && row > 0);
}

void GecmisForm::GeriYukleClick() {
    const int row = Surumler->currentRow();
    // These are the same checks as the button's enabling, repeated because the method is public
    // and can be called directly.
    if (row <= 0 || row >= versions_.size() || live_.isEmpty())
        return;
    HistoryRestore::restoreVersion(records_, &ConflictQuestion::instance(), id_, live_,
                                   versions_[row].values);
    accept();
}
