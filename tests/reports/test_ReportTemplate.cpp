/*
 * Checks that a ReportTemplate survives a round trip through toXml and fromXml unchanged. It also
 * checks that fromXml rejects foreign or malformed input by throwing a DatabaseError whose message
 * contains an expected fragment. The refuses test is data-driven: each row of refuses_data pairs
 * the input bytes with that fragment. The default-template test builds ReportPages from each
 * default template and its schema table. It then checks that every field except Id and Tarih is
 * referenced as text or as a picture.
 */
#include "DatabaseError.h"
#include "ReportPages.h"
#include "ReportTemplate.h"
#include "Schema.h"

#include <QtTest>

// The template file format: what is written reads back the same, and the reader refuses anything that is
// not a template of ours with a reason the user can act on.
class TestReportTemplate : public QObject {
    Q_OBJECT

    static QByteArray wrap(const QByteArray& inner) {
        // Supplies a valid version-1 root, so each refusal row exercises only its inner content.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kelvora-report version=\"1\">" + inner +
               "</kelvora-report>";
    }

private Q_SLOTS:
    void writesWhatItReads() {
        ReportTemplate t = ReportTemplate::blank();
        ReportTemplate::PageSetup page;
        page.size = QPageSize::A5;
        page.orientation = QPageLayout::Landscape;
        // A fractional margin and a zero margin must both come back exactly.
        page.marginsMm = QMarginsF(10, 20.5, 30, 0);
        page.recordPerPage = true;
        t.setPageSetup(page);
        // The body holds &, ]]>, quotes and markup, which the writer must escape for the text to
        // read back equal.
        t.setSection(ReportTemplate::Body,
                     QStringLiteral("<p>Şifalı <b>[GenelAdi]</b> & <i>ılık</i> ]]> \"x\"</p>"));
        t.setSection(ReportTemplate::PageFooter, QStringLiteral("Sayfa [#Sayfa] / [#Sayfalar]"));
        const ReportTemplate back = ReportTemplate::fromXml(t.toXml());
        QCOMPARE(back, t);
        QVERIFY(back.hasPage());
    }

    void controlCharactersDoNotMakeTheFileUnreadable() {
        ReportTemplate t = ReportTemplate::blank();
        // The literal is split because a \x escape consumes every following hex digit: "\x01b"
        // would be the single character 0x1b. The control character is dropped on the round trip
        // while the tab is kept.
        t.setSection(ReportTemplate::Body, QStringLiteral("a\x01"
                                                          "b\tc"));
        QCOMPARE(ReportTemplate::fromXml(t.toXml()).section(ReportTemplate::Body), QStringLiteral("ab\tc"));
    }

    void refuses_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not xml") << QByteArray("Bu bir şablon değil") << "bir Kelvora rapor şablonu değil";
        // The explicit length of 4 keeps the leading zero byte from cutting the array short.
        QTest::newRow("binary") << QByteArray("\x00\x01\x02\xff", 4) << "şablonu değil";
        QTest::newRow("other root") << QByteArray("<report version=\"1\"/>") << "kök öğe <report>";
        QTest::newRow("newer version") << QByteArray("<kelvora-report version=\"2\"/>") << "daha yeni";
        QTest::newRow("no version") << QByteArray("<kelvora-report/>") << "sürümü eksik";
        // Both entity rows expect "DOCTYPE": any document type declaration is refused before an
        // entity could be resolved.
        QTest::newRow("external entity")
            << QByteArray(
                   "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                   "<kelvora-report version=\"1\"><section kind=\"body\">&x;</section></kelvora-report>")
            << "DOCTYPE";
        QTest::newRow("entity expansion")
            << QByteArray(
                   "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;\">]>"
                   "<kelvora-report version=\"1\"><section kind=\"body\">&b;</section></kelvora-report>")
            << "DOCTYPE";
        QTest::newRow("processing instruction") << wrap("<?php echo 1; ?>") << "işleme yönergeleri";
        QTest::newRow("unknown element") << wrap("<script>x</script>") << "bilinmeyen öğe: <script>";
        QTest::newRow("unknown attribute")
            << wrap("<page size=\"A4\" onload=\"x\"/>") << "bilinmeyen nitelik";
        QTest::newRow("unknown paper") << wrap("<page size=\"A9\"/>") << "kağıt boyutu: A9";
        QTest::newRow("negative margin") << wrap("<page margin-left=\"-5\"/>") << "margin-left";
        QTest::newRow("huge margin") << wrap("<page margin-top=\"1e9\"/>") << "margin-top";
        QTest::newRow("two pages") << wrap("<page/><page/>") << "iki kez";
        QTest::newRow("two bodies") << wrap("<section kind=\"body\"/><section kind=\"body\"/>") << "iki kez";
        QTest::newRow("unknown section") << wrap("<section kind=\"sidebar\"/>") << "bölüm türü";
        // Section content has to be text. Markup is accepted only when escaped as entities, as the
        // page header at the readsPageSetup test shows.
        QTest::newRow("markup not escaped")
            << wrap("<section kind=\"body\"><p>x</p></section>") << "öğe olamaz";
        QTest::newRow("cut short") << QByteArray("<kelvora-report version=\"1\"><section kind=\"body\">ab")
                                   << "XML hatası";
        // MaxFileSize spaces plus the wrapper put the file over the limit.
        QTest::newRow("too large") << wrap(QByteArray(ReportTemplate::MaxFileSize, ' ')) << "çok büyük";
        // The limits of what a section may hold are the reader's too: the file is refused, naming both.
        QTest::newRow("nested tables")
            << wrap("<section kind=\"body\">" + QByteArray("&lt;table&gt;&lt;tr&gt;&lt;td&gt;").repeated(30) +
                    "</section>")
            << "\"Kayıt gövdesi\" bölümünde iç içe tablo düzeyi sınırı aşıyor";
        QTest::newRow("cellspacing in the page header")
            << wrap("<section kind=\"page-header\">&lt;table "
                    "cellspacing=\"2147483647\"&gt;&lt;tr&gt;&lt;td&gt;"
                    "[#Sayfa]&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;</section>")
            << "en çok 100 piksel";
    }
    void refuses() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, reason);
        // If fromXml does not throw, QFAIL fails the row. Any exception other than DatabaseError
        // escapes and fails the test as well.
        try {
            ReportTemplate::fromXml(xml);
            QFAIL("accepted");
        } catch (const DatabaseError& e) {
            // On failure, the actual message is printed so the mismatch against the expected
            // reason is visible.
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
    }

    void readsPageSetupAndLeavesOutMissingSections() {
        // The comment is skipped. Attributes that are left out keep the PageSetup defaults, and a
        // section that is left out reads back empty.
        const ReportTemplate t = ReportTemplate::fromXml(wrap(
            "<!-- yorum --><page size=\"Letter\" orientation=\"landscape\" margin-left=\"7.5\" "
            "record-per-page=\"true\"/><section kind=\"page-header\">&lt;b&gt;Başlık&lt;/b&gt;</section>"));
        QCOMPARE(t.pageSetup().size, QPageSize::Letter);
        QCOMPARE(t.pageSetup().orientation, QPageLayout::Landscape);
        QCOMPARE(t.pageSetup().marginsMm.left(), 7.5);
        QCOMPARE(t.pageSetup().marginsMm.top(), ReportTemplate::PageSetup().marginsMm.top());
        QVERIFY(t.pageSetup().recordPerPage);
        // Entities in the section text are decoded into plain markup.
        QCOMPARE(t.section(ReportTemplate::PageHeader), QStringLiteral("<b>Başlık</b>"));
        QVERIFY(t.section(ReportTemplate::Body).isEmpty());
    }

    // The templates kelvora-db writes compile against their tables and show every section of a record.
    void defaultTemplates_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("file");
        QTest::newRow("diseases") << "Hastalik"
                                  << "Hasta.frf";
        QTest::newRow("plants") << "Bitkiler"
                                << "Bitki.frf";
    }
    void defaultTemplates() {
        QFETCH(QString, table);
        QFETCH(QString, file);
        QCOMPARE(ReportTemplate::defaultFileName(table), file);
        const ReportTemplate t = ReportTemplate::defaultFor(table);
        QVERIFY(t.hasPage());
        QCOMPARE(ReportTemplate::fromXml(t.toXml()), t);

        const TableDef* def = Schema::table(table);
        QList<ReportField> fields;
        for (const auto& f : def->fields)
            fields << ReportField{f.name, f.type == FieldType::Blob};
        // Building the pages compiles the template against the table's fields. slots() lists the
        // fields it references, with pictures for Blob fields and texts for the rest.
        ReportPages pages(t, fields, table);
        for (const auto& f : def->fields) {
            // Id and Tarih are not required to appear in the default template.
            if (f.name == QLatin1String("Id") || f.name == QLatin1String("Tarih"))
                continue;
            const QStringList& used =
                f.type == FieldType::Blob ? pages.slots().pictures : pages.slots().texts;
            QVERIFY2(used.contains(f.name), qPrintable(f.name));
        }
        QVERIFY(t.section(ReportTemplate::PageFooter).contains(QStringLiteral("[#Sayfa]")));
        // Kullanici has no row in the data above, and the template returned for it has no page.
        QVERIFY(!ReportTemplate::defaultFor(QStringLiteral("Kullanici")).hasPage());
    }
};

QTEST_MAIN(TestReportTemplate)
#include "test_ReportTemplate.moc"
