#pragma once

#include "ReportPages.h"
#include "ReportTemplate.h"

#include <QDialog>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QTextEdit;
class QTimer;
class Report;
class ReportView;
class SafeTextDocument;

// The template designer ("Rapor Tasarımı - " and the title), modal on a report: the sections, a
// rich-text editor for each, fields of the record set to insert, picture fields, page number and
// count, page setup, a live preview of the current record, Save (to the report's file) and Save As.
// It asks about unsaved changes when closed; what was not saved does not reach the report.
class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    ReportDesigner(Report& report, QWidget* parent = nullptr);
    ~ReportDesigner() override;

    static QString captionFor(const QString& title) { return QStringLiteral("Rapor Tasarımı - ") + title; }

    // The template as it stands in the editors.
    ReportTemplate currentTemplate() const;
    bool isModified() const { return modified_; }
    void selectSection(ReportTemplate::Section section);
    QTextEdit* editor() const { return editor_; }

    bool save();   // to the report's file, or through Save As when it has none
    bool saveAs(); // asks for a file through the dialog seam; the report takes its name
    void insertField(const QString& field);
    void insertText(const QString& text);
    void editPageSetup();
    void refreshPreview();

public Q_SLOTS:
    void reject() override;

private:
    QAction* command(const QString& name, const QString& text, const QKeySequence& key,
                     std::function<void()> run);
    bool writeTo(const QString& fileName);
    bool confirmClose();
    void setModified(bool modified);
    void sectionChanged();
    void insertTable();
    void editTable(int change);
    void resizePicture();
    QString fieldCaption(const QString& field) const;

    Report& report_;
    ReportTemplate::PageSetup page_;
    std::array<SafeTextDocument*, ReportTemplate::SectionCount> docs_{};
    QListWidget* sections_ = nullptr;
    QListWidget* fields_ = nullptr;
    QTextEdit* editor_ = nullptr;
    ReportView* preview_ = nullptr;
    QLabel* previewNote_ = nullptr;
    QTimer* previewTimer_ = nullptr;
    std::unique_ptr<ReportPages> previewPages_;
    QMenu* fieldMenu_ = nullptr;
    QAction* pageNumber_ = nullptr;
    QAction* pageCount_ = nullptr;
    QAction* pictureSize_ = nullptr;
    bool modified_ = false;
    bool closing_ = false;
};
