// "Kaydet" in the disease window while another writer (another window or program, here a second
// connection on the same catalogue) changes the same record: different fields both land; the same field
// is asked about, showing both values; a record deleted meanwhile keeps what was typed.
#include "FormsFixture.h"

#include "ConflictQuestion.h"
#include "Hbilgi.h"

#include <QApplication>
#include <QtTest>

namespace {
// Sends each character as a press and a release with Qt::Key_unknown and the character as the
// event text. This lets letters such as "ı" and "ş" arrive as typed text.
void type(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Each instance builds its own fixture holding a single disease, "Astım"/"Asthma", which the tests
// address as Id 1.
struct DiseaseWindow {
    FormsFixture f{[](EngineCatalogue& c) { c.disease(QStringLiteral("Astım"), QStringLiteral("Asthma")); }};

    // Another writer's save, straight into the catalogue.
    void otherWriter(const QString& sql) { f.catalogue.exec(sql); }
    // Reads a field of row 1 straight from the catalogue, not from the window.
    QString stored(const QString& field) {
        return f.catalogue.value(QStringLiteral("Hastalik"), 1, field).toString();
    }
    // Puts the cursor at the end of DBEdit1 before typing, so the text is appended: " 2" turns
    // "Astım" into "Astım 2".
    void typeName(const QString& added) {
        HBilgi1->DBEdit1->setFocus();
        HBilgi1->DBEdit1->end(false);
        type(HBilgi1->DBEdit1, added);
    }
    // ToolButton5 is the window's "Kaydet".
    void save() { QTest::mouseClick(HBilgi1->ToolButton5, Qt::LeftButton); }
    bool saveEnabled() const { return HBilgi1->ToolButton5->isEnabled(); }
};
} // namespace

class TestSavingConflicts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_ENGINE(); }
    // The window changes GenelAdi while the other writer changes LatinceAdi. One save stores both,
    // with no question, and DBEdit2 then shows the other writer's Latin name.
    void differentFieldsBothLand() {
        DiseaseWindow w;
        w.typeName(QStringLiteral(" (bronşiyal)"));
        w.otherWriter(QStringLiteral("UPDATE Hastalik SET LatinceAdi = 'Asthma bronchiale' WHERE Id = 1"));
        w.save();
        QCOMPARE(w.f.dialogs.texts(), QStringList{QStringLiteral("Kayıt Yapıldı!")});
        QCOMPARE(w.stored(QStringLiteral("GenelAdi")), QStringLiteral("Astım (bronşiyal)"));
        QCOMPARE(w.stored(QStringLiteral("LatinceAdi")), QStringLiteral("Asthma bronchiale"));
        QCOMPARE(HBilgi1->DBEdit2->text(), QStringLiteral("Asthma bronchiale")); // the window shows both
    }

    void sameField_data() {
        QTest::addColumn<Dialogs::Button>("answer");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("saved");
        // Yes keeps the typed "Astım 2" in the catalogue and in the window.
        QTest::newRow("Benimki kalsın") << Dialogs::Button::Yes << "Astım 2"
                                        << "Astım 2" << true;
        // No keeps the other writer's value and shows it in the window too.
        QTest::newRow("Onunki kalsın") << Dialogs::Button::No << "Astım hastalığı"
                                       << "Astım hastalığı" << true;
        // Cancel stores nothing: the catalogue keeps the other writer's value, the window keeps
        // the typed text, and Kaydet stays enabled.
        QTest::newRow("Düzenlemeye dön") << Dialogs::Button::Cancel << "Astım hastalığı"
                                         << "Astım 2" << false;
    }

    void sameField() {
        QFETCH(Dialogs::Button, answer);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(bool, saved);
        DiseaseWindow w;
        w.typeName(QStringLiteral(" 2"));
        w.otherWriter(QStringLiteral("UPDATE Hastalik SET GenelAdi = 'Astım hastalığı' WHERE Id = 1"));
        // Queues the answer before saving, so the conflict question receives it.
        w.f.dialogs.answers.enqueue(answer);
        w.save();

        QVERIFY(!w.f.dialogs.shown.isEmpty());
        const Dialogs::Message& asked = w.f.dialogs.shown.first();
        QCOMPARE(asked.caption, ConflictQuestion::changedCaption());
        // The question names the field by its label "Genel Adı" and quotes both the typed and the
        // stored value in «».
        QVERIFY2(asked.text.contains(QStringLiteral("Genel Adı")) &&
                     asked.text.contains(QStringLiteral("«Astım 2»")) &&
                     asked.text.contains(QStringLiteral("«Astım hastalığı»")),
                 qPrintable(asked.text));
        QCOMPARE(asked.buttonTexts.value(Dialogs::Button::Yes), QStringLiteral("Benimki kalsın"));
        QCOMPARE(asked.buttonTexts.value(Dialogs::Button::No), QStringLiteral("Onunki kalsın"));
        QCOMPARE(asked.buttonTexts.value(Dialogs::Button::Cancel), QStringLiteral("Düzenlemeye dön"));
        QCOMPARE(asked.defaultButton, Dialogs::Button::Cancel); // Enter overwrites nothing

        QCOMPARE(w.stored(QStringLiteral("GenelAdi")), stored);
        QCOMPARE(HBilgi1->DBEdit1->text(), shown);
        QCOMPARE(w.f.dialogs.texts().contains(QStringLiteral("Kayıt Yapıldı!")), saved);
        // Kaydet stays enabled only when nothing was saved, because the record is still being
        // edited.
        QCOMPARE(w.saveEnabled(), !saved);
        QCOMPARE(w.f.dialogs.shown.size(), saved ? 2 : 1); // nothing else: no error box on "go on editing"
    }

    void deletedMeanwhile_data() {
        QTest::addColumn<Dialogs::Button>("answer");
        QTest::addColumn<int>("rows");
        // Yes inserts the typed record again, so the table has one row. No leaves the table empty
        // and the window still editing.
        QTest::newRow("Yeni kayıt olarak kaydet") << Dialogs::Button::Yes << 1;
        QTest::newRow("Düzenlemeye dön") << Dialogs::Button::No << 0;
    }

    void deletedMeanwhile() {
        QFETCH(Dialogs::Button, answer);
        QFETCH(int, rows);
        DiseaseWindow w;
        w.typeName(QStringLiteral(" 2"));
        w.otherWriter(QStringLiteral("DELETE FROM Hastalik WHERE Id = 1"));
        w.f.dialogs.answers.enqueue(answer);
        w.save();
        // The first box shown uses the deleted-record caption rather than the changed-record one,
        // and its text mentions "silindi".
        QCOMPARE(w.f.dialogs.shown.first().caption, ConflictQuestion::deletedCaption());
        QVERIFY(w.f.dialogs.shown.first().text.contains(QStringLiteral("silindi")));
        QCOMPARE(w.f.catalogue.count(QStringLiteral("Hastalik")), rows);
        QCOMPARE(HBilgi1->DBEdit1->text(), QStringLiteral("Astım 2")); // what was typed stays
        QCOMPARE(w.saveEnabled(), rows == 0);
        if (rows == 1) {
            // The re-inserted row joins the typed name with the Latin name the window already
            // held: "Astım 2/Asthma".
            QCOMPARE(
                w.f.catalogue.scalar(QStringLiteral("SELECT GenelAdi || '/' || LatinceAdi FROM Hastalik")),
                QVariant(QStringLiteral("Astım 2/Asthma")));
            // After the re-insert, the count panel reads 1.
            QCOMPARE(HBilgi1->StatusBar1->panelText(2), QStringLiteral("1"));
        }
    }
};

QTEST_MAIN(TestSavingConflicts)
#include "test_savingconflicts.moc"
