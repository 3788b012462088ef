// The history commands of the index windows, through the real windows: Ctrl+Z undoes typing while there
// is typing to undo and the last save otherwise; Ctrl+H lists the record's versions and restores one;
// "Silinenler" brings a deleted plant back with its picture; the fields' right-click menus offer them.
#include "FormsFixture.h"

#include "Bbilgi2.h"
#include "GecmisForm.h"
#include "Hbilgi.h"
#include "IndexHistoryCommands.h"
#include "SilinenlerForm.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QtTest>

namespace {
// Sends the text one key click at a time; a character with no Latin-1 form (toLatin1 gives 0) goes
// as 'x', so " 2" becomes a space and a '2'.
void type(QWidget* w, const QString& text) {
    for (const QChar c : text)
        QTest::keyClick(w, c.toLatin1() ? c.toLatin1() : 'x');
}

// Reads the disease's GenelAdi (Hastalik, record 1) straight from the catalogue, so checks see
// what a save or an undo wrote, not what the window shows.
QString storedDisease(FormsFixture& f) {
    return f.catalogue.value(QStringLiteral("Hastalik"), 1, QStringLiteral("GenelAdi")).toString();
}

// Waits for the window to be exposed before activating it, so the key and mouse clicks that follow
// reach a window that is on screen.
void show(QWidget* w) {
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
}
} // namespace

class TestHistoryWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_ENGINE(); }
    // One Ctrl+Z per step: first it takes back typing that was never saved and shows no dialog;
    // after a save with nothing typed since, it reverts the stored value; once the session has
    // nothing left, it only shows a message.
    void ctrlZUndoesTypingFirstThenTheSave() {
        FormsFixture f([](EngineCatalogue& c) { c.disease(QStringLiteral("Astim")); });
        show(HBilgi1);
        HBilgi1->DBEdit1->setFocus();
        HBilgi1->DBEdit1->end(false);
        type(HBilgi1->DBEdit1, QStringLiteral(" 2"));
        QCOMPARE(HBilgi1->DBEdit1->text(), QStringLiteral("Astim 2"));
        // The typed " 2" is still unsaved here, so this undo must only restore the field's text
        // and leave the catalogue as it was.
        QTest::keyClick(HBilgi1->DBEdit1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(HBilgi1->DBEdit1->text(), QStringLiteral("Astim")); // the typing, not a save
        QVERIFY(f.dialogs.shown.isEmpty());

        type(HBilgi1->DBEdit1, QStringLiteral(" 2"));
        QTest::mouseClick(HBilgi1->ToolButton5, Qt::LeftButton);
        QCOMPARE(storedDisease(f), QStringLiteral("Astim 2"));
        QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Kayıt Yapıldı!")});
        HBilgi1->DBEdit1->setFocus();
        QTest::keyClick(HBilgi1->DBEdit1, Qt::Key_Z, Qt::ControlModifier); // nothing typed since: the save
        QCOMPARE(storedDisease(f), QStringLiteral("Astim"));
        QCOMPARE(HBilgi1->DBEdit1->text(), QStringLiteral("Astim"));
        QVERIFY(HBilgi1->ToolButton4->isEnabled()); // browsing, buttons as after a save

        // The memo is a different field from the one edited, yet the undo history it reaches is
        // the record's, and the only save has already been undone.
        QTest::keyClick(HBilgi1->DBMemo1, Qt::Key_Z, Qt::ControlModifier); // nothing more of this session
        QCOMPARE(f.dialogs.texts().last(), QStringLiteral("Geri alınacak bir kayıt ya da silme yok."));
    }

    // Two saves turn "Astim" into "Astim 1 2"; restoring the oldest version must write "Astim"
    // back as a save of its own.
    void ctrlHListsVersionsAndRestoresOne() {
        FormsFixture f([](EngineCatalogue& c) { c.disease(QStringLiteral("Astim")); });
        show(HBilgi1);
        for (const QString& added : {QStringLiteral(" 1"), QStringLiteral(" 2")}) {
            HBilgi1->DBEdit1->setFocus();
            HBilgi1->DBEdit1->end(false);
            type(HBilgi1->DBEdit1, added);
            QTest::mouseClick(HBilgi1->ToolButton5, Qt::LeftButton);
        }
        QCOMPARE(storedDisease(f), QStringLiteral("Astim 1 2"));
        int rows = -1;
        QString title, firstChange;
        // The history window is modal, so its checks are queued before Ctrl+H and run inside that
        // window's event loop; the values are copied out because the window is gone once the key
        // click returns.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<GecmisForm*>(QApplication::activeModalWidget());
            QVERIFY(form);
            title = form->windowTitle();
            rows = form->Surumler->rowCount();
            firstChange = form->Surumler->item(0, 3)->text();
            // With three rows, row 2 is the record as it was before the first save, so the list
            // runs from the newest version down.
            form->Surumler->selectRow(2); // as it was before the first save
            QTest::mouseClick(form->GeriYukle, Qt::LeftButton);
        });
        QTest::keyClick(HBilgi1->DBEdit1, Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(title, QStringLiteral("Geçmiş - Astim 1 2"));
        QCOMPARE(rows, 3); // two saves and the record as it was before its history began
        QCOMPARE(firstChange, QStringLiteral("Genel Adı"));
        QCOMPARE(storedDisease(f), QStringLiteral("Astim"));
        QCOMPARE(HBilgi1->DBEdit1->text(), QStringLiteral("Astim"));
        // The restore is a save like any other: undone by Ctrl+Z.
        QTest::keyClick(HBilgi1->DBMemo1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(storedDisease(f), QStringLiteral("Astim 1 2"));
    }

    // The picture is stored as BMP bytes; after the restore, the record read under key 1 must hold
    // exactly those bytes again.
    void silinenlerBringsBackADeletedPlantWithItsPicture() {
        FormsFixture f([&](EngineCatalogue& c) {
            c.insert(QStringLiteral("Bitkiler"), {{QStringLiteral("GenelAdi"), QStringLiteral("Adaçayı")}});
            c.insert(QStringLiteral("Bitkiler"), {{QStringLiteral("GenelAdi"), QStringLiteral("Biberiye")}});
        });
        show(BBilgi1);
        // The picture is set and saved through the window, then the plant deleted with "Sil".
        BBilgi1->ADOQuery1.edit();
        BBilgi1->ADOQuery1.setValue(QStringLiteral("Notlar"), QStringLiteral("kuru yer"));
        BBilgi1->ADOQuery1.post();
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor(40, 160, 90));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "BMP"));
        BBilgi1->ADOQuery1.edit();
        BBilgi1->ADOQuery1.setValue(QStringLiteral("Resim"), bytes);
        BBilgi1->ADOQuery1.post();
        f.dialogs.clear();
        // The answer is queued before the click, so the confirmation that "Sil" asks for gets Yes
        // and the record is deleted.
        f.dialogs.answers.enqueue(Dialogs::Button::Yes);
        QTest::mouseClick(BBilgi1->ToolButton6, Qt::LeftButton);
        QCOMPARE(f.catalogue.count(QStringLiteral("Bitkiler")), 1);

        // With one of the two plants deleted, the list must show exactly that one, Adaçayı, in its
        // second column.
        SilinenlerForm form(BBilgi1->ADOQuery1, BBilgi1);
        QCOMPARE(form.windowTitle(), QStringLiteral("Silinenler - Bitkiler"));
        QCOMPARE(form.Liste->rowCount(), 1);
        QCOMPARE(form.Liste->item(0, 1)->text(), QStringLiteral("Adaçayı"));
        QTest::mouseClick(form.GeriGetir, Qt::LeftButton);
        QCOMPARE(f.catalogue.count(QStringLiteral("Bitkiler")), 2);
        QCOMPARE(f.catalogue.value(QStringLiteral("Bitkiler"), 1, QStringLiteral("Resim")).toByteArray(),
                 bytes);
        QCOMPARE(BBilgi1->DBEdit3->text(), QStringLiteral("Adaçayı")); // the window stands on it
        // The status bar's second panel shows "1" once the window stands on the restored plant.
        QCOMPARE(BBilgi1->StatusBar1->panelText(1), QStringLiteral("1"));
    }

    // Emitting the signal builds the field's menu, a child named AlanMenusu; its texts are
    // compared with their & accelerators included.
    void fieldMenusOfferTheCommands() {
        FormsFixture f([](EngineCatalogue& c) { c.plant(QStringLiteral("Nane")); });
        show(BBilgi1);
        for (QWidget* field : QList<QWidget*>{BBilgi1->DBEdit4, BBilgi1->DBMemo3}) {
            Q_EMIT field->customContextMenuRequested(QPoint(2, 2));
            auto* menu = field->findChild<QMenu*>(QStringLiteral("AlanMenusu"));
            QVERIFY(menu);
            QStringList texts;
            for (QAction* a : menu->actions())
                texts << a->text();
            QVERIFY2(texts.contains(QStringLiteral("G&eçmiş...")) &&
                         texts.contains(QStringLiteral("Silinen&ler...")) &&
                         texts.contains(QStringLiteral("Kay&dı geri al")),
                     qPrintable(texts.join(QLatin1Char('|'))));
            // Closed before the next field, so each field is checked against its own menu.
            menu->close();
        }
        // Ctrl+H reaches the history command through this action's shortcut.
        QCOMPARE(BBilgi1->historyCommands->historyAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    }
};

QTEST_MAIN(TestHistoryWindows)
#include "test_history.moc"
