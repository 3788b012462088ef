#include "Bbul.h"

#include "Bbilgi2.h"
#include "FormGeometry.h"
#include "Forms.h"
#include "Guard.h"

#include <QFont>
#include <QLineEdit>
#include <QStyle>

namespace {
const QString GenelAdi = QStringLiteral("Genel Adı");
const QString LatinceAdi = QStringLiteral("Latince Adı");
const QString YerelAdi = QStringLiteral("Yerel Adı");
} // namespace

TBBul1::TBBul1(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    QFont base(QStringLiteral("MS Sans Serif"));
    base.setPixelSize(11);
    setFont(base);
    resize(FormGeometry::clientFromDesign(478, 419));
    FormGeometry::centreOnDesktop(this);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    DBGrid1->setColumns({{QStringLiteral("GenelAdi"), GenelAdi, 117},
                         {QStringLiteral("LatinceAdi"), LatinceAdi, 130},
                         {QStringLiteral("YerelAdi"), YerelAdi, 188}});
    // The index window is created before this one; without it the grid simply stays empty.
    if (BBilgi1)
        DBGrid1->setDataSource(&BBilgi1->DataSource1);

    // The field list can be typed into: its text box is named like the list.
    if (ComboBox1->lineEdit())
        ComboBox1->lineEdit()->setAccessibleName(ComboBox1->accessibleName());
    connect(Edit1, &QLineEdit::textChanged, this, &TBBul1::Edit1Change);
    connect(SpeedButton1, &QToolButton::clicked, this, &TBBul1::SpeedButton1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TBBul1::BitBtn1Click);
    connect(DBGrid1, &DBGrid::doubleClickedRecord, this, &TBBul1::DBGrid1DblClick);
}

void TBBul1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!shownBefore_) {
        shownBefore_ = true;
        ComboBox1->setFocus();
    }
}

// The typed text is a bound parameter, so quotes, '%' and '_' in it are part of the name. An unknown
// name field with a non-empty text leaves the query text empty: the open fails with the record set's
// "Missing SQL property" and the plant list stays closed until the next good search.
void TBBul1::Edit1Change() {
    guarded([&] {
        if (!BBilgi1)
            return;
        RecordSet& target = BBilgi1->ADOQuery1;
        const QString t = Edit1->text();
        const QString c = ComboBox1->currentText();
        QString q;
        if (c == GenelAdi)
            q = QStringLiteral("Select * From Bitkiler Where GenelAdi Like ? || '%'");
        if (c == LatinceAdi)
            q = QStringLiteral("Select * From Bitkiler Where LatinceAdi Like ? || '%'");
        if (c == YerelAdi)
            q = QStringLiteral("Select * From Bitkiler Where YerelAdi Like ? || '%'");
        if (t.isEmpty())
            q = QStringLiteral("Select * From Bitkiler ");
        const bool prefixSearch = !t.isEmpty() && !q.isEmpty();
        target.setSql(q, prefixSearch ? QVariantList{t} : QVariantList{});
        target.open();
    });
}

void TBBul1::SpeedButton1Click() {
    Edit1Change();
}

void TBBul1::BitBtn1Click() {
    guarded([&] { close(); });
}

void TBBul1::DBGrid1DblClick() {
    guarded([&] {
        if (!BBilgi1)
            return;
        BBilgi1->show();
        BBilgi1->raise();
        BBilgi1->activateWindow();
    });
}
