#include "Hbul.h"

#include "FormGeometry.h"
#include "Forms.h"
#include "Guard.h"
#include "Hbilgi.h"

#include <QFont>
#include <QLineEdit>

namespace {
const QString GenelAdi = QStringLiteral("Genel Adı");
const QString LatinceAdi = QStringLiteral("Latince Adı");
} // namespace

THBul1::THBul1(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    QFont base(QStringLiteral("MS Sans Serif"));
    base.setPixelSize(11);
    setFont(base);
    resize(FormGeometry::clientFromDesign(356, 406));
    FormGeometry::centreOnDesktop(this);

    DBGrid1->setColumns(
        {{QStringLiteral("GenelAdi"), GenelAdi, 139}, {QStringLiteral("LatinceAdi"), LatinceAdi, 158}});
    // The index window is created before this one; without it the grid simply stays empty.
    if (HBilgi1)
        DBGrid1->setDataSource(&HBilgi1->DataSource1);

    // The field list can be typed into: its text box is named like the list.
    if (ComboBox1->lineEdit())
        ComboBox1->lineEdit()->setAccessibleName(ComboBox1->accessibleName());
    connect(Edit1, &QLineEdit::textChanged, this, &THBul1::Edit1Change);
    connect(ComboBox1, &QComboBox::editTextChanged, this, &THBul1::ComboBox1Change);
    connect(SpeedButton1, &QToolButton::clicked, this, &THBul1::SpeedButton1Click);
    connect(DBGrid1, &DBGrid::doubleClickedRecord, this, &THBul1::DBGrid1DblClick);
}

void THBul1::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!shownBefore_) {
        shownBefore_ = true;
        Edit1->setFocus();
    }
}

// The typed text is a bound parameter, so quotes, '%' and '_' in it are part of the name. An unknown
// name field with a non-empty text leaves the query as it was, and the open then only reopens it if
// something had closed it.
void THBul1::Edit1Change() {
    guarded([&] {
        if (!HBilgi1)
            return;
        RecordSet& q = HBilgi1->ADOQuery1;
        const QString t = Edit1->text();
        const QString c = ComboBox1->currentText();
        if (c == GenelAdi)
            q.setSql(QStringLiteral("SELECT * FROM Hastalik Where GenelAdi Like ? || '%'"), {t});
        if (c == LatinceAdi)
            q.setSql(QStringLiteral("SELECT * FROM Hastalik Where LatinceAdi Like ? || '%'"), {t});
        if (t.isEmpty())
            q.setSql(QStringLiteral("SELECT * FROM Hastalik "));
        q.open();
    });
}

void THBul1::ComboBox1Change() {
    Edit1Change();
}

void THBul1::SpeedButton1Click() {
    guarded([&] {
        if (!HBilgi1)
            return;
        HBilgi1->show();
        HBilgi1->raise();
        HBilgi1->activateWindow();
    });
}

void THBul1::DBGrid1DblClick() {
    SpeedButton1Click();
}
