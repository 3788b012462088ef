/*
 * Shows a template's page setup in editable widgets and reads it back as a new PageSetup. The
 * constructor fills each combo box with items whose data is the enum value as an int and selects
 * the entry matching the given setup. It also creates one millimetre spin box per margin. setup()
 * casts the current item data back to the enums and collects the margins and the checkbox. The
 * dialog keeps no copy of the setup it was given, so setup() reflects only what the widgets hold.
 */
#include "PageSetupDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The range is set before the value, so QDoubleSpinBox clamps a stored margin above 100 to 100,
// and setup() then returns 100.
QDoubleSpinBox* marginBox(double value, const QString& name, QWidget* parent) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setRange(0, 100);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setValue(value);
    return box;
}
} // namespace

PageSetupDialog::PageSetupDialog(const ReportTemplate::PageSetup& setup, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("Sayfa Düzeni"));

    paper_ = new QComboBox(this);
    paper_->setObjectName(QStringLiteral("paperBox"));
    // Each label shows the size rounded to whole millimetres, for example "(210 × 297 mm)". The
    // item data is the PageSizeId as an int, which setup() casts back.
    for (QPageSize::PageSizeId id : ReportTemplate::paperSizes()) {
        const QSizeF mm = QPageSize(id).size(QPageSize::Millimeter);
        paper_->addItem(QStringLiteral("%1 (%2 × %3 mm)")
                            .arg(ReportTemplate::paperName(id))
                            .arg(qRound(mm.width()))
                            .arg(qRound(mm.height())),
                        int(id));
    }
    // findData gives -1 when the template's size is not among paperSizes(). qMax turns that into
    // the first entry, so such a size is shown, and later returned, as the first listed paper.
    paper_->setCurrentIndex(qMax(0, paper_->findData(int(setup.size))));
    orientation_ = new QComboBox(this);
    orientation_->setObjectName(QStringLiteral("orientationBox"));
    orientation_->addItem(QStringLiteral("Dikey"), int(QPageLayout::Portrait));
    orientation_->addItem(QStringLiteral("Yatay"), int(QPageLayout::Landscape));
    // Any value other than Landscape selects index 0. The indices follow the order of the two
    // addItem calls above.
    orientation_->setCurrentIndex(setup.orientation == QPageLayout::Landscape ? 1 : 0);

    auto* paperForm = new QFormLayout;
    paperForm->addRow(QStringLiteral("Kağıt boyutu:"), paper_);
    paperForm->addRow(QStringLiteral("Yönlendirme:"), orientation_);

    auto* margins = new QGroupBox(QStringLiteral("Kenar boşlukları"), this);
    auto* marginForm = new QFormLayout(margins);
    left_ = marginBox(setup.marginsMm.left(), QStringLiteral("leftMargin"), margins);
    top_ = marginBox(setup.marginsMm.top(), QStringLiteral("topMargin"), margins);
    right_ = marginBox(setup.marginsMm.right(), QStringLiteral("rightMargin"), margins);
    bottom_ = marginBox(setup.marginsMm.bottom(), QStringLiteral("bottomMargin"), margins);
    marginForm->addRow(QStringLiteral("Sol:"), left_);
    marginForm->addRow(QStringLiteral("Üst:"), top_);
    marginForm->addRow(QStringLiteral("Sağ:"), right_);
    marginForm->addRow(QStringLiteral("Alt:"), bottom_);

    recordPerPage_ = new QCheckBox(QStringLiteral("Her kayıt yeni bir sayfada başlasın"), this);
    recordPerPage_->setObjectName(QStringLiteral("recordPerPageBox"));
    recordPerPage_->setChecked(setup.recordPerPage);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Tamam"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("İptal"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(paperForm);
    layout->addWidget(margins);
    layout->addWidget(recordPerPage_);
    layout->addWidget(buttons);
}

// Builds a fresh PageSetup from the widgets alone, so any field not set here keeps PageSetup's
// default rather than the constructor's value.
ReportTemplate::PageSetup PageSetupDialog::setup() const {
    ReportTemplate::PageSetup s;
    s.size = QPageSize::PageSizeId(paper_->currentData().toInt());
    s.orientation = QPageLayout::Orientation(orientation_->currentData().toInt());
    s.marginsMm = QMarginsF(left_->value(), top_->value(), right_->value(), bottom_->value());
    s.recordPerPage = recordPerPage_->isChecked();
    return s;
}
