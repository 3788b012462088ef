/*
 * Enforces TemplateLimits on a template section, throwing DatabaseError with a message naming the
 * first limit exceeded. checkSection() runs two passes in order. checkHtml() scans the raw markup
 * without parsing it, checking word length, attribute values, element and table nesting, row and
 * cell counts, and total length. Only if that passes is the HTML parsed into a SafeTextDocument
 * and checked by checkDocument(): every format property, table sizes and nesting, words and the
 * placeholder count. The second pass sees values the scan does not read, such as those set in a
 * style attribute.
 */
#include "TemplateLimits.h"

#include "DatabaseError.h"
#include "ReportSection.h"
#include "SafeTextDocument.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLength>
#include <QTextTable>
#include <cmath>

namespace {
using namespace TemplateLimits;

[[noreturn]] void tooMuch(const QString& what, double value, double limit, const QString& unit = {}) {
    // The unit follows both numbers; numbers are written in Turkish form with up to 12 significant
    // digits, so 1.5 appears as 1,5.
    throw DatabaseError(QStringLiteral("%1 sınırı aşıyor: %2%3 (en çok %4%3). Şablonu tasarımcıda düzeltin")
                            .arg(what, QLocale(QLocale::Turkish).toString(value, 'g', 12), unit,
                                 QLocale(QLocale::Turkish).toString(limit, 'g', 12)));
}

// Elements that never hold others, and those whose end tag may be left out: a new one closes the last.
bool isVoid(const QString& tag) {
    static const QStringList names{
        QStringLiteral("br"),   QStringLiteral("img"),   QStringLiteral("hr"),  QStringLiteral("meta"),
        QStringLiteral("link"), QStringLiteral("input"), QStringLiteral("col"), QStringLiteral("base"),
        QStringLiteral("area"), QStringLiteral("param"), QStringLiteral("wbr"), QStringLiteral("!doctype")};
    return names.contains(tag);
}
bool closesItself(const QString& tag) {
    static const QStringList names{QStringLiteral("p"),  QStringLiteral("li"),    QStringLiteral("td"),
                                   QStringLiteral("th"), QStringLiteral("tr"),    QStringLiteral("dt"),
                                   QStringLiteral("dd"), QStringLiteral("option")};
    return names.contains(tag);
}

// The number at the start of an attribute value ("100", "50%", "12px"); a percentage is reported as such.
double leadingNumber(QStringView v, bool* percent) {
    v = v.trimmed();
    if (v.contains(u"nan", Qt::CaseInsensitive) || v.contains(u"inf", Qt::CaseInsensitive)) {
        *percent = false;
        return HUGE_VAL; // Qt reads them, and a NaN spacing never ends the layout
    }
    qsizetype n = 0;
    while (n < v.size() && (v[n].isDigit() || v[n] == u'.' || (n == 0 && (v[n] == u'-' || v[n] == u'+'))))
        ++n;
    *percent = v.mid(n).trimmed().startsWith(u'%');
    bool ok = false;
    const double d = v.left(n).toDouble(&ok);
    return ok ? d : 0;
}

void checkAttribute(const QString& tag, const QString& name, QStringView value) {
    bool percent = false;
    // The sign is dropped, so -5000 is checked as 5000; the attribute name is compared whatever
    // the tag.
    const double v = qAbs(leadingNumber(value, &percent));
    if (name == u"cellspacing" || name == u"cellpadding" || name == u"border") {
        if (v > MaxSpacingPx)
            tooMuch(QStringLiteral("<%1> öğesinin %2 değeri").arg(tag, name), v, MaxSpacingPx,
                    QStringLiteral(" piksel"));
    } else if (name == u"width" || name == u"height") {
        // Percentages are checked against 100, other values against MaxLengthPx.
        if (percent ? v > 100 : v > MaxLengthPx)
            tooMuch(QStringLiteral("<%1> öğesinin %2 değeri").arg(tag, name), v, percent ? 100 : MaxLengthPx,
                    percent ? QStringLiteral("%") : QStringLiteral(" piksel"));
    } else if (name == u"colspan" || name == u"rowspan") {
        if (v > MaxColumns)
            tooMuch(QStringLiteral("<%1> öğesinin %2 değeri").arg(tag, name), v, MaxColumns);
    }
}

struct Counts {
    // Totals over every table of the document, not per table.
    int rows = 0, cells = 0;
};

void checkTable(const QTextTable& table, Counts& counts) {
    counts.rows += table.rows();
    // Cells are counted as the full grid, so spans do not lower the count: tables of 10×5 and 4×3
    // give 14 rows and 62 cells.
    counts.cells += table.rows() * table.columns();
    if (table.columns() > MaxColumns)
        tooMuch(QStringLiteral("bir tablonun sütun sayısı"), table.columns(), MaxColumns);
    if (counts.rows > MaxRows)
        tooMuch(QStringLiteral("tablo satırlarının sayısı"), counts.rows, MaxRows);
    if (counts.cells > MaxCells)
        tooMuch(QStringLiteral("tablo hücrelerinin sayısı"), counts.cells, MaxCells);
}

void walkFrames(const QTextFrame& frame, int depth, Counts& counts) {
    for (const QTextFrame* child : frame.childFrames()) {
        const auto* table = qobject_cast<const QTextTable*>(child);
        // Only tables add depth; other frames pass their depth on to their children.
        const int d = depth + (table ? 1 : 0);
        if (d > MaxTableNesting)
            tooMuch(QStringLiteral("iç içe tablo düzeyi"), d, MaxTableNesting);
        if (table)
            checkTable(*table, counts);
        walkFrames(*child, d, counts);
    }
}

void checkLength(const QString& what, const QTextLength& l) {
    // Non-finite values become HUGE_VAL so they fail; lengths of other types, such as variable
    // ones, are not checked.
    const double v = std::isfinite(l.rawValue()) ? qAbs(l.rawValue()) : HUGE_VAL;
    if (l.type() == QTextLength::PercentageLength) {
        if (v > 100)
            tooMuch(what, v, 100, QStringLiteral("%"));
    } else if (l.type() == QTextLength::FixedLength && v > MaxLengthPx) {
        tooMuch(what, v, MaxLengthPx, QStringLiteral(" piksel"));
    }
}

void checkFormat(const QTextFormat& format) {
    const auto props = format.properties();
    for (auto it = props.cbegin(); it != props.cend(); ++it) {
        const int id = it.key();
        const QVariant& v = it.value();
        const double d = v.toDouble();
        const double n = std::isfinite(d) ? qAbs(d) : HUGE_VAL; // NaN would pass every comparison
        switch (id) {
        case QTextFormat::FrameBorder:
        case QTextFormat::FrameMargin:
        case QTextFormat::FramePadding:
        case QTextFormat::FrameTopMargin:
        case QTextFormat::FrameBottomMargin:
        case QTextFormat::FrameLeftMargin:
        case QTextFormat::FrameRightMargin:
        case QTextFormat::TableCellSpacing:
        case QTextFormat::TableCellPadding:
        case QTextFormat::TableCellTopPadding:
        case QTextFormat::TableCellBottomPadding:
        case QTextFormat::TableCellLeftPadding:
        case QTextFormat::TableCellRightPadding:
        case QTextFormat::TableCellTopBorder:
        case QTextFormat::TableCellBottomBorder:
        case QTextFormat::TableCellLeftBorder:
        case QTextFormat::TableCellRightBorder:
            if (n > MaxSpacingPx)
                tooMuch(QStringLiteral("tablo ya da çerçeve boşluğu (cellspacing, cellpadding, kenarlık, "
                                       "dış boşluk)"),
                        n, MaxSpacingPx, QStringLiteral(" piksel"));
            break;
        case QTextFormat::FrameWidth:
        case QTextFormat::FrameHeight:
            checkLength(QStringLiteral("tablo ya da çerçeve genişliği/yüksekliği"), v.value<QTextLength>());
            break;
        case QTextFormat::TableColumnWidthConstraints:
            for (const QTextLength& l : v.value<QList<QTextLength>>())
                checkLength(QStringLiteral("sütun genişliği"), l);
            break;
        case QTextFormat::TableColumns:
        case QTextFormat::TableCellRowSpan:
        case QTextFormat::TableCellColumnSpan:
            if (n > MaxColumns)
                tooMuch(QStringLiteral("tablo sütunu ya da hücre birleştirme sayısı"), n, MaxColumns);
            break;
        case QTextFormat::ImageWidth:
        case QTextFormat::ImageHeight:
        case QTextFormat::BlockTopMargin:
        case QTextFormat::BlockBottomMargin:
        case QTextFormat::BlockLeftMargin:
        case QTextFormat::BlockRightMargin:
        case QTextFormat::TextIndent:
        case QTextFormat::LineHeight:
        case QTextFormat::FontWordSpacing:
            if (n > MaxLengthPx)
                tooMuch(QStringLiteral("resim boyutu, paragraf boşluğu, girinti ya da satır yüksekliği"), n,
                        MaxLengthPx, QStringLiteral(" piksel"));
            break;
        case QTextFormat::BlockIndent:
        case QTextFormat::ListIndent:
            if (n > MaxIndentLevels)
                tooMuch(QStringLiteral("girinti düzeyi"), n, MaxIndentLevels);
            break;
        case QTextFormat::FontPointSize:
            if (n > MaxFontPt)
                tooMuch(QStringLiteral("yazı boyutu"), n, MaxFontPt, QStringLiteral(" punto"));
            break;
        case QTextFormat::FontPixelSize:
            // The point limit is converted at 96 px per 72 pt: a 72 pt limit would allow 96 px.
            if (n > MaxFontPt * 96 / 72)
                tooMuch(QStringLiteral("yazı boyutu"), n, MaxFontPt * 96 / 72, QStringLiteral(" piksel"));
            break;
        case QTextFormat::FontLetterSpacing:
            if (n > MaxLetterSpacing)
                tooMuch(QStringLiteral("harf aralığı"), n, MaxLetterSpacing);
            break;
        default:
            break;
        }
    }
}

int longestWord(const QString& text) {
    int longest = 0, run = 0;
    // Example: "ab-cdef gh" gives 4. Spaces, the separators and the hyphen end a word, as do the
    // other characters listed.
    for (const QChar c : text) {
        if (c.isSpace() || c == QChar::ParagraphSeparator || c == QChar::LineSeparator ||
            c.unicode() == 0x200b || c == u'-' || c.unicode() == 0xfdd0 || c.unicode() == 0xfdd1)
            run = 0;
        else
            longest = qMax(longest, ++run);
    }
    return longest;
}
} // namespace

void TemplateLimits::checkHtml(const QString& html) {
    // Words before Qt parses anything: its import of one very long word is slow already. Tags end words.
    int run = 0;
    for (const QChar c : html) {
        // Example: "abcde<b>" builds a run of 5, and '<' resets it to 0.
        run = (c.isSpace() || c == u'<' || c == u'>') ? 0 : run + 1;
        if (run > MaxWordLength)
            tooMuch(QStringLiteral("boşluksuz en uzun sözcük"), run, MaxWordLength,
                    QStringLiteral(" karakter"));
    }
    QStringList open; // element names, outermost first
    int tables = 0, rows = 0, cells = 0;
    const qsizetype n = html.size();
    // The i + 1 < n test skips a '<' in the last character; each search starts after the previous
    // tag's end.
    for (qsizetype i = html.indexOf(u'<'); i >= 0 && i + 1 < n; i = html.indexOf(u'<', i + 1)) {
        if (QStringView(html).mid(i, 4) == u"<!--") {
            // An unterminated comment ends the scan, with the rest taken as comment.
            i = html.indexOf(QStringLiteral("-->"), i + 4);
            if (i < 0)
                break;
            continue;
        }
        const bool closing = html[i + 1] == u'/';
        qsizetype at = i + (closing ? 2 : 1);
        const qsizetype nameStart = at;
        // '!' counts as part of the name, so <!doctype> reads as "!doctype", which isVoid lists.
        while (at < n && (html[at].isLetterOrNumber() || html[at] == u'!'))
            ++at;
        if (at == nameStart)
            continue; // a "<" in text
        const QString tag = html.mid(nameStart, at - nameStart).toLower();
        // Attributes up to the tag's end, quoted values taken whole.
        bool selfClosing = false;
        while (at < n && html[at] != u'>') {
            while (at < n && html[at].isSpace())
                ++at;
            // Any '/' inside the tag marks it self-closing, as in <br/>.
            if (at < n && html[at] == u'/') {
                selfClosing = true;
                ++at;
                continue;
            }
            const qsizetype attrStart = at;
            while (at < n && !html[at].isSpace() && html[at] != u'=' && html[at] != u'>' && html[at] != u'/')
                ++at;
            const QString attr = html.mid(attrStart, at - attrStart).toLower();
            while (at < n && html[at].isSpace())
                ++at;
            if (at < n && html[at] == u'=') {
                ++at;
                while (at < n && html[at].isSpace())
                    ++at;
                qsizetype valueStart = at, valueEnd;
                if (at < n && (html[at] == u'"' || html[at] == u'\'')) {
                    const QChar quote = html[at];
                    valueStart = at + 1;
                    valueEnd = html.indexOf(quote, valueStart);
                    // An unclosed quote runs the value to the end of the markup, which also ends
                    // this tag.
                    if (valueEnd < 0)
                        valueEnd = n;
                    at = valueEnd + 1;
                } else {
                    while (at < n && !html[at].isSpace() && html[at] != u'>')
                        ++at;
                    valueEnd = at;
                }
                // Attributes of closing tags are read but not checked.
                if (!closing)
                    checkAttribute(tag, attr, QStringView(html).mid(valueStart, valueEnd - valueStart));
            } else if (attr.isEmpty() && at < n && html[at] != u'>') {
                // Steps past one character when nothing was read, so the loop keeps moving.
                ++at; // stray character
            }
        }
        // The next search for '<' starts after this tag.
        i = qMin(at, n - 1);

        if (closing) {
            // A closing tag pops back to the last open element of that name, dropping any left
            // open inside it; one with no open match changes nothing.
            const qsizetype k = open.lastIndexOf(tag);
            if (k >= 0)
                open.resize(k);
            if (tag == u"table")
                tables = qMax(0, tables - 1);
            continue;
        }
        // Rows and cells count through the whole section, while tables counts only open tables and
        // so measures nesting depth.
        if (tag == u"tr" && ++rows > MaxRows)
            tooMuch(QStringLiteral("tablo satırlarının sayısı"), rows, MaxRows);
        if ((tag == u"td" || tag == u"th") && ++cells > MaxCells)
            tooMuch(QStringLiteral("tablo hücrelerinin sayısı"), cells, MaxCells);
        // A self-closed <table/> neither adds depth nor, below, enters the open list.
        if (tag == u"table" && !selfClosing && ++tables > MaxTableNesting)
            tooMuch(QStringLiteral("iç içe tablo düzeyi"), tables, MaxTableNesting);
        if (isVoid(tag) || selfClosing)
            continue;
        // "<p>a<p>b" leaves one open p, not two.
        if (closesItself(tag) && !open.isEmpty() && open.last() == tag)
            open.removeLast();
        open << tag;
        if (open.size() > MaxElementNesting)
            tooMuch(QStringLiteral("iç içe HTML öğesi düzeyi"), open.size(), MaxElementNesting);
    }
    // Last, so that the limits above name what is wrong; Qt's import of 150 KB of markup took 5 s.
    if (html.size() > MaxSectionLength)
        tooMuch(QStringLiteral("bölümün HTML uzunluğu"), html.size(), MaxSectionLength,
                QStringLiteral(" karakter"));
}

void TemplateLimits::checkDocument(const QTextDocument& doc) {
    // Every format the document holds, whatever element it came from.
    for (const QTextFormat& f : doc.allFormats())
        checkFormat(f);
    Counts counts;
    walkFrames(*doc.rootFrame(), 0, counts);
    // Raw text, so words written with character references count at their decoded length.
    const QString text = doc.toRawText();
    const int word = longestWord(text);
    if (word > MaxWordLength)
        tooMuch(QStringLiteral("boşluksuz en uzun sözcük"), word, MaxWordLength, QStringLiteral(" karakter"));
    // Each inline object, such as an image, shows in the text as an object replacement character;
    // placeholder matches are added to that count.
    int placeholders = int(text.count(QChar::ObjectReplacementCharacter));
    for (auto it = ReportSection::placeholderPattern().globalMatch(text); it.hasNext(); it.next())
        ++placeholders;
    if (placeholders > MaxPlaceholders)
        tooMuch(QStringLiteral("yer tutucu ve resim sayısı"), placeholders, MaxPlaceholders);
}

void TemplateLimits::checkSection(const QString& html) {
    // Blank sections are not checked.
    if (html.trimmed().isEmpty())
        return;
    // The scan comes first so markup over the limits is refused before Qt spends time parsing it.
    checkHtml(html);
    SafeTextDocument doc;
    // The document is thrown away after the check, so no undo history is kept.
    doc.setUndoRedoEnabled(false);
    doc.setHtml(html);
    checkDocument(doc);
}
