#pragma once

#include "ReportTemplate.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;

// "Sayfa Düzeni": paper size, orientation, margins and the one-record-per-page option of a template.
class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    PageSetupDialog(const ReportTemplate::PageSetup& setup, QWidget* parent = nullptr);
    ReportTemplate::PageSetup setup() const;

private:
    QComboBox* paper_;
    QComboBox* orientation_;
    QDoubleSpinBox* left_;
    QDoubleSpinBox* top_;
    QDoubleSpinBox* right_;
    QDoubleSpinBox* bottom_;
    QCheckBox* recordPerPage_;
};
