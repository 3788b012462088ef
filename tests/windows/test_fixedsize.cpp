// Windows of a fixed size offer no maximise: the login window, the About box, the user list and the
// message boxes ask the window manager for a title bar without maximise and keep their size.
#include "FormsFixture.h"

#include "Dialogs.h"
#include "Unit3.h"
#include "Unit4.h"
#include "about.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

namespace {
void checkFixed(QWidget* w) {
    QVERIFY2(!(w->windowFlags() & Qt::WindowMaximizeButtonHint), qPrintable(w->objectName()));
    QVERIFY2(w->windowFlags() & Qt::WindowCloseButtonHint, qPrintable(w->objectName()));
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QCOMPARE(w->size(), w->maximumSize());
}
} // namespace

class TestFixedSize : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_ENGINE(); }
    void windowsOfFixedSize() {
        FormsFixture f;
        for (QWidget* w : {static_cast<QWidget*>(Giris1), static_cast<QWidget*>(AboutBox),
                           static_cast<QWidget*>(AyarForm4)}) {
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            checkFixed(w);
            QVERIFY(w->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
            w->hide();
        }
        QCOMPARE(AboutBox->windowType(), Qt::Dialog);
    }

    // The real message box, as the program shows it (not the tests' scripted one).
    void messageBoxes() {
        QtDialogs real;
        bool looked = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            looked = true;
            QCOMPARE(box->windowType(), Qt::Dialog);
            checkFixed(box);
            box->accept();
        });
        Dialogs::Message m;
        m.caption = Dialogs::applicationTitle();
        m.text = QStringLiteral("Kayıt Yapıldı!");
        real.message(nullptr, m);
        QVERIFY(looked);
    }
};

QTEST_MAIN(TestFixedSize)
#include "test_fixedsize.moc"
