/*
 * The text search window: each change to the search box runs a full-text search over both
 * catalogues. It fills a three-column grid with the best hits and a line giving their count, and
 * opens a chosen hit in the disease or plant index window. Row numbers in the grid are indices
 * into hits_, which openResult relies on. search_ is kept between keystrokes for as long as the
 * backend stays the same.
 */
#include "MetinAra.h"

#include "Bbilgi2.h"
#include "Connection.h"
#include "FormGeometry.h"
#include "Forms.h"
#include "Guard.h"
#include "Hbilgi.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>

namespace {
// Gives the record set of the index window for the catalogue. Any table other than diseases goes
// to the plant window. Returns null when that window does not exist.
RecordSet* indexRecordSet(const TableDef* table) {
    if (table == &Schema::diseases())
        return HBilgi1 ? &HBilgi1->ADOQuery1 : nullptr;
    return BBilgi1 ? &BBilgi1->ADOQuery1 : nullptr;
}

QWidget* indexWindow(const TableDef* table) {
    if (table == &Schema::diseases())
        return HBilgi1;
    return BBilgi1;
}
} // namespace

TMetinAra::TMetinAra(QWidget* parent) : QWidget(parent, Qt::Window) {
    setupUi(this);
    resize(FormGeometry::clientFromDesign(640, 460));
    FormGeometry::centreOnDesktop(this);
    Sonuclar->setColumnCount(3);
    Sonuclar->setHorizontalHeaderLabels(
        {QStringLiteral("Katalog"), QStringLiteral("Ad"), QStringLiteral("Geçtiği yer")});
    Sonuclar->horizontalHeader()->setStretchLastSection(true);
    Sonuclar->verticalHeader()->hide();
    Sonuclar->setColumnWidth(0, 80);
    Sonuclar->setColumnWidth(1, 160);
    connect(AramaKutusu, &QLineEdit::textChanged, this, [this] { guarded([&] { AramaKutusuChange(); }); });
    connect(Sonuclar, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { guarded([&] { openResult(row); }); });
    AramaKutusu->installEventFilter(this);
    Sonuclar->installEventFilter(this);
}

void TMetinAra::AramaKutusuChange() {
    // Both catalogues are searched through the plant window's connection. Without that window, or
    // with its connection closed, hits_ stays empty and total stays 0, so the grid is emptied.
    RecordSet* rs = indexRecordSet(&Schema::plants());
    const QString typed = AramaKutusu->text();
    hits_.clear();
    qint64 total = 0;
    if (rs && rs->connection().isOpen()) { // on DATA.tnv or on a server alike
        Backend& backend = rs->connection().backend();
        // A FullTextSearch is bound to one backend, so a new one is made when the connection's
        // backend is not the one it was built on.
        if (!search_ || !search_->isOn(backend))
            search_ = std::make_unique<FullTextSearch>(backend);
        hits_ = search_->search(typed, FullTextIndex::Catalogue::Both, Limit);
        // Counting every match costs a pass over them all: the search's own pass counts them as far as it
        // looked, and counting goes no further than the cap.
        const qint64 seen = search_->matchesSeen();
        // If the search pass saw every match, say 37, then total is 37 with no second pass. If it
        // already saw more than 10000, total is that number and the "more than" message follows.
        // Otherwise count() makes its own pass, bounded by CountCap.
        total = search_->sawAllMatches() || seen > CountCap
                    ? seen
                    : search_->count(typed, FullTextIndex::Catalogue::Both, CountCap);
    }

    Sonuclar->clearContents();
    Sonuclar->setRowCount(int(hits_.size()));
    for (int row = 0; row < hits_.size(); ++row) {
        const FullTextIndex::Hit& h = hits_[row];
        auto* kind = new QTableWidgetItem(h.table == &Schema::diseases() ? QStringLiteral("Hastalık")
                                                                         : QStringLiteral("Bitki"));
        kind->setFlags(kind->flags() & ~Qt::ItemIsEditable);
        Sonuclar->setItem(row, 0, kind);
        auto* name = new QTableWidgetItem(h.name);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        Sonuclar->setItem(row, 1, name);
        // The snippet column keeps the plain text in Qt::UserRole and the HTML in the tooltip. A
        // QLabel in the cell draws the rich text.
        auto* snippet = new QTableWidgetItem; // drawn by the label below; the plain text for copying
        snippet->setData(Qt::UserRole, h.snippet.text);
        snippet->setToolTip(h.snippet.html()); // the whole excerpt where the column cuts it off
        snippet->setFlags(snippet->flags() & ~Qt::ItemIsEditable);
        Sonuclar->setItem(row, 2, snippet);
        auto* label = new QLabel(h.snippet.html());
        label->setTextFormat(Qt::RichText);
        // The label lets mouse events through so that double-clicks reach the table and
        // cellDoubleClicked fires.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setObjectName(QStringLiteral("Parca%1").arg(row));
        Sonuclar->setCellWidget(row, 2, label);
    }
    // Making the first hit current lets Enter open it at once, and the arrow keys start from it.
    if (!hits_.isEmpty())
        Sonuclar->setCurrentCell(0, 1);

    // Example: total 120 with 50 shown gives "120 sonuç; en uygun 50 tanesi gösteriliyor.", and
    // total 12 gives "12 sonuç.". A blank or whitespace-only search clears the line.
    if (typed.trimmed().isEmpty())
        SonucSayisi->clear();
    else if (total == 0)
        SonucSayisi->setText(QStringLiteral("Sonuç bulunamadı."));
    else if (total > CountCap)
        SonucSayisi->setText(QStringLiteral("%1 sonuçtan çok; en uygun %2 tanesi gösteriliyor.")
                                 .arg(QLocale(QLocale::Turkish).toString(CountCap))
                                 .arg(hits_.size()));
    else if (total > hits_.size())
        SonucSayisi->setText(
            QStringLiteral("%1 sonuç; en uygun %2 tanesi gösteriliyor.").arg(total).arg(hits_.size()));
    else
        SonucSayisi->setText(QStringLiteral("%1 sonuç.").arg(total));
}

// As the search windows' grid does: the index window's record set moves to the record and the window
// comes forward. A record outside its current result (after a name search) reopens the whole list.
void TMetinAra::openResult(int row) {
    // currentRow() is -1 when nothing is current, so this check also covers Enter on an empty
    // grid.
    if (row < 0 || row >= hits_.size())
        return;
    const FullTextIndex::Hit& h = hits_[row];
    RecordSet* rs = indexRecordSet(h.table);
    QWidget* w = indexWindow(h.table);
    if (!rs || !w)
        return;
    const QVariant id(static_cast<qlonglong>(h.id));
    // If the record set is closed, or the record is outside its current result, the whole table is
    // reopened and the record is looked up again. If it is still missing, a DatabaseError naming
    // the record is thrown.
    if (!rs->active() || !rs->locate(QStringLiteral("Id"), id)) {
        rs->setSql(QStringLiteral("SELECT * FROM ") + h.table->name);
        rs->open();
        if (!rs->locate(QStringLiteral("Id"), id))
            throw DatabaseError(QStringLiteral("%1 adlı kayıt artık yok; başka bir pencere ya da program "
                                               "silmiş olabilir. Aramayı yeniden yapın")
                                    .arg(h.name));
    }
    if (w->isMinimized())
        w->showNormal();
    else
        w->show();
    w->raise();
    w->activateWindow();
}

// Installed on both the search box and the grid. Enter or Return in either one opens the current
// row and is consumed.
bool TMetinAra::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            guarded([&] { openResult(Sonuclar->currentRow()); });
            return true;
        }
        // Arrow keys in the text field walk the results.
        if (watched == AramaKutusu && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) &&
            Sonuclar->rowCount() > 0) {
            // The step is clamped: Up on row 0 stays on 0, and Down on the last row stays there.
            const int row = std::clamp(Sonuclar->currentRow() + (key->key() == Qt::Key_Down ? 1 : -1), 0,
                                       Sonuclar->rowCount() - 1);
            Sonuclar->setCurrentCell(row, 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
