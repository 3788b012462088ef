// Every window as a screen reader meets it: every interactive control has a Turkish name, reached through
// the accessibility tree (the same interface AT-SPI reads), and the shared controls name their parts.
#include "FormsFixture.h"
#include "UnnamedControls.h"

#include "Bbilgi2.h"
#include "Bbul.h"
#include "DBNavigator.h"
#include "Hbilgi.h"
#include "Hbul.h"
#include "Menuler.h"
#include "PanelStatusBar.h"
#include "Resim.h"
#include "Unit3.h"
#include "Unit4.h"
#include "about.h"

#include <QLabel>
#include <QToolButton>
#include <QtTest>

namespace {
void fill(EngineCatalogue& c) {
    c.user(QStringLiteral("admin"), QString());
    c.plant(QStringLiteral("Adaçayı"), QStringLiteral("Salvia officinalis"));
    c.disease(QStringLiteral("Grip"), QStringLiteral("Influenza"));
}

QString nameOf(QObject* o) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
    return a ? a->text(QAccessible::Name) : QString();
}
} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_ENGINE(); }
    void everyControlIsNamed_data() {
        QTest::addColumn<QString>("window");
        for (const char* w : {"Giris1", "Menuler1", "AyarForm4", "HBilgi1", "BBilgi1", "AboutBox", "HBul1",
                              "BBul1", "Resim1"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }

    void everyControlIsNamed() {
        QFETCH(QString, window);
        FormsFixture f(fill);
        const QHash<QString, QWidget*> all{
            {"Giris1", Giris1},   {"Menuler1", Menuler1}, {"AyarForm4", AyarForm4},
            {"HBilgi1", HBilgi1}, {"BBilgi1", BBilgi1},   {"AboutBox", AboutBox},
            {"HBul1", HBul1},     {"BBul1", BBul1},       {"Resim1", Resim1}};
        QWidget* w = all.value(window);
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QStringList unnamed = UnnamedControls::of(w);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
        w->hide();
    }

    void sharedControlsNameTheirParts() {
        FormsFixture f(fill);
        HBilgi1->show();
        QVERIFY(QTest::qWaitForWindowExposed(HBilgi1));
        const QList<std::pair<DBNavigator::Button, QString>> buttons{
            {DBNavigator::First, "İlk kayıt"},    {DBNavigator::Prior, "Önceki kayıt"},
            {DBNavigator::Next, "Sonraki kayıt"}, {DBNavigator::Last, "Son kayıt"},
            {DBNavigator::Insert, "Kayıt ekle"},  {DBNavigator::Delete, "Kaydı sil"},
            {DBNavigator::Edit, "Kaydı düzenle"}, {DBNavigator::Post, "Kaydet"},
            {DBNavigator::Cancel, "Vazgeç"}};
        for (const auto& [b, name] : buttons) {
            QToolButton* tb = AyarForm4->DBNavigator1->button(b);
            QCOMPARE(nameOf(tb), name);
            QCOMPARE(tb->toolTip(), name);
        }
        // The counter panels say what they count and the count itself.
        QCOMPARE(nameOf(HBilgi1->StatusBar1->panel(1)), QStringLiteral("Kayıt numarası: 1"));
        QCOMPARE(nameOf(HBilgi1->StatusBar1->panel(2)), QStringLiteral("Kayıt sayısı: 1"));
        // Bound edits take their label's caption; memos and the picture their page's.
        QCOMPARE(nameOf(HBilgi1->DBEdit2), QStringLiteral("Latince Adı"));
        QCOMPARE(nameOf(HBilgi1->DBMemo2), QStringLiteral("FAYDALI DROGLAR - FORMÜLLER"));
        QCOMPARE(nameOf(BBilgi1->DBEdit6), QStringLiteral("Notlar"));
        QCOMPARE(nameOf(BBilgi1->DBImage1), QStringLiteral("Resim"));
        // The login list is a drop-down list named by its label, whose value is the chosen name.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(Giris1->DBLookupComboBox1);
        QCOMPARE(list->role(), QAccessible::ComboBox);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Kullanıcı"));
        QCOMPARE(nameOf(Giris1->Edit2), QStringLiteral("Şifre"));
        HBilgi1->hide();
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
