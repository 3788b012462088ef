/*
 * Builds the starting templates for the two tables it knows, "Hastalik" and "Bitkiler", and the
 * file name each is stored under; both names are matched without regard to case. Both templates go
 * through common(), which takes a blank template, sets one record per page and fills the page and
 * report headers and footers. The caller then sets the Body from banner(), memo() and label()
 * fragments. Each fragment is an HTML string whose %n markers are filled by QString::arg, while
 * bracketed names such as [GenelAdi] and [#Tarih] pass through untouched. Any other table gets an
 * empty file name and a default-constructed template.
 */
#include "ReportTemplate.h"

// The templates a new catalogue starts with. Written in the same HTML the designer produces, so that
// they open there as they print.
namespace {
// Used as the %1 argument of several fragments below, so changing it recolours the banner, the
// report title and the memo headings together.
const char* const Green = "#2f5d3a";

QString pageHeader() {
    // A full-width, two-cell row: the left cell holds a fixed label and [#Başlık], the
    // right-aligned cell holds [#Tarih], and a rule runs under both.
    return QStringLiteral(
        "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
        "<td><span style=\"font-size:8pt; color:#5f7564;\">Kelvora &#8226; [#Başlık]</span></td>"
        "<td align=\"right\"><span style=\"font-size:8pt; color:#5f7564;\">[#Tarih]</span></td>"
        "</tr></table><hr/>");
}

QString pageFooter() {
    // A rule, then a centred small line with [#Sayfa] and [#Sayfalar] left in place as written.
    return QStringLiteral("<hr/><p align=\"center\" style=\"font-size:8pt; color:#5f7564;\">"
                          "Sayfa [#Sayfa] / [#Sayfalar]</p>");
}

QString reportHeader(const QString& subtitle) {
    // The multi-argument arg() fills %1 and %2 in one pass, so a % sign inside subtitle stays text
    // and is not read as a marker.
    return QStringLiteral("<p align=\"center\" style=\"margin-top:4px; font-size:22pt; font-weight:600; "
                          "color:%1;\">[#Başlık]</p>"
                          "<p align=\"center\" style=\"margin-bottom:10px; font-size:10pt; color:#5f7564;\">"
                          "%2</p>")
        .arg(QLatin1String(Green), subtitle);
}

QString reportFooter(const QString& text) {
    return QStringLiteral("<p align=\"center\" style=\"margin-top:18px; font-size:9pt; font-style:italic; "
                          "color:#5f7564;\">%1</p>")
        .arg(text);
}

QString banner(const QString& inner) {
    // A one-cell table filled with Green, holding [GenelAdi] in large white type and then inner in
    // the same cell; both defaults pass a line holding [LatinceAdi].
    return QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"9\" bgcolor=\"%1\"><tr><td>"
                          "<p style=\"font-size:17pt; font-weight:600; color:#ffffff;\">[GenelAdi]</p>%2"
                          "</td></tr></table>")
        .arg(QLatin1String(Green), inner);
}

// A titled memo: the heading, then the memo's paragraphs, justified.
QString memo(const QString& title, const QString& field) {
    // The field name is wrapped in brackets here, so callers pass it bare: memo("UYARILAR",
    // "Usekli") puts [Usekli] under that heading.
    return QStringLiteral("<p style=\"margin-top:14px; margin-bottom:3px; font-size:11pt; font-weight:600; "
                          "color:%1;\">%2</p>"
                          "<p align=\"justify\" style=\"margin-top:0px; margin-bottom:4px;\">[%3]</p>")
        .arg(QLatin1String(Green), title, field);
}

QString label(const QString& title, const QString& value) {
    // Unlike memo(), value is inserted as given, so callers bracket field names themselves.
    return QStringLiteral(
               "<p style=\"margin-bottom:4px;\"><span style=\"font-weight:600; color:%1;\">%2: </span>"
               "%3</p>")
        .arg(QLatin1String(Green), title, value);
}

ReportTemplate common(const QString& subtitle, const QString& closing) {
    // The parts outside the Body that both defaults share. Only subtitle and closing differ
    // between them, and the Body is left for the caller to set.
    ReportTemplate t = ReportTemplate::blank();
    ReportTemplate::PageSetup page;
    // Only recordPerPage is changed; every other page setting keeps PageSetup's default.
    page.recordPerPage = true;
    t.setPageSetup(page);
    t.setSection(ReportTemplate::PageHeader, pageHeader());
    t.setSection(ReportTemplate::PageFooter, pageFooter());
    t.setSection(ReportTemplate::ReportHeader, reportHeader(subtitle));
    t.setSection(ReportTemplate::ReportFooter, reportFooter(closing));
    return t;
}
} // namespace

// Must stay in step with defaultFor(): the same names, compared the same case-insensitive way, so
// "HASTALIK" yields both Hasta.frf and a template.
QString ReportTemplate::defaultFileName(const QString& table) {
    if (table.compare(QLatin1String("Hastalik"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Hasta.frf");
    if (table.compare(QLatin1String("Bitkiler"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Bitki.frf");
    return {};
}

ReportTemplate ReportTemplate::defaultFor(const QString& table) {
    if (table.compare(QLatin1String("Hastalik"), Qt::CaseInsensitive) == 0) {
        ReportTemplate t = common(QStringLiteral("Hastalıklar ve bitkisel tedavileri &#8226; [#Tarih]"),
                                  QStringLiteral("Bu rapordaki bilgiler hekim tavsiyesinin yerini tutmaz."));
        // Banner first, then four memo blocks in this order; each second argument names the field
        // shown under its heading.
        t.setSection(Body,
                     banner(QStringLiteral("<p style=\"font-size:10pt; font-style:italic; color:#dcebdc;\">"
                                           "[LatinceAdi]</p>")) +
                         memo(QStringLiteral("TANIMI - MAKALELER"), QStringLiteral("Formuller")) +
                         memo(QStringLiteral("FAYDALI DROGLAR - FORMÜLLER"), QStringLiteral("HSekli")) +
                         memo(QStringLiteral("UYARILAR"), QStringLiteral("Usekli")) +
                         memo(QStringLiteral("NOTLAR"), QStringLiteral("Uyari")));
        return t;
    }
    if (table.compare(QLatin1String("Bitkiler"), Qt::CaseInsensitive) == 0) {
        ReportTemplate t = common(QStringLiteral("Şifalı bitkiler &#8226; [#Tarih]"),
                                  QStringLiteral("Bu rapordaki bilgiler hekim tavsiyesinin yerini tutmaz."));
        // A two-column row: 56% for the local-name and note labels, 44% for the picture. Its src
        // is the same name SafeTextDocument::fieldImageName("Resim") builds, so the designer shows
        // it as a labelled box.
        const QString details =
            QStringLiteral(
                "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" style=\"margin-top:8px;\">"
                "<tr><td width=\"56%\" valign=\"top\">") +
            label(QStringLiteral("Yöresel adları"), QStringLiteral("[YerelAdi]")) +
            label(QStringLiteral("Notlar"), QStringLiteral("[Notlar]")) +
            QStringLiteral("</td><td width=\"44%\" align=\"right\" valign=\"top\">"
                           "<img src=\"field:Resim\" width=\"280\" height=\"210\"/></td></tr></table>");
        t.setSection(
            Body,
            banner(QStringLiteral("<p style=\"font-size:10pt; font-style:italic; color:#dcebdc;\">"
                                  "[LatinceAdi]</p>")) +
                details + memo(QStringLiteral("Özellikleri"), QStringLiteral("Bilesenleri")) +
                memo(QStringLiteral("Endiksiyonları - Faydaları"), QStringLiteral("Faydalari")) +
                memo(QStringLiteral("Hazırlanışı"), QStringLiteral("Kullanilis")) +
                memo(QStringLiteral("Önerilen Hastalıklar"), QStringLiteral("Ohastalik")) +
                memo(QStringLiteral("Toplama Zamanı ve Bulunduğu Yerler"), QStringLiteral("ToplamaYeri")));
        return t;
    }
    // Empty template for a table that has no default.
    return {};
}
