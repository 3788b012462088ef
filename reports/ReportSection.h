#pragma once

#include "ReportTemplate.h"

#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextDocumentFragment>
#include <QVariant>
#include <functional>

class QRegularExpression;
class QTextDocument;
class SafeTextDocument;

// A field the report can print: its name as the record set spells it, and whether it holds a picture.
struct ReportField {
    QString name;
    bool picture = false;
};

// The fields a report reads from each record, in slot order: what the walk captures.
struct ReportSlots {
    QStringList texts;
    QStringList pictures;
    int slot(QStringList& list, const QString& name);
};

// What one record (or the header's and footer's moment of the walk) gives the sections.
struct ReportPictureValue {
    QVariant key;      // what the picture loader needs to fetch the bytes again when painting
    QSize natural;     // invalid: not printable
    QString problem;   // why, when not printable and not empty
    bool empty = true; // no picture at all
};
struct ReportValues {
    QStringList texts;                  // by text slot
    QList<ReportPictureValue> pictures; // by picture slot
};

// Page-level values for [#Sayfa], [#Sayfalar], [#Tarih], [#Başlık].
struct ReportPageValues {
    QString page, pages, date, title;
};

// One template section, parsed once and filled once per record. Placeholders are resolved against the
// record set's fields when the section is compiled, so a misspelt field is an error before any page.
class ReportSection {
public:
    enum class Kind { Field, Picture, PageNumber, PageCount, Date, Title };
    struct Placeholder {
        int position = 0; // in the section's raw text
        int length = 0;
        Kind kind = Kind::Field;
        int slot = -1;
        QSizeF boxPx; // pictures: the box the picture is fitted into, in 96-dpi pixels
        QTextCharFormat format;
    };

    // Throws DatabaseError naming the section and the placeholder.
    ReportSection(ReportTemplate::Section which, const QString& html, const QList<ReportField>& fields,
                  ReportSlots& slots);
    ~ReportSection();

    bool isEmpty() const { return empty_; }
    ReportTemplate::Section which() const { return which_; }

    // Inserts the section at the cursor of doc and fills it; pictureFormat makes the object for a
    // printable picture (the caller knows the page geometry).
    using PictureFormat =
        std::function<QTextCharFormat(int slot, const ReportPictureValue&, const QSizeF& boxPx)>;
    void fill(QTextDocument& doc, int position, const ReportValues& values, const ReportPageValues& page,
              const PictureFormat& pictureFormat) const;

    // The raw text the filled section has (block separators as U+2029, objects as U+FFFC): what find
    // searches, without laying anything out. Positions match the filled document's.
    QString filledText(const ReportValues& values, const ReportPageValues& page) const;

    static QString cleanValue(QString value); // what a field value becomes in print

    static QFont defaultFont();
    static const QRegularExpression& placeholderPattern(); // [Field], [#Sayfa] ...

private:
    QString replacement(const Placeholder& p, const ReportValues& values, const ReportPageValues& page,
                        bool* isPicture) const;

    ReportTemplate::Section which_;
    bool empty_ = true;
    QTextDocumentFragment fragment_;
    QString rawText_;
    QList<Placeholder> placeholders_;
};
