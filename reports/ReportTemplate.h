#pragma once

#include <QByteArray>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <array>

// A report template: page setup and five rich-text sections in Qt's HTML subset, with placeholders
// ([GenelAdi], [#Sayfa] ...; docs/templates.md). Stored as a small XML file (Hasta.frf, Bitki.frf).
// A template may have no page at all: that is what an empty report holds, and it prints nothing.
class ReportTemplate {
public:
    enum Section { ReportHeader, PageHeader, Body, PageFooter, ReportFooter };
    static constexpr int SectionCount = 5;
    static constexpr int FormatVersion = 1;
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024; // far above any real template; refuses junk

    struct PageSetup {
        QPageSize::PageSizeId size = QPageSize::A4;
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        QMarginsF marginsMm{15, 12, 15, 12}; // left, top, right, bottom
        bool recordPerPage = false;          // every record after the first starts a new page

        bool operator==(const PageSetup&) const = default;
    };

    ReportTemplate() = default;    // no page
    static ReportTemplate blank(); // one empty page

    bool hasPage() const { return hasPage_; }
    void clear() { *this = ReportTemplate(); }

    const PageSetup& pageSetup() const { return page_; }
    void setPageSetup(const PageSetup& p);
    QPageLayout pageLayout() const;

    const QString& section(Section s) const { return sections_[s]; }
    void setSection(Section s, const QString& html);

    // Strict reader: throws DatabaseError with a Turkish reason (bad XML, unknown element or attribute,
    // a DOCTYPE or entity, an unknown version, a file too large). Never touches anything but the bytes.
    static ReportTemplate fromXml(const QByteArray& xml);
    QByteArray toXml() const;

    // Reads a template file: an empty file gives a template without pages. Throws DatabaseError:
    // "Cannot open file %1" when it cannot be read, "%1 okunamadı: <reason>" when it is not a template.
    static ReportTemplate readFile(const QString& fileName);
    // Writes the template atomically (the old file stays whole when writing fails); throws DatabaseError.
    void saveToFile(const QString& fileName) const;

    // The good-looking templates kelvora-db writes beside a new DATA.tnv: "Hastalik" -> Hasta.frf,
    // "Bitkiler" -> Bitki.frf. Any other table gives a template without pages.
    static ReportTemplate defaultFor(const QString& table);
    static QString defaultFileName(const QString& table); // "Hasta.frf", "Bitki.frf", or empty

    // Names used in the file and in the designer.
    static QString sectionKey(Section s);   // "report-header" ...
    static QString sectionTitle(Section s); // "Rapor başlığı" ...
    static QList<QPageSize::PageSizeId> paperSizes();
    static QString paperName(QPageSize::PageSizeId id); // "A4", "Letter" ...

    bool operator==(const ReportTemplate&) const = default;

private:
    bool hasPage_ = false;
    PageSetup page_;
    std::array<QString, SectionCount> sections_;
};
