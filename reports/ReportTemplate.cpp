/*
 * Reads and writes report templates in a strict XML form and keeps their page setup and five
 * section texts. fromXml walks the token stream once. The root element and its version come first,
 * then at most one page element and at most one section of each kind. Anything else throws
 * DatabaseError, with a line number when the reader has one. readPage and readSectionText consume
 * their element up to its end tag, so the main loop only sees the root's end. toXml writes the
 * same shape back, and readFile and saveToFile wrap both with a size cap, an in-use check and an
 * atomic commit.
 */
#include "ReportTemplate.h"

#include "CatalogueFiles.h"
#include "DatabaseError.h"
#include "TemplateLimits.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {
// Matched exactly and only without a namespace, so a root of the same local name in some namespace
// is refused.
const char* const RootName = "kelvora-report";

struct Paper {
    QPageSize::PageSizeId id;
    const char* name;
};
// Serves lookups in both directions: readPage matches names case-insensitively, so "a4" reads as
// A4 and is written back as "A4".
constexpr Paper Papers[] = {{QPageSize::A4, "A4"},         {QPageSize::A5, "A5"},
                            {QPageSize::A3, "A3"},         {QPageSize::B5, "B5"},
                            {QPageSize::Letter, "Letter"}, {QPageSize::Legal, "Legal"}};

// Inclusive bound: 0 and 100 are accepted, 100.5 is not.
constexpr double MaxMarginMm = 100;

// Before any token has been read lineNumber is 0, and the message then goes out without the
// "satır" prefix. Being noreturn, the switch cases that call this never fall through into the next
// case.
[[noreturn]] void invalid(const QXmlStreamReader& xml, const QString& what) {
    if (xml.lineNumber() > 0)
        throw DatabaseError(QStringLiteral("satır %1: %2").arg(xml.lineNumber()).arg(what));
    throw DatabaseError(what);
}

// The attributes an element may carry; anything else is refused so that typing mistakes show.
void onlyAttributes(const QXmlStreamReader& xml, const QStringList& allowed) {
    // A namespaced attribute is refused even when its local name is allowed, so a prefixed
    // "version" on the root fails too.
    for (const auto& a : xml.attributes())
        if (!allowed.contains(a.name().toString()) || !a.namespaceUri().isEmpty())
            invalid(xml, QStringLiteral("<%1> öğesinde bilinmeyen nitelik: %2")
                             .arg(xml.name().toString(), a.qualifiedName().toString()));
}

// A missing attribute keeps the fallback, which readPage takes from the current margins, so an
// omitted side stays at the PageSetup default. For example "12.5" gives 12.5, while "-1", "abc"
// and "101" throw.
double marginAttribute(const QXmlStreamReader& xml, const QString& name, double fallback) {
    const QStringView v = xml.attributes().value(name);
    if (v.isNull())
        return fallback;
    bool ok = false;
    const double mm = v.toDouble(&ok);
    if (!ok || mm < 0 || mm > MaxMarginMm)
        invalid(xml, QStringLiteral("%1 0 ile %2 mm arasında bir sayı olmalı, \"%3\" değil")
                         .arg(name)
                         .arg(MaxMarginMm)
                         .arg(v.toString()));
    return mm;
}

// Attribute names are checked before any value, so an unknown attribute is reported even when a
// known one is also malformed. Every attribute left out leaves its field of page unchanged.
void readPage(QXmlStreamReader& xml, ReportTemplate::PageSetup& page) {
    onlyAttributes(xml, {QStringLiteral("size"), QStringLiteral("orientation"), QStringLiteral("margin-left"),
                         QStringLiteral("margin-top"), QStringLiteral("margin-right"),
                         QStringLiteral("margin-bottom"), QStringLiteral("record-per-page")});
    const auto attrs = xml.attributes();
    if (attrs.hasAttribute(QStringLiteral("size"))) {
        const QString name = attrs.value(QStringLiteral("size")).toString();
        // The loop does not stop at a match; the names are distinct, so at most one entry sets
        // page.size.
        bool found = false;
        for (const Paper& p : Papers)
            if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0) {
                page.size = p.id;
                found = true;
            }
        if (!found)
            invalid(xml, QStringLiteral("bilinmeyen kağıt boyutu: %1").arg(name));
    }
    if (attrs.hasAttribute(QStringLiteral("orientation"))) {
        const QStringView o = attrs.value(QStringLiteral("orientation"));
        // Unlike the paper name, orientation is compared case-sensitively: "Landscape" throws.
        if (o == QLatin1String("portrait"))
            page.orientation = QPageLayout::Portrait;
        else if (o == QLatin1String("landscape"))
            page.orientation = QPageLayout::Landscape;
        else
            invalid(xml, QStringLiteral("orientation \"portrait\" ya da \"landscape\" olmalı"));
    }
    // QMarginsF takes left, top, right, bottom, the same order in which PageSetup stores and toXml
    // writes them.
    page.marginsMm =
        QMarginsF(marginAttribute(xml, QStringLiteral("margin-left"), page.marginsMm.left()),
                  marginAttribute(xml, QStringLiteral("margin-top"), page.marginsMm.top()),
                  marginAttribute(xml, QStringLiteral("margin-right"), page.marginsMm.right()),
                  marginAttribute(xml, QStringLiteral("margin-bottom"), page.marginsMm.bottom()));
    if (attrs.hasAttribute(QStringLiteral("record-per-page"))) {
        const QStringView v = attrs.value(QStringLiteral("record-per-page"));
        if (v != QLatin1String("true") && v != QLatin1String("false"))
            invalid(xml, QStringLiteral("record-per-page \"true\" ya da \"false\" olmalı"));
        // Only lowercase "true" and "false" pass the check above, so "1" or "TRUE" throw.
        page.recordPerPage = v == QLatin1String("true");
    }
    // <page/> has no content.
    while (xml.readNext() != QXmlStreamReader::EndElement) {
        // On a reader error this returns quietly. The main loop's next readNext still reports the
        // error, then breaks, and the reader's own message is thrown after the loop.
        if (xml.hasError())
            return;
        // Comments and whitespace-only text are tolerated inside page; a child element or any
        // other text throws.
        if (xml.tokenType() == QXmlStreamReader::Comment || xml.isWhitespace())
            continue;
        invalid(xml, QStringLiteral("<page> öğesinin içeriği olamaz"));
    }
}

// Concatenates every text token up to the section's end tag. Entity-escaped markup such as
// &lt;b&gt; therefore arrives as the HTML string <b>, and CDATA arrives as plain characters. On a
// reader error it returns an empty string and leaves the reporting to the caller's loop.
QString readSectionText(QXmlStreamReader& xml) {
    QString text;
    while (xml.readNext() != QXmlStreamReader::EndElement) {
        if (xml.hasError())
            return {};
        switch (xml.tokenType()) {
        case QXmlStreamReader::Characters:
            text += xml.text();
            break;
        case QXmlStreamReader::Comment:
            break;
        case QXmlStreamReader::StartElement:
            invalid(xml, QStringLiteral("<section> içinde öğe olamaz (<%1>); zengin metin, kaçışlı metin "
                                        "olarak yazılır")
                             .arg(xml.name().toString()));
        // Catches processing instructions, entity references and any other token inside a section.
        default:
            invalid(xml, QStringLiteral("<section> içinde beklenmeyen içerik"));
        }
    }
    return text;
}
// XML 1.0 cannot carry most control characters; a pasted one must not make the saved file unreadable.
QString withoutControlCharacters(QString text) {
    // Drops C0 controls other than tab, LF and CR: a pasted U+0007 vanishes, while U+007F and
    // everything from U+0020 up are kept.
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; });
    return text;
}
} // namespace

// Same setup as the default constructor, but marked as having a page.
ReportTemplate ReportTemplate::blank() {
    ReportTemplate t;
    t.hasPage_ = true;
    return t;
}

void ReportTemplate::setPageSetup(const PageSetup& p) {
    page_ = p;
    hasPage_ = true;
}

QPageLayout ReportTemplate::pageLayout() const {
    return QPageLayout(QPageSize(page_.size), page_.orientation, page_.marginsMm, QPageLayout::Millimeter);
}

// Setting any section makes even a pageless template have a page, with whatever page setup it
// already holds.
void ReportTemplate::setSection(Section s, const QString& html) {
    sections_[s] = html;
    hasPage_ = true;
}

// The array is indexed by the enum value, so its order has to follow the Section enum.
QString ReportTemplate::sectionKey(Section s) {
    static const char* const keys[] = {"report-header", "page-header", "body", "page-footer",
                                       "report-footer"};
    return QString::fromLatin1(keys[s]);
}

QString ReportTemplate::sectionTitle(Section s) {
    switch (s) {
    case ReportHeader:
        return QStringLiteral("Rapor başlığı");
    case PageHeader:
        return QStringLiteral("Sayfa üst bilgisi");
    case Body:
        return QStringLiteral("Kayıt gövdesi");
    case PageFooter:
        return QStringLiteral("Sayfa alt bilgisi");
    case ReportFooter:
        return QStringLiteral("Rapor sonu");
    }
    return {};
}

// Returned in the order of Papers, which is the order a list built from it shows.
QList<QPageSize::PageSizeId> ReportTemplate::paperSizes() {
    QList<QPageSize::PageSizeId> ids;
    for (const Paper& p : Papers)
        ids << p.id;
    return ids;
}

QString ReportTemplate::paperName(QPageSize::PageSizeId id) {
    for (const Paper& p : Papers)
        if (p.id == id)
            return QString::fromLatin1(p.name);
    return QStringLiteral("A4");
}

// The size check comes before any parsing. t starts with the default page setup and empty
// sections, so an omitted page or section keeps those. Even a file with neither still yields a
// template with a page.
ReportTemplate ReportTemplate::fromXml(const QByteArray& bytes) {
    if (bytes.size() > MaxFileSize)
        throw DatabaseError(
            QStringLiteral("dosya çok büyük (%1 bayt; en çok %2 bayt)").arg(bytes.size()).arg(MaxFileSize));
    QXmlStreamReader xml(bytes);
    ReportTemplate t;
    t.hasPage_ = true;
    bool rootSeen = false, pageSeen = false;
    // One flag per Section, so a second section of the same kind throws instead of overwriting the
    // first.
    std::array<bool, SectionCount> seen{};

    while (!xml.atEnd()) {
        // On error the loop is left and the failure is reported once after it, with the reader's
        // message.
        const auto token = xml.readNext();
        if (xml.hasError())
            break;
        switch (token) {
        case QXmlStreamReader::StartDocument:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Comment:
            continue;
        // Refused as soon as the reader produces the token, before any section text is taken.
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            // Entity declarations are how XML files reach other files or blow up in memory: never taken.
            invalid(xml, QStringLiteral("DOCTYPE ve varlık tanımları kabul edilmez"));
        case QXmlStreamReader::ProcessingInstruction:
            invalid(xml, QStringLiteral("işleme yönergeleri kabul edilmez"));
        // Text before the root is answered as "not a template" without a line number; after the
        // root it is a positioned error.
        case QXmlStreamReader::Characters:
            if (xml.isWhitespace())
                continue;
            if (!rootSeen)
                throw DatabaseError(QStringLiteral("bir Kelvora rapor şablonu değil"));
            invalid(xml, QStringLiteral("öğelerin dışında metin var"));
        case QXmlStreamReader::EndElement:
            continue; // only the root's own end reaches here
        case QXmlStreamReader::StartElement:
            break;
        default:
            invalid(xml, QStringLiteral("beklenmeyen XML içeriği"));
        }

        const QString name = xml.name().toString();
        // The first start element has to be the root. Its version must be a whole number from 1 to
        // FormatVersion: "0", "x" or a missing version are refused as invalid, and "2" is refused
        // as written by a newer program.
        if (!rootSeen) {
            if (name != QLatin1String(RootName) || !xml.namespaceUri().isEmpty())
                invalid(xml, QStringLiteral("bir Kelvora rapor şablonu değil (kök öğe <%1>)").arg(name));
            onlyAttributes(xml, {QStringLiteral("version")});
            const QStringView v = xml.attributes().value(QStringLiteral("version"));
            bool ok = false;
            const int version = v.toInt(&ok);
            if (v.isNull() || !ok || version < 1)
                invalid(xml, QStringLiteral("şablon sürümü eksik ya da geçersiz"));
            if (version > FormatVersion)
                invalid(xml,
                        QStringLiteral("şablon daha yeni bir Kelvora sürümüyle yazılmış (biçim sürümü %1; "
                                       "bu program %2. sürümü okur)")
                            .arg(version)
                            .arg(FormatVersion));
            rootSeen = true;
            continue;
        }
        // Because page and section consume their whole content, every element reaching here is a
        // direct child of the root.
        if (name == QLatin1String("page")) {
            if (pageSeen)
                invalid(xml, QStringLiteral("<page> iki kez yazılmış"));
            pageSeen = true;
            readPage(xml, t.page_);
        } else if (name == QLatin1String("section")) {
            onlyAttributes(xml, {QStringLiteral("kind")});
            const QString kind = xml.attributes().value(QStringLiteral("kind")).toString();
            int index = -1;
            for (int s = 0; s < SectionCount; ++s)
                if (kind == sectionKey(Section(s)))
                    index = s;
            if (index < 0)
                invalid(xml, QStringLiteral("bilinmeyen bölüm türü: \"%1\"").arg(kind));
            if (seen[index])
                invalid(xml, QStringLiteral("\"%1\" bölümü iki kez yazılmış").arg(kind));
            seen[index] = true;
            // readSectionText has already consumed the section's end tag, so the loop resumes at
            // its next sibling.
            t.sections_[index] = readSectionText(xml);
            // A limit error from TemplateLimits is re-thrown with the section's Turkish title and
            // the current line.
            try {
                TemplateLimits::checkSection(t.sections_[index]);
            } catch (const DatabaseError& e) {
                invalid(xml,
                        QStringLiteral("\"%1\" bölümünde %2").arg(sectionTitle(Section(index)), e.message()));
            }
        } else {
            invalid(xml, QStringLiteral("bilinmeyen öğe: <%1>").arg(name));
        }
    }
    // A reader error before the root, such as a plain text file or malformed XML, is answered as
    // "not a template" rather than with an XML message.
    if (xml.hasError()) {
        if (!rootSeen)
            throw DatabaseError(QStringLiteral("bir Kelvora rapor şablonu değil"));
        invalid(xml, QStringLiteral("XML hatası: %1").arg(xml.errorString()));
    }
    // Input made only of whitespace, comments or a declaration has no root and is refused here.
    if (!rootSeen)
        throw DatabaseError(QStringLiteral("bir Kelvora rapor şablonu değil"));
    return t;
}

// The page element is written whatever hasPage says, so reading the output back always gives a
// template with a page. Empty sections are left out and read back as empty. Margins go through
// QString::number, which keeps six significant digits.
QByteArray ReportTemplate::toXml() const {
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QLatin1String(RootName));
    xml.writeAttribute(QStringLiteral("version"), QString::number(FormatVersion));
    xml.writeEmptyElement(QStringLiteral("page"));
    xml.writeAttribute(QStringLiteral("size"), paperName(page_.size));
    xml.writeAttribute(QStringLiteral("orientation"), page_.orientation == QPageLayout::Landscape
                                                          ? QStringLiteral("landscape")
                                                          : QStringLiteral("portrait"));
    xml.writeAttribute(QStringLiteral("margin-left"), QString::number(page_.marginsMm.left()));
    xml.writeAttribute(QStringLiteral("margin-top"), QString::number(page_.marginsMm.top()));
    xml.writeAttribute(QStringLiteral("margin-right"), QString::number(page_.marginsMm.right()));
    xml.writeAttribute(QStringLiteral("margin-bottom"), QString::number(page_.marginsMm.bottom()));
    xml.writeAttribute(QStringLiteral("record-per-page"),
                       page_.recordPerPage ? QStringLiteral("true") : QStringLiteral("false"));
    for (int s = 0; s < SectionCount; ++s) {
        if (sections_[s].isEmpty())
            continue;
        xml.writeStartElement(QStringLiteral("section"));
        xml.writeAttribute(QStringLiteral("kind"), sectionKey(Section(s)));
        xml.writeCharacters(withoutControlCharacters(sections_[s]));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

// Refuses through CatalogueFiles before opening anything. A missing path, a directory and a read
// failure all give the same English "Cannot open file" message.
ReportTemplate ReportTemplate::readFile(const QString& fileName) {
    CatalogueFiles::refuseInUse(fileName, QStringLiteral("şablon olarak"));
    QFile file(fileName);
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Cannot open file %1").arg(fileName));
    // One byte more than allowed, so that a larger file is refused without reading all of it.
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        throw DatabaseError(QStringLiteral("Cannot open file %1").arg(fileName));
    // An empty file is the pageless template, not an XML error.
    if (bytes.isEmpty())
        return {};
    try {
        return fromXml(bytes);
    } catch (const DatabaseError& e) {
        throw DatabaseError(QStringLiteral("%1 okunamadı: %2").arg(fileName, e.message()));
    }
}

// QSaveFile writes to a temporary file and replaces the target only on commit. A short write or a
// failed commit throws, and the target is left as it was.
void ReportTemplate::saveToFile(const QString& fileName) const {
    CatalogueFiles::refuseInUse(fileName, QStringLiteral("şablon kaydetmek için"));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw DatabaseError(
            QStringLiteral("Şablon %1 dosyasına yazılamadı: %2").arg(fileName, file.errorString()));
    const QByteArray bytes = toXml();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw DatabaseError(
            QStringLiteral("Şablon %1 dosyasına yazılamadı: %2").arg(fileName, file.errorString()));
}
