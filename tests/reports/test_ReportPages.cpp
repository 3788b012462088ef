/*
 * Tests ReportPages on its own: each test builds a template, constructs ReportPages from it with
 * the plant table's fields, feeds records through captureRecord as ReportValues built here, ends
 * the capture, and then checks page counts, page text, painted pixels, problems or search matches.
 * Templates are checked when ReportPages is constructed, so a refused template shows up as a
 * DatabaseError from the constructor. Values follow the slot order the pages report, so values()
 * must be given the same pages object that will capture them. Pictures are probed here for their
 * size and problem, and their bytes reach the pages later through the picture loader.
 */
#include "DatabaseError.h"
#include "ReportPages.h"
#include "ReportPicture.h"
#include "Schema.h"
#include "TemplateLimits.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

// Layout, painting and search of report pages, fed directly with values (no database).
class TestReportPages : public QObject {
    Q_OBJECT

    static QList<ReportField> plantFields() {
        // Each schema field becomes a report field; the flag is true for Blob fields, the only
        // ones the template may show as pictures.
        QList<ReportField> fields;
        for (const auto& f : Schema::plants().fields)
            fields << ReportField{f.name, f.type == FieldType::Blob};
        return fields;
    }

    static ReportTemplate tmpl(const QString& body, const QString& footer = {}, bool recordPerPage = false) {
        ReportTemplate t = ReportTemplate::blank();
        ReportTemplate::PageSetup page;
        // Every other page setting keeps the default that PageSetup gives it.
        page.recordPerPage = recordPerPage;
        t.setPageSetup(page);
        t.setSection(ReportTemplate::Body, body);
        if (!footer.isEmpty())
            t.setSection(ReportTemplate::PageFooter, footer);
        return t;
    }

    static ReportValues values(const ReportPages& pages, const QVariantMap& fields, qint64 key = 1) {
        // Values go in the order of pages.slots(): text slots first, then picture slots. A field
        // missing from `fields` gives an empty text.
        ReportValues v;
        for (const QString& f : pages.slots().texts)
            v.texts << fields.value(f).toString();
        for (const QString& f : pages.slots().pictures) {
            ReportPictureValue p;
            const QByteArray bytes = fields.value(f).toByteArray();
            // Without bytes the picture value stays default-constructed, so the pages get no
            // picture for that slot.
            if (!bytes.isEmpty()) {
                // Size and problem come from probing the bytes; a non-empty problem marks a
                // picture that cannot be shown.
                const auto probe = ReportPicture::probe(bytes);
                p.empty = false;
                p.natural = probe.size;
                p.problem = probe.problem;
                // The key is what the picture loader is later called with; the pictures test
                // passes 42 and expects the loader to be asked for 42.
                p.key = key;
            }
            v.pictures << p;
        }
        return v;
    }

    // Named for its default; `format` also yields JPEG, BMP or ICO files of a single colour.
    static QByteArray png(const QColor& colour, QSize size = QSize(40, 30), const char* format = "PNG") {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }

    // Puts 8 bytes before the image file: two little-endian 16-bit words and the file's length as
    // a little-endian 32-bit word. For example, a 200-byte PNG gives a 208-byte result whose bytes
    // 4 to 7 hold 200; the tests expect the picture behind the header to be found.
    static QByteArray withGraphicHeader(const QByteArray& file) {
        QByteArray header(8, '\0');
        auto* p = reinterpret_cast<uchar*>(header.data());
        qToLittleEndian<quint16>(1, p);
        qToLittleEndian<quint16>(256, p + 2);
        qToLittleEndian<quint32>(quint32(file.size()), p + 4);
        return header + file;
    }

    static QImage render(ReportPages& pages, int page, double dpi = 48) {
        // Pages are measured in ReportPages::Dpi units; the image is the paper size scaled by dpi
        // / Dpi, and the painter gets the same scale so that the page fills the image exactly.
        const QSizeF size = pages.paperSize() * (dpi / ReportPages::Dpi);
        QImage image(size.toSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.scale(dpi / ReportPages::Dpi, dpi / ReportPages::Dpi);
        pages.paintPage(p, page);
        return image;
    }

    // Counts strongly red pixels. The limits leave room for JPEG's colour shifts, while black text
    // and the white page never count.
    static int reddish(const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        return n;
    }

private Q_SLOTS:
    void recordsPerPage_data() {
        QTest::addColumn<bool>("recordPerPage");
        QTest::addColumn<int>("pages");
        // Three one-line records share one page when they flow; one record per page makes three
        // pages.
        QTest::newRow("flowing") << false << 1;
        QTest::newRow("one per page") << true << 3;
    }
    void recordsPerPage() {
        QFETCH(bool, recordPerPage);
        QFETCH(int, pages);
        ReportPages report(tmpl(QStringLiteral("<p>[GenelAdi]</p>"),
                                QStringLiteral("Sayfa [#Sayfa] / [#Sayfalar]"), recordPerPage),
                           plantFields(), QStringLiteral("Bitkiler"));
        for (const char* name : {"Adaçayı", "Ihlamur", "Ökse otu"})
            report.captureRecord(values(report, {{QStringLiteral("GenelAdi"), QString::fromUtf8(name)}}));
        report.endCapture();
        report.layoutAll();
        QCOMPARE(report.pageCount(), pages);
        const QString last = report.pageText(pages - 1);
        QVERIFY2(last.contains(QStringLiteral("Ökse otu")), qPrintable(last));
        // Both %1 take the page count, so the last page's footer must read "Sayfa n / n".
        QVERIFY2(last.contains(QStringLiteral("Sayfa %1 / %1").arg(pages)), qPrintable(last));
    }

    // A record that begins part way down a page keeps its first paragraph's own format.
    void recordStartingMidPageKeepsItsFormat() {
        // Two records on one page: the second heading begins part way down and must still be
        // centred.
        ReportPages report(tmpl(QStringLiteral("<h1 align=\"center\">[GenelAdi]</h1><p>[Notlar]</p>")),
                           plantFields(), QString());
        report.captureRecord(values(report, {{QStringLiteral("GenelAdi"), QStringLiteral("Birinci")}}));
        report.captureRecord(values(report, {{QStringLiteral("GenelAdi"), QStringLiteral("İkinci")}}));
        report.endCapture();
        // Rendered at 96 dpi so that short headings cover enough pixels to see.
        const QImage page = render(report, 0, 96);
        // Both headings are centred: nothing dark in the left fifth of the text area.
        int leftInk = 0;
        // Scans the upper half of the page from x 60 to one fifth of its width, counting dark
        // pixels.
        for (int y = 0; y < page.height() / 2; ++y)
            for (int x = 60; x < page.width() / 5; ++x)
                leftInk += qGray(page.pixel(x, y)) < 128;
        QCOMPARE(leftInk, 0);
        // Empty Notlar paragraphs give empty lines, which are dropped, leaving just the two
        // headings.
        QCOMPARE(report.pageText(0).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 QStringList({QStringLiteral("Birinci"), QStringLiteral("İkinci")}));
    }

    void templateErrors_data() {
        // Each row gives the section to fill, its HTML, and a piece of text the error message must
        // contain.
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown field") << int(ReportTemplate::Body) << "<p>[GenelAd]</p>"
                                       << "bilinmeyen alan: [GenelAd]";
        QTest::newRow("field in page footer") << int(ReportTemplate::PageFooter) << "[GenelAdi]"
                                              << "alan kullanılamaz";
        QTest::newRow("page number in body") << int(ReportTemplate::Body) << "[#Sayfa]"
                                             << "[#Sayfa] kullanılamaz";
        QTest::newRow("unknown special") << int(ReportTemplate::ReportHeader) << "[#Saat]"
                                         << "yer tutucu: [#Saat]";
        QTest::newRow("text field as picture") << int(ReportTemplate::Body) << "<img src=\"field:GenelAdi\">"
                                               << "bir resim alanı değil";
        // Eighty paragraphs in the page header leave the page no room for records.
        QTest::newRow("no room for records")
            << int(ReportTemplate::PageHeader) << QString("<p>x</p>").repeated(80) << "yer bırakmıyor";

        // Hostile templates: each once hung or crashed the layout; now refused before any page.
        const auto nested = [](int depth) {
            return QStringLiteral("<table><tr><td>").repeated(depth) + QStringLiteral("x") +
                   QStringLiteral("</td></tr></table>").repeated(depth);
        };
        // Both depths are refused with a message about table nesting.
        QTest::newRow("30 nested tables") << int(ReportTemplate::Body) << nested(30) << "iç içe tablo düzeyi";
        QTest::newRow("10000 nested tables") << int(ReportTemplate::Body) << nested(10000) << "iç içe tablo";
        QTest::newRow("10000 nested elements")
            << int(ReportTemplate::Body) << QStringLiteral("<div>").repeated(10000) + "x"
            << "HTML öğesi";
        QTest::newRow("huge cellspacing")
            << int(ReportTemplate::PageHeader)
            << "<table cellspacing=\"2147483647\"><tr><td>[#Sayfa]</td></tr></table>"
            << "cellspacing";
        QTest::newRow("NaN cellspacing") // found by kelvora-fuzz: the layout never ended
            << int(ReportTemplate::Body) << "<table cellspacing=\"NaN\"><tr><td>x</td></tr></table>"
            << "cellspacing";
        QTest::newRow("huge cellpadding")
            << int(ReportTemplate::Body) << "<table cellpadding='99999'><tr><td>[GenelAdi]</td></tr></table>"
            << "cellpadding";
        QTest::newRow("padding in a style")
            << int(ReportTemplate::Body)
            << "<table><tr><td style=\"padding-left: 90000px\">[GenelAdi]</td></tr></table>"
            << "piksel";
        QTest::newRow("wide colspan")
            << int(ReportTemplate::Body) << "<table><tr><td colspan=1000000>x</td></tr></table>"
            << "colspan";
        QTest::newRow("width") << int(ReportTemplate::Body)
                               << "<table width=\"9999999\"><tr><td>x</td></tr></table>"
                               << "width";
        QTest::newRow("font size") << int(ReportTemplate::Body) << "<p style=\"font-size:5000pt\">x</p>"
                                   << "yazı boyutu";
        QTest::newRow("margin") << int(ReportTemplate::Body) << "<p style=\"margin-top:1000000px\">x</p>"
                                << "paragraf boşluğu";
        QTest::newRow("50000 rows") << int(ReportTemplate::Body)
                                    << "<table>" + QStringLiteral("<tr><td>x</td></tr>").repeated(50000) +
                                           "</table>"
                                    << "tablo satırlarının sayısı";
        QTest::newRow("1001 placeholders")
            << int(ReportTemplate::Body) << QStringLiteral("[GenelAdi] ").repeated(1001) << "yer tutucu";
        QTest::newRow("200 KB of markup")
            << int(ReportTemplate::Body) << QStringLiteral("<b>x</b> ").repeated(25000) << "HTML uzunluğu";
        // One word of three million characters with no space to break at.
        QTest::newRow("3 MB word") << int(ReportTemplate::Body) << QString(3 * 1024 * 1024, QLatin1Char('w'))
                                   << "sözcük";
    }
    void templateErrors() {
        QFETCH(int, section);
        QFETCH(QString, html);
        QFETCH(QString, reason);
        ReportTemplate t = ReportTemplate::blank();
        t.setSection(ReportTemplate::Section(section), html);
        // Any template here must be refused while the pages are constructed; one that is accepted
        // fails the row.
        try {
            ReportPages pages(t, plantFields(), QString());
            QFAIL("accepted");
        } catch (const DatabaseError& e) {
            // Only a DatabaseError is caught; any other exception escapes the row.
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
    }

    // The limits leave room for what real templates do: four levels of tables, padding, a long URL.
    void templateAtTheLimitsLaysOutQuickly() {
        const QString cell = QStringLiteral("<table cellpadding=\"4\" border=\"1\"><tr><td>");
        // An outer table with large padding and spacing holds MaxTableNesting - 1 bordered tables,
        // which is MaxTableNesting levels in all; with a limit of 4, that is one outer and three
        // inner tables. The innermost cell adds a word of exactly MaxWordLength characters.
        const QString html = QStringLiteral("<table cellpadding=\"100\" cellspacing=\"100\"><tr><td>") +
                             cell.repeated(TemplateLimits::MaxTableNesting - 1) +
                             QStringLiteral("[GenelAdi] ") +
                             QString(TemplateLimits::MaxWordLength, QLatin1Char('u')) +
                             QStringLiteral("</td></tr></table>").repeated(TemplateLimits::MaxTableNesting);
        // The time covers construction, capturing 20 records and laying them all out.
        QElapsedTimer timer;
        timer.start();
        ReportPages report(tmpl(html), plantFields(), QString());
        for (int i = 0; i < 20; ++i)
            report.captureRecord(values(report, {{QStringLiteral("GenelAdi"), QStringLiteral("Adaçayı")}}));
        report.endCapture();
        report.layoutAll();
        QVERIFY(report.problems().isEmpty());
        QVERIFY(report.pageText(0).contains(QStringLiteral("Adaçayı")));
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    }

    // A record that cannot be laid out whole is printed as a notice that says so, never as a blank or
    // cut page, and problems() names it: by its line count before layout, by its pages after it.
    void recordTooLongIsANoticeNotABlankPage_data() {
        QTest::addColumn<QString>("body");
        // `lines` is the number of short lines in the memo; a negative value means one paragraph
        // of that many characters. `reason` is a piece of text the problem must contain.
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("reason");
        QTest::newRow("200000 short lines") << "<p>[Bilesenleri]</p>" << 200000 << "200.00";
        QTest::newRow("one paragraph of 150000 characters")
            << "<p>[Bilesenleri]</p>" << -150000 << "karakterlik bir paragraf";
        QTest::newRow("pages at 200 pt")
            << "<p style=\"font-size:200pt\">[Bilesenleri]</p>" << 7000 << "sayfadan uzun";
    }
    void recordTooLongIsANoticeNotABlankPage() {
        QFETCH(QString, body);
        QFETCH(int, lines);
        QFETCH(QString, reason);
        // For 150000 the loop adds nothing, and "kelime " repeated 150000 / 7 = 21428 times gives
        // one paragraph of 149996 characters.
        QStringList memo; // lines < 0: one paragraph of that many characters
        for (int i = 1; i <= lines; ++i)
            memo << QStringLiteral("s%1").arg(i);
        if (lines < 0)
            memo << QStringLiteral("kelime ").repeated(-lines / 7);
        ReportPages report(tmpl(QStringLiteral("<p>[GenelAdi]</p>") + body), plantFields(), QString());
        // The long record sits between two normal ones, so it is the second record, which the
        // problem must name.
        report.captureRecord(values(report, {{QStringLiteral("GenelAdi"), QStringLiteral("Önce")}}));
        report.captureRecord(values(report, {{QStringLiteral("GenelAdi"), QStringLiteral("Uzun")},
                                             {QStringLiteral("Bilesenleri"), memo.join(QLatin1Char('\n'))}}));
        report.captureRecord(values(report, {{QStringLiteral("GenelAdi"), QStringLiteral("Sonra")}}));
        report.endCapture();
        report.layoutAll();
        QCOMPARE(report.problems().size(), 1);
        QVERIFY2(report.problems()[0].contains(QStringLiteral("2. kayıt")) &&
                     report.problems()[0].contains(reason),
                 qPrintable(report.problems()[0]));
        // Text of every page, to check that the neighbouring records and the notice were printed.
        QString all;
        for (int p = 0; p < report.pageCount(); ++p)
            all += report.pageText(p) + QLatin1Char('\n');
        QVERIFY2(all.contains(QStringLiteral("Önce")) && all.contains(QStringLiteral("Sonra")),
                 qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("yazdırılamadı")), qPrintable(all));
        // At most two pages: the long record did not spill its text across pages.
        QVERIFY(report.pageCount() <= 2);
    }

    // Brackets in the data are text, never placeholders; markup in the data is text, never markup.
    void valuesArePrintedAsText() {
        // The GenelAdi value holds a placeholder and markup, and both must come out verbatim.
        ReportPages report(tmpl(QStringLiteral("<p>[GenelAdi]|[Notlar]</p>")), plantFields(), QString());
        report.captureRecord(
            values(report, {{QStringLiteral("GenelAdi"), QStringLiteral("[Notlar] <b>x</b>")},
                            {QStringLiteral("Notlar"), QStringLiteral("a\r\nb")}}));
        report.endCapture();
        // The CR LF in Notlar prints as a single line break.
        QCOMPARE(report.pageText(0), QStringLiteral("[Notlar] <b>x</b>|a\nb"));
    }

    void pictures_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("drawn");
        // `drawn` tells whether the red picture must show on the page.
        QTest::newRow("png") << png(Qt::red) << true;
        QTest::newRow("behind graphic header") << withGraphicHeader(png(Qt::red)) << true;
        QTest::newRow("jpeg") << png(Qt::red, QSize(40, 30), "JPG") << true;
        QTest::newRow("bmp") << png(Qt::red, QSize(40, 30), "BMP") << true;
        QByteArray badHeader = png(Qt::red);
        badHeader[17] = '\x7f'; // width changed, checksum not
        QTest::newRow("png header damaged") << badHeader << false;
        // fromRawData with an explicit length keeps the NUL byte inside the data; sizeof counts
        // the terminator, hence the -1.
        QTest::newRow("not a picture")
            << QByteArray::fromRawData("MZ\x90\x00 not a picture", sizeof("MZ\x90\x00 not a picture") - 1)
            << false;
        // The first 60 bytes keep the PNG header but cut the image data.
        QTest::newRow("cut short") << png(Qt::red).left(60) << false;
    }
    void pictures() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, drawn);
        ReportPages report(tmpl(QStringLiteral("<p>[GenelAdi]</p><p><img src=\"field:Resim\" width=\"200\" "
                                               "height=\"150\"></p>")),
                           plantFields(), QString());
        QList<QVariant> asked;
        // Records every key it is asked for and returns the bytes only for the Resim field.
        report.setPictureLoader([&](const QString& field, const QVariant& key) {
            asked << key;
            return field == QLatin1String("Resim") ? bytes : QByteArray();
        });
        report.captureRecord(values(
            report,
            {{QStringLiteral("GenelAdi"), QStringLiteral("Kantaron")}, {QStringLiteral("Resim"), bytes}},
            42));
        report.endCapture();
        const QImage page = render(report, 0);
        // More than 500 red pixels means that the picture was painted.
        QCOMPARE(reddish(page) > 500, drawn);
        if (drawn)
            QCOMPARE(asked, QList<QVariant>{QVariant(42)});
        // A picture that cannot be shown prints a notice and the record goes on.
        const QString text = report.pageText(0);
        QVERIFY(text.contains(QStringLiteral("Kantaron")));
        // The notice is checked only when the loader was never asked, that is, when the picture
        // was refused from its probe alone.
        if (!drawn && asked.isEmpty())
            QVERIFY2(text.contains(QStringLiteral("[Resim gösterilemiyor")), qPrintable(text));
    }

    // Sizes come from the file's header, turned as the file's orientation says.
    void probesSizes_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The size the probe must report; QSize() means none, with a problem named instead.
        QTest::addColumn<QSize>("size");
        const QSize landscape(40, 30);
        QTest::newRow("png") << png(Qt::red, landscape) << landscape;
        QTest::newRow("png behind graphic header") << withGraphicHeader(png(Qt::red, landscape)) << landscape;
        QTest::newRow("jpeg") << png(Qt::red, landscape, "JPG") << landscape;
        QTest::newRow("bmp") << png(Qt::red, landscape, "BMP") << landscape;
        QTest::newRow("ico, through the image reader") << png(Qt::red, landscape, "ICO") << landscape;
        QByteArray turned;
        QBuffer buffer(&turned);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "JPG");
        // The writer records a quarter turn for the 40 by 30 image, so the probe must report 30 by
        // 40.
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        QImage image(landscape, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(writer.write(image));
        QTest::newRow("jpeg turned by its orientation") << turned << landscape.transposed();
        QTest::newRow("text") << QByteArray("Merhaba") << QSize();
    }
    void probesSizes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, size);
        const auto probe = ReportPicture::probe(bytes);
        QCOMPARE(probe.size, size);
        // A problem is named exactly when no size is found.
        QCOMPARE(probe.problem.isEmpty(), size.isValid());
        if (size.isValid())
            QCOMPARE(ReportPicture::decode(bytes, QSize(400, 400)).size(), size);
    }

    // Nothing in a template reaches a file: images, backgrounds and style sheets named by path are not read.
    void templateCannotReadFiles() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("red.png"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(png(Qt::red, QSize(300, 300)));
        f.close();
        // The same red file is named by its path (%1) and by its file URL (%2), both in images, in
        // a linked style sheet, in a table background and in a CSS background.
        const QString url = QUrl::fromLocalFile(path).toString();
        const QString html =
            QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" "
                           "href=\"%2\"/></head><body><p><img src=\"%1\" width=\"300\" "
                           "height=\"300\"><img src=\"%2\" width=\"300\" height=\"300\"></p>"
                           "<table background=\"%1\" width=\"100%\" height=\"300\"><tr><td>x</td>"
                           "</tr></table><p style=\"background-image:url(%1)\">y</p></body></html>")
                .arg(path, url);
        ReportPages report(tmpl(html), plantFields(), QString());
        // An empty map leaves every text slot empty.
        report.captureRecord(values(report, {}));
        report.endCapture();
        const QImage page = render(report, 0);
        QVERIFY(report.pageText(0).contains(QStringLiteral("y"))); // the section itself was printed
        // No red at all: none of the named files was read.
        QCOMPARE(reddish(page), 0);
    }

    void findsTurkishCaseInsensitively_data() {
        QTest::addColumn<QString>("needle");
        // `item` is the index of the first matching record in capture order, or -1 when none
        // matches.
        QTest::addColumn<int>("item");
        QTest::newRow("dotted capital I") << "İSTANBUL" << 1;
        QTest::newRow("dotless i") << "ILIK" << 2;
        // Dotted and dotless i are different letters, so ıstanbul must not match istanbul.
        QTest::newRow("no match across i and ı") << "ıstanbul" << -1;
    }
    void findsTurkishCaseInsensitively() {
        QFETCH(QString, needle);
        QFETCH(int, item);
        ReportPages report(tmpl(QStringLiteral("<p>[GenelAdi]</p>")), plantFields(), QString());
        for (const char* name : {"Adaçayı", "istanbul çayı", "ılık su"})
            report.captureRecord(values(report, {{QStringLiteral("GenelAdi"), QString::fromUtf8(name)}}));
        report.endCapture();
        // Searches from the start (no previous match) and forwards.
        const auto m = report.find(needle, std::nullopt, false);
        QCOMPARE(m ? m->item : -1, item);
    }

    void findMovesForwardAndBackAndFindsThePage() {
        ReportPages report(tmpl(QStringLiteral("<p>[GenelAdi]</p><p>[Bilesenleri]</p>")), plantFields(),
                           QString());
        // About 36000 characters of filler push the final kekik onto a later page than the
        // record's start.
        const QString longMemo =
            QStringLiteral("dolgu metni ").repeated(3000) + QStringLiteral("kekik sonda");
        report.captureRecord(values(report, {{QStringLiteral("GenelAdi"), QStringLiteral("kekik")},
                                             {QStringLiteral("Bilesenleri"), longMemo}}));
        report.captureRecord(values(report, {{QStringLiteral("GenelAdi"), QStringLiteral("Kekik otu")}}));
        report.endCapture();
        report.layoutAll();
        QVERIFY(report.pageCount() >= 3);

        // The dotted capital İ in KEKİK matches the lowercase record name, which is at the top of
        // page 0.
        const auto first = report.find(QStringLiteral("KEKİK"), std::nullopt, false);
        QVERIFY(first);
        QCOMPARE(report.pageOf(*first), 0);
        // Searching on from the first match finds the kekik at the end of the same record's memo,
        // further in and on a later page.
        const auto second = report.find(QStringLiteral("kekik"), first, false);
        QVERIFY(second && second->item == 0 && second->start > first->start);
        const int page = report.pageOf(*second);
        QVERIFY(page > 0);
        QVERIFY(report.pageText(page).contains(QStringLiteral("kekik sonda")));
        // The next one is in the second record, Kekik otu.
        const auto third = report.find(QStringLiteral("kekik"), second, false);
        QVERIFY(third && third->item == 1);
        // After the last match the forward search wraps to the first, and a backward search from
        // the first wraps to the last.
        QCOMPARE(report.find(QStringLiteral("kekik"), third, false), first); // wraps around
        QCOMPARE(report.find(QStringLiteral("kekik"), first, true), third);
    }
};

QTEST_MAIN(TestReportPages)
#include "test_ReportPages.moc"
