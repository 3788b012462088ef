/*
 * Turns one HTML section of a report template into a reusable text fragment and a sorted list of
 * placeholders, then fills copies of it for each record or page. The constructor checks limits,
 * parses the HTML and resolves each [name] and each field image against the report's fields. Each
 * field gets a slot index from the shared ReportSlots, so values travel as plain lists indexed by
 * slot. fill inserts the fragment into a target document and replaces placeholders from last to
 * first; filledText gives the same result as plain text. Unknown names, and names used in the
 * wrong kind of section, throw DatabaseError naming the section.
 */
#include "ReportSection.h"

#include "DatabaseError.h"
#include "ReportPicture.h"
#include "SafeTextDocument.h"
#include "TemplateLimits.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextImageFormat>

namespace {
const QString PageNumberName = QStringLiteral("#Sayfa");
const QString PageCountName = QStringLiteral("#Sayfalar");
const QString DateName = QStringLiteral("#Tarih");
const QString TitleName = QStringLiteral("#Başlık");
constexpr double DefaultBoxWidth = 240, DefaultBoxHeight = 180;

// Page header and footer are the only sections that may show page number and page count, and they
// may show no fields.
bool isPageSection(ReportTemplate::Section s) {
    return s == ReportTemplate::PageHeader || s == ReportTemplate::PageFooter;
}

QString fieldList(const QList<ReportField>& fields) {
    QStringList names;
    for (const auto& f : fields)
        names << QLatin1Char('[') + f.name + QLatin1Char(']');
    // Fields Ad and Resim give "[Ad], [Resim]"; a report with no fields gives "(yok)".
    return names.isEmpty() ? QStringLiteral("(yok)") : names.join(QStringLiteral(", "));
}

[[noreturn]] void fail(ReportTemplate::Section s, const QString& what) {
    throw DatabaseError(
        QStringLiteral("Rapor şablonunun \"%1\" bölümünde %2").arg(ReportTemplate::sectionTitle(s), what));
}
} // namespace

// Returns the index of name in the list, appending it first when it is absent, so each field keeps
// one index across every section sharing the slots. For example, "Ad", then "Yer", then "Ad" give
// 0, 1, 0.
int ReportSlots::slot(QStringList& list, const QString& name) {
    int i = list.indexOf(name);
    if (i < 0) {
        list << name;
        i = int(list.size()) - 1;
    }
    return i;
}

QFont ReportSection::defaultFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(10);
    // Latin script needs no shaping engine: without it a record lays out in about half the time (the
    // engine was a third of the layout), and scripts that do need shaping still get it.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

ReportSection::ReportSection(ReportTemplate::Section which, const QString& html,
                             const QList<ReportField>& fields, ReportSlots& slots)
    : which_(which) {
    // Empty or whitespace-only HTML returns before anything is parsed, so the section stays
    // without a fragment or placeholders.
    if (html.trimmed().isEmpty())
        return;
    // The limits before Qt parses anything, and again on what it parsed: a template built in the designer
    // never passed the file reader.
    try {
        TemplateLimits::checkHtml(html);
    } catch (const DatabaseError& e) {
        fail(which, e.message());
    }
    SafeTextDocument doc;
    doc.setUndoRedoEnabled(false);
    doc.setDefaultFont(defaultFont());
    doc.setHtml(html);
    try {
        TemplateLimits::checkDocument(doc);
    } catch (const DatabaseError& e) {
        fail(which, e.message());
    }
    rawText_ = doc.toRawText();
    // Text counts only if some character is not whitespace, a paragraph separator, or one of the
    // frame-boundary characters 0xfdd0 and 0xfdd1 that Qt's raw text contains.
    const bool hasText = std::any_of(rawText_.begin(), rawText_.end(), [](QChar c) {
        return !c.isSpace() && c != QChar::ParagraphSeparator && c.unicode() != 0xfdd0 &&
               c.unicode() != 0xfdd1;
    });
    // A section with no text and no child frames stays empty. An image-only section still counts,
    // because its object replacement character is not whitespace.
    if (!hasText && doc.rootFrame()->childFrames().isEmpty())
        return;
    empty_ = false;
    // The fragment keeps all of the section's formatting and is inserted anew on every fill.
    fragment_ = QTextDocumentFragment(&doc);

    const auto findField = [&](const QString& name) -> const ReportField* {
        for (const auto& f : fields)
            if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                return &f;
        return nullptr;
    };
    const auto formatAt = [&](int position) {
        QTextCursor c(&doc);
        // A cursor's charFormat is that of the character before it, so position + 1 reads the
        // format of the character at position, for example the '[' of [Ad].
        c.setPosition(position + 1);
        return c.charFormat();
    };

    for (auto it = placeholderPattern().globalMatch(rawText_); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(1);
        Placeholder p;
        p.position = int(m.capturedStart());
        p.length = int(m.capturedLength());
        p.format = formatAt(p.position);
        // Names starting with # are the four built-ins; all other names must match a field of this
        // report, compared case-insensitively.
        if (name.startsWith(QLatin1Char('#'))) {
            if (name.compare(PageNumberName, Qt::CaseInsensitive) == 0)
                p.kind = Kind::PageNumber;
            else if (name.compare(PageCountName, Qt::CaseInsensitive) == 0)
                p.kind = Kind::PageCount;
            else if (name.compare(DateName, Qt::CaseInsensitive) == 0)
                p.kind = Kind::Date;
            else if (name.compare(TitleName, Qt::CaseInsensitive) == 0)
                p.kind = Kind::Title;
            else
                fail(which, QStringLiteral("bilinmeyen yer tutucu: [%1]. Kullanılabilecekler: [#Sayfa], "
                                           "[#Sayfalar], [#Tarih], [#Başlık]")
                                .arg(name));
            // Page number and page count are only known per page, so only page sections may use
            // them.
            if ((p.kind == Kind::PageNumber || p.kind == Kind::PageCount) && !isPageSection(which))
                fail(which,
                     QStringLiteral("[%1] kullanılamaz: sayfa numarası ve sayfa sayısı yalnızca sayfa üst "
                                    "ve alt bilgisinde yazılabilir")
                         .arg(name));
        } else {
            const ReportField* f = findField(name);
            if (!f)
                fail(which, QStringLiteral("bilinmeyen alan: [%1]. Bu raporun alanları: %2")
                                .arg(name, fieldList(fields)));
            if (isPageSection(which))
                fail(which,
                     QStringLiteral("alan kullanılamaz: [%1]. Sayfa üst ve alt bilgisi yalnızca [#Sayfa], "
                                    "[#Sayfalar], [#Tarih] ve [#Başlık] gösterir")
                         .arg(name));
            if (f->picture) {
                p.kind = Kind::Picture;
                p.slot = slots.slot(slots.pictures, f->name);
                // A field written as a text placeholder gets the default 240 x 180 box; image tags
                // can give their own size in the loop below.
                p.boxPx = QSizeF(DefaultBoxWidth, DefaultBoxHeight);
            } else {
                p.kind = Kind::Field;
                p.slot = slots.slot(slots.texts, f->name);
            }
        }
        placeholders_ << p;
    }

    // Picture fields placed as images: <img src="field:Resim" width=.. height=..>.
    for (int i = 0; i < rawText_.size(); ++i) {
        if (rawText_[i] != QChar::ObjectReplacementCharacter)
            continue;
        const QTextCharFormat fmt = formatAt(i);
        if (!fmt.isImageFormat())
            continue;
        const QTextImageFormat image = fmt.toImageFormat();
        const QString name = SafeTextDocument::fieldOfImage(image.name());
        if (name.isEmpty())
            continue;
        const ReportField* f = findField(name);
        if (!f)
            fail(which, QStringLiteral("bilinmeyen resim alanı: %1. Bu raporun alanları: %2")
                            .arg(name, fieldList(fields)));
        if (!f->picture)
            fail(which,
                 QStringLiteral("%1 bir resim alanı değil; metin alanları [%1] olarak yazılır").arg(f->name));
        if (isPageSection(which))
            fail(which, QStringLiteral("resim alanı kullanılamaz: %1").arg(f->name));
        Placeholder p;
        p.position = i;
        p.length = 1;
        p.kind = Kind::Picture;
        p.slot = slots.slot(slots.pictures, f->name);
        // A missing or zero width or height falls back to the default for that side: width=100
        // with no height gives 100 x 180.
        p.boxPx = QSizeF(image.width() > 0 ? image.width() : DefaultBoxWidth,
                         image.height() > 0 ? image.height() : DefaultBoxHeight);
        // An empty format means a notice replacing this image gets plain text formatting rather
        // than the image's format.
        p.format = QTextCharFormat();
        placeholders_ << p;
    }
    // The two scans each give positions in order; sorting merges them, so fill can walk last to
    // first and filledText first to last.
    std::sort(placeholders_.begin(), placeholders_.end(),
              [](const Placeholder& a, const Placeholder& b) { return a.position < b.position; });
}

ReportSection::~ReportSection() = default;

const QRegularExpression& ReportSection::placeholderPattern() {
    // Matches [name] or [#name], where name starts with a letter or underscore and continues with
    // letters, digits or underscores. [Ad_2] and [#Sayfa] match; [2Ad] and [a b] do not.
    static const QRegularExpression placeholder(QStringLiteral(R"(\[(#?[\p{L}_][\p{L}\p{N}_]*)\])"));
    return placeholder;
}

QString ReportSection::cleanValue(QString value) {
    // Control characters below U+0020, the object replacement character and the frame markers
    // would be taken by the text engine as document structure.
    const auto structure = [](QChar c) {
        return c.unicode() < 0x20 || c == QChar::ObjectReplacementCharacter || c.unicode() == 0xfdd0 ||
               c.unicode() == 0xfdd1;
    };
    // The combining diacritical marks block, U+0300 to U+036F.
    const auto combiningMark = [](QChar c) { return c.unicode() >= 0x300 && c.unicode() < 0x370; };
    bool clean = false, marks = false;
    for (QChar c : value) {
        clean = clean || structure(c);
        marks = marks || combiningMark(c);
    }
    if (!clean && !marks)
        return value; // the common case: no copy
    if (clean) {
        // \r is dropped so that CRLF becomes one break: "a\r\nb" gives "a", a paragraph separator,
        // then "b". Tabs stay as they are, and other structure characters become spaces.
        value.remove(QLatin1Char('\r'));
        for (QChar& c : value) {
            if (c == QLatin1Char('\n'))
                c = QChar::ParagraphSeparator;
            else if (structure(c) && c != QLatin1Char('\t'))
                c = QLatin1Char(' '); // structure characters of the text engine, never taken from data
        }
    }
    // A letter stored as its base and a combining mark (İ as I and U+0307, from pasted text) is printed
    // as the one letter they make: the report's text is not shaped, and an unshaped mark stands beside
    // its letter instead of over it.
    if (marks)
        value = value.normalized(QString::NormalizationForm_C);
    return value;
}

// Gives the text for one placeholder and sets *isPicture when the caller must insert an image
// object instead. A picture with a valid natural size becomes one object replacement character,
// and a picture marked empty gives empty text. Any other picture gives its problem as a notice.
QString ReportSection::replacement(const Placeholder& p, const ReportValues& values,
                                   const ReportPageValues& page, bool* isPicture) const {
    *isPicture = false;
    switch (p.kind) {
    case Kind::Field:
        return cleanValue(values.texts.value(p.slot));
    case Kind::Picture: {
        // QList::value returns a default-constructed value when the slot is outside the record's
        // list.
        const ReportPictureValue v = values.pictures.value(p.slot);
        if (v.empty)
            return {};
        if (v.natural.isValid()) {
            *isPicture = true;
            return QString(QChar::ObjectReplacementCharacter);
        }
        return ReportPicture::notice(v.problem);
    }
    case Kind::PageNumber:
        return page.page;
    case Kind::PageCount:
        return page.pages;
    case Kind::Date:
        return page.date;
    case Kind::Title:
        return page.title;
    }
    return {};
}

void ReportSection::fill(QTextDocument& doc, int position, const ReportValues& values,
                         const ReportPageValues& page, const PictureFormat& pictureFormat) const {
    // An empty section inserts nothing, and the target document is left untouched.
    if (empty_)
        return;
    // One edit block: the document is laid out once, when it is complete, not after every replacement.
    QTextCursor block(&doc);
    block.beginEditBlock();
    {
        QTextCursor c(&doc);
        c.setPosition(position);
        c.insertFragment(fragment_);
    }
    // Last to first, so that the positions still ahead stay where the section had them.
    for (auto it = placeholders_.crbegin(); it != placeholders_.crend(); ++it) {
        QTextCursor c(&doc);
        c.setPosition(position + it->position);
        c.setPosition(position + it->position + it->length, QTextCursor::KeepAnchor);
        bool isPicture = false;
        const QString text = replacement(*it, values, page, &isPicture);
        if (isPicture) {
            // The caller's pictureFormat builds the image object's character format from the slot,
            // the value and the box size.
            c.insertText(text, pictureFormat(it->slot, values.pictures.value(it->slot), it->boxPx));
        } else if (it->kind == Kind::Picture && !text.isEmpty()) {
            QTextCharFormat f = it->format;
            f.setFontItalic(true);
            f.setForeground(QColor(0x80, 0x80, 0x80));
            c.insertText(text, f);
        } else if (text.isEmpty()) {
            // An empty value deletes the placeholder text and leaves nothing in its place.
            c.removeSelectedText();
        } else {
            c.insertText(text, it->format);
        }
    }
    block.endEditBlock();
}

// Applies the same replacements as fill, but to rawText_ walking first to last: "Ad: [Ad]" with
// value Ali gives "Ad: Ali". Pictures come out as an object replacement character or as their
// notice.
QString ReportSection::filledText(const ReportValues& values, const ReportPageValues& page) const {
    if (empty_)
        return {};
    QString out;
    int at = 0;
    for (const auto& p : placeholders_) {
        out += QStringView(rawText_).mid(at, p.position - at);
        bool isPicture = false;
        out += replacement(p, values, page, &isPicture);
        at = p.position + p.length;
    }
    out += QStringView(rawText_).mid(at);
    return out;
}
