#pragma once

#include <QString>

class DataSource;
class QWidget;
class ReportTemplate;

// One report object of an index window (frReport1): a title, the data link to the window's record set
// (frDBDataSet1), the template it holds and the file name it was loaded from (where the designer saves).
// The content lives in the implementation, which the report module owns.
class Report {
public:
    Report(QString title, DataSource* data);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    const QString& title() const;
    DataSource* dataSource() const;
    const QString& fileName() const; // empty until a template was loaded or saved

    // Missing file: nothing happens. Unreadable: "Cannot open file %s". Unrecognised: an error, content kept.
    // Empty file: taken without a word. Throws DatabaseError.
    void loadFromFile(const QString& fileName);
    // Builds the pages behind a modal progress window, then previews them modally (print flow).
    void showReport(QWidget* parent = nullptr);
    // Opens the designer modally on the report (design flow).
    void designReport(QWidget* parent = nullptr);

    ReportTemplate& content();
    bool hasPages() const;

private:
    struct Impl;
    Impl* d;
};
