#pragma once

#include <QString>

class DataSource;
class QWidget;
class RecordSet;
class ReportTemplate;

// One report object of an index window (frReport1): a title, the data link to the window's record set
// (frDBDataSet1), the template it holds and the file name it was loaded from (where the designer saves).
class Report {
public:
    Report(QString title, DataSource* data);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    const QString& title() const;
    DataSource* dataSource() const;
    RecordSet* recordSet() const;    // the data source's record set, or nullptr
    const QString& fileName() const; // empty until a template was loaded or saved

    // Missing file: nothing happens. Unreadable: "Cannot open file %s". Unrecognised: an error, content kept.
    // Empty file: taken without a word. Throws DatabaseError.
    void loadFromFile(const QString& fileName);
    // Builds the pages behind a modal progress window, then previews them modally (print flow).
    // Nothing is shown while the report has no page.
    void showReport(QWidget* parent = nullptr);
    // Opens the designer modally on the report (design flow); a report without a page gets an empty one.
    void designReport(QWidget* parent = nullptr);

    ReportTemplate& content();
    const ReportTemplate& content() const;
    bool hasPages() const;

    // What the designer does on Save and Save As.
    void setContent(const ReportTemplate& content);
    void setFileName(const QString& fileName);

private:
    struct Impl;
    Impl* d;
};
