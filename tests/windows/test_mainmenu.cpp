// The main menu window: its commands open their windows while it runs modally, the About box and the
// maker's message, the closing rule, "Kapat", and the companion library's launcher offer.
#include "FormsFixture.h"
#include "ProgramRun.h"

#include "Bbilgi2.h"
#include "Bbul.h"
#include "Hbilgi.h"
#include "Hbul.h"
#include "Menuler.h"
#include "Report.h"
#include "ReportTemplate.h"
#include "Unit3.h"
#include "Unit4.h"
#include "about.h"

#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
const QString ExitQuestion =
    QStringLiteral("Değişiklik yaptınız, Kaydetmediniz!\nÇıkmak istediğinize eminmisiniz?");

// Maps a target name from the data rows to the global window it stands for. QHash::value gives
// nullptr for a name not listed here, and commandsOpenTheirWindows dereferences the result, so
// every target used in its data must be a key here.
QWidget* window(const QString& name) {
    const QHash<QString, QWidget*> all{{"HBilgi1", HBilgi1},
                                       {"BBilgi1", BBilgi1},
                                       {"HBul1", HBul1},
                                       {"BBul1", BBul1},
                                       {"AyarForm4", AyarForm4}};
    return all.value(name);
}

// One user named admin with an empty password, one plant and one disease. closingRule relies on
// Bitkiler holding exactly this one row.
void fill(EngineCatalogue& c) {
    c.user(QStringLiteral("admin"), QString());
    c.plant(QStringLiteral("Adaçayı"), QStringLiteral("Salvia officinalis"));
    c.disease(QStringLiteral("Grip"), QStringLiteral("Influenza"));
}

// The menu window, active, as a user meets it.
void activateMenu() {
    Menuler1->activateWindow();
    // Key presses such as F2 are sent to Menuler1, so it must be the active window before a
    // command is pressed.
    QVERIFY(QTest::qWaitForWindowActive(Menuler1));
}
} // namespace

class TestMainMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_ENGINE(); }
    void menusAndToolbarAsDesigned() {
        // Only the window's layout is checked here; the program is never run.
        FormsFixture f(fill);
        QCOMPARE(Menuler1->windowTitle(), QStringLiteral("Kelvora"));
        QStringList titles;
        for (QAction* a : Menuler1->MainMenu1->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{"..::  Bilgiler ::..", "Bul", "Ayarlar", "Hakkında", "Kapat"}));
        QVERIFY(!Menuler1->Kapat1->menu()); // a command of its own, not a menu
        // An empty QKeySequence in the third column means the action must have no shortcut at all,
        // not just a different one.
        const QList<std::tuple<QAction*, QString, QKeySequence>> items{
            {Menuler1->Hastalklar1, "Hastalıklar", QKeySequence(Qt::Key_F2)},
            {Menuler1->Bitkiler1, "Bitkiler", QKeySequence(Qt::Key_F3)},
            {Menuler1->Hastalklar2, "Hastalıklar", QKeySequence(Qt::Key_F4)},
            {Menuler1->Bitkiler2, "Bitkiler", QKeySequence(Qt::Key_F5)},
            {Menuler1->Ayarlar2, "Kullanıcı", {}},
            {Menuler1->Hastalklar3, "Hastalıklar", {}},
            {Menuler1->Bitkiler3, "Bitkiler", {}},
            {Menuler1->Install1, "Install", {}},
            {Menuler1->YazlmHakknda1, "Yazılım Hakkında", {}},
            {Menuler1->Tenvaro1, "Tenvaro", {}}};
        for (const auto& [action, text, keys] : items) {
            QCOMPARE(action->text(), text);
            QCOMPARE(action->shortcut(), keys);
        }
        QCOMPARE(Menuler1->Dizaynlar1->title(), QStringLiteral("Dizaynlar"));
        QCOMPARE(Menuler1->Ayarlar1->actions().size(), 3);

        const QList<std::tuple<QToolButton*, QString, QString>> buttons{
            {Menuler1->SpeedButton1, "Hastalık", "Hastalıklar"},
            {Menuler1->SpeedButton2, "Bitki", "Bitkiler"},
            {Menuler1->SpeedButton5, "Hastalık Bul", ""},
            {Menuler1->SpeedButton6, "Bitki Bul", ""},
            {Menuler1->SpeedButton3, "Hakkında", ""},
            {Menuler1->SpeedButton4, "Kapat", ""}};
        // left holds the right edge of the previous button, so the list order is the expected
        // left-to-right order. For example, a first button at x 0 with width 60 sets left to 60,
        // and the next must start at x 60 or more.
        int left = 0;
        for (const auto& [b, caption, hint] : buttons) {
            QCOMPARE(b->text(), caption);
            QCOMPARE(b->toolTip(), hint);
            QVERIFY(!b->icon().isNull());
            QVERIFY(b->autoRaise());
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QCOMPARE(b->height(), 56);
            QVERIFY(b->x() >= left); // left to right, none over another
            left = b->x() + b->width();
            // The caption is shown whole.
            QVERIFY(b->fontMetrics().horizontalAdvance(caption) <= b->width() - 4);
        }
        QCOMPARE(Menuler1->ToolBar1->height(), 63);
        // The picture on ControlBar1 must keep its full 1300 by 306 size.
        QCOMPARE(Menuler1->ControlBar1->picture().size(), QSize(1300, 306));
        QCOMPARE(Menuler1->ImageList1.size(), 1);
        QCOMPARE(Menuler1->ImageList1.first().size(), QSize(16, 16));
    }

    void commandsOpenTheirWindows_data() {
        // how is read in this order: an F-key name, then a tool button's objectName, then an
        // action's objectName.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("target");
        QTest::newRow("F2") << "F2"
                            << "HBilgi1";
        QTest::newRow("F3") << "F3"
                            << "BBilgi1";
        QTest::newRow("F4") << "F4"
                            << "HBul1";
        QTest::newRow("F5") << "F5"
                            << "BBul1";
        QTest::newRow("Hastalık button") << "SpeedButton1"
                                         << "HBilgi1";
        QTest::newRow("Bitki button") << "SpeedButton2"
                                      << "BBilgi1";
        QTest::newRow("Hastalık Bul button") << "SpeedButton5"
                                             << "HBul1";
        QTest::newRow("Bitki Bul button") << "SpeedButton6"
                                          << "BBul1";
        QTest::newRow("Ayarlar > Kullanıcı") << "Ayarlar2"
                                             << "AyarForm4";
    }

    void commandsOpenTheirWindows() {
        QFETCH(QString, how);
        QFETCH(QString, target);
        FormsFixture f(fill);
        bool opened = false, usable = false, openedAgain = false;
        // The flags are copied out of the lambda because a failed QVERIFY inside it only returns
        // from the lambda; the real checks run after pressOk returns.
        const LoginRun run = pressOk([&] {
            activateMenu();
            const auto press = [&] {
                // For "F2", mid(1) is "2", which gives Key_F1 + 2 - 1 = Key_F2. This relies on
                // Qt's F-key values being consecutive.
                if (how.startsWith(QLatin1Char('F')))
                    QTest::keyClick(Menuler1, Qt::Key(Qt::Key_F1 + how.mid(1).toInt() - 1));
                else if (auto* b = Menuler1->findChild<QToolButton*>(how))
                    b->click();
                else
                    Menuler1->findChild<QAction*>(how)->trigger();
            };
            press();
            QWidget* w = window(target);
            opened = w->isVisible();
            // Not blocked by the menu's modal run: a window opened from it takes the focus and input.
            w->activateWindow();
            // The window counts as usable only if it becomes active, is enabled and no modal
            // widget is reported. The menu's own modal run therefore must not show up as
            // activeModalWidget.
            usable = QTest::qWaitForWindowActive(w) && !QApplication::activeModalWidget() && w->isEnabled();
            activateMenu();
            press(); // already open: it only comes forward
            // After the second press, the same window must still be visible and appear once among
            // the top-level windows.
            openedAgain = w->isVisible() && QApplication::topLevelWidgets().count(w) == 1;
        });
        QVERIFY(run.menuRan);
        QVERIFY(opened);
        QVERIFY(usable);
        QVERIFY(openedAgain);
        // No message may appear on any of these paths.
        QVERIFY(f.dialogs.shown.isEmpty());
        QVERIFY(run.programEnded);
    }

    void aboutBoxIsModal_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Hakkında button") << "SpeedButton3";
        QTest::newRow("Hakkında > Yazılım Hakkında") << "YazlmHakknda1";
    }

    void aboutBoxIsModal() {
        QFETCH(QString, how);
        FormsFixture f(fill);
        bool shownModally = false;
        QTimer closer;
        closer.setSingleShot(true);
        // Fires while the About box is open. It records whether the box is the active modal widget
        // and then presses Return to close it.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            shownModally = AboutBox->isVisible() && QApplication::activeModalWidget() == AboutBox;
            QTest::keyClick(AboutBox, Qt::Key_Return); // OK is the default button
        });
        // 100 ms gives the click time to open the box. The timeout is the only thing that closes
        // it, so the timer must start before the click.
        closer.start(100);
        if (auto* b = Menuler1->findChild<QToolButton*>(how))
            b->click();
        else
            Menuler1->findChild<QAction*>(how)->trigger();
        QVERIFY(shownModally);
        QVERIFY(!AboutBox->isVisible());
        QCOMPARE(AboutBox->windowTitle(), QStringLiteral("Hakkında"));
        QCOMPARE(AboutBox->ProductName->text(), QStringLiteral("Kelvora"));
        QCOMPARE(AboutBox->Version->text(), QStringLiteral("Version : 2.0.0.1"));
        QCOMPARE(AboutBox->Label5->text(), QStringLiteral("Bilgi için Telefon  ve E-Posta"));
        QCOMPARE(AboutBox->Comments->text(), QStringLiteral("Yasal Uyarı;"));
        // The OK button must keep its exact position and size inside the box.
        QCOMPARE(AboutBox->OKButton->geometry(), QRect(143, 220, 75, 25));
        // Every text fits inside the panel.
        for (QLabel* l : AboutBox->Panel1->findChildren<QLabel*>())
            QVERIFY2(AboutBox->Panel1->rect().contains(l->geometry()), qPrintable(l->objectName()));
    }

    void tenvaroShowsThePlainMessage() {
        FormsFixture f(fill);
        // Called directly, outside pressOk, so the message is checked without the program running.
        Menuler1->Tenvaro1->trigger();
        // Exactly one message, with this text and nothing else.
        QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Tenvaro Yazılım")});
        QCOMPARE(f.dialogs.shown.first().caption, QStringLiteral("Kelvora"));
        QCOMPARE(f.dialogs.shown.first().icon, Dialogs::Icon::None);
        QCOMPARE(f.dialogs.shown.first().buttons, QList<Dialogs::Button>{Dialogs::Button::Ok});
    }

    void closingRule_data() {
        QTest::addColumn<bool>("pendingPlantChange");
        // answer is stored as an int and converted back to Dialogs::Button when it is queued.
        QTest::addColumn<int>("answer"); // to the exit question, when asked
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("ends");
        // In this row the queued Yes is never consumed, because no question is asked.
        QTest::newRow("nothing pending: no question") << false << int(Dialogs::Button::Yes) << false << true;
        QTest::newRow("pending, Yes: ends") << true << int(Dialogs::Button::Yes) << true << true;
        QTest::newRow("pending, No: stays") << true << int(Dialogs::Button::No) << true << false;
    }

    void closingRule() {
        QFETCH(bool, pendingPlantChange);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, ends);
        FormsFixture f(fill);
        // edit() leaves the plant query with a pending change. The next line checks that this is
        // what enables ToolButton5.
        if (pendingPlantChange)
            BBilgi1->ADOQuery1.edit();
        QCOMPARE(BBilgi1->ToolButton5->isEnabled(), pendingPlantChange);
        f.dialogs.answers.enqueue(Dialogs::Button(answer));
        bool stillRunning = false;
        const LoginRun run = pressOk([&] {
            // Closing the window asks the exit question only when a change is pending.
            // processEvents lets the close and any answer take effect before the state is read.
            Menuler1->close(); // the close box
            QCoreApplication::processEvents();
            // True only when the close was refused, meaning the No row.
            stillRunning = Menuler1->isRunningModal() && Menuler1->isVisible();
            if (stillRunning)
                Menuler1->Kapat1->trigger();
        });
        QVERIFY(run.menuRan);
        QVERIFY(run.programEnded);
        QCOMPARE(stillRunning, !ends);
        if (!asked) {
            QVERIFY(f.dialogs.shown.isEmpty());
            return;
        }
        // Exactly one message, the exit question, with no second confirmation.
        QCOMPARE(f.dialogs.texts(), QStringList{ExitQuestion});
        const Dialogs::Message& m = f.dialogs.shown.first();
        QCOMPARE(m.caption, QStringLiteral("Mesaj"));
        QCOMPARE(m.icon, Dialogs::Icon::None);
        QCOMPARE(m.buttons, (QList<Dialogs::Button>{Dialogs::Button::Yes, Dialogs::Button::No}));
        // Nothing is saved on the way out.
        QCOMPARE(f.catalogue.count(QStringLiteral("Bitkiler")), 1);
    }

    void kapatEndsTheProgramWithoutAsking_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("menu bar") << "Kapat1";
        QTest::newRow("toolbar") << "SpeedButton4";
    }

    void kapatEndsTheProgramWithoutAsking() {
        QFETCH(QString, how);
        FormsFixture f(fill);
        // A pending change that would make the close box ask. Kapat must end the program
        // regardless.
        BBilgi1->ADOQuery1.edit();
        QVERIFY(BBilgi1->ToolButton5->isEnabled());
        // The lambda only presses Kapat. Ending the program there is what makes programEnded true.
        const LoginRun run = pressOk([&] {
            if (auto* b = Menuler1->findChild<QToolButton*>(how))
                b->click();
            else
                Menuler1->findChild<QAction*>(how)->trigger();
        });
        QVERIFY(run.menuRan);
        QVERIFY(run.programEnded);
        QVERIFY(f.dialogs.shown.isEmpty());
        QVERIFY(!Menuler1->isVisible());
    }

    void designCommandsOpenTheDesignerOnTheirTemplate_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("templateThere");
        // table selects both the template file name and which window's report is checked.
        QTest::newRow("Dizaynlar > Hastalıklar") << "Hastalklar3"
                                                 << "Hastalik" << true;
        QTest::newRow("Dizaynlar > Bitkiler") << "Bitkiler3"
                                              << "Bitkiler" << true;
        QTest::newRow("Hastalıklar, no template") << "Hastalklar3"
                                                  << "Hastalik" << false;
    }

    void designCommandsOpenTheDesignerOnTheirTemplate() {
        QFETCH(QString, command);
        QFETCH(QString, table);
        QFETCH(bool, templateThere);
        FormsFixture f(fill);
        const QString file = ReportTemplate::defaultFileName(table);
        // In the no-template row the default file is not written before the command runs.
        if (templateThere)
            ReportTemplate::defaultFor(table).saveToFile(file);
        // "Hastalik" selects the disease window's report; any other table selects the plant
        // window's.
        Report& report = table == QLatin1String("Hastalik") ? HBilgi1->frReport1 : BBilgi1->frReport1;
        QString designerTitle;
        QTimer closer;
        closer.setSingleShot(true);
        // Closes whatever modal window is active after 100 ms and keeps its title. If none is
        // open, designerTitle stays empty and the contains check fails.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                designerTitle = w->windowTitle();
                w->close();
            }
        });
        closer.start(100);
        Menuler1->findChild<QAction*>(command)->trigger();
        QVERIFY(designerTitle.contains(report.title()));
        // The report must load the saved template only when one exists; otherwise its file name
        // must not end with that path.
        QCOMPARE(report.fileName().endsWith(file), templateThere);
        QVERIFY(f.dialogs.shown.isEmpty());
    }

    void installOffersALauncher_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }

    void installOffersALauncher() {
        QFETCH(bool, yes);
        FormsFixture f(fill);
        QTemporaryDir dataHome;
        // Points XDG_DATA_HOME at a temporary directory so the launcher and icon are written
        // there. The old value is put back right after the command.
        const QByteArray old = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        // The answer to the install question. It is queued before the trigger because the question
        // is asked inside it.
        f.dialogs.answers.enqueue(yes ? Dialogs::Button::Yes : Dialogs::Button::No);
        Menuler1->Install1->trigger();
        qputenv("XDG_DATA_HOME", old);

        // The paths the launcher and its icon are expected to take under the temporary data
        // directory.
        const QString desktop = dataHome.filePath(QStringLiteral("applications/kelvora.desktop"));
        const QString icon = dataHome.filePath(QStringLiteral("icons/hicolor/256x256/apps/kelvora.png"));
        QVERIFY(!f.dialogs.shown.isEmpty());
        const Dialogs::Message& question = f.dialogs.shown.first();
        QCOMPARE(question.buttons, (QList<Dialogs::Button>{Dialogs::Button::Yes, Dialogs::Button::No}));
        // The question must name both where the launcher goes and the current directory it will
        // point at.
        QVERIFY(question.text.contains(desktop));
        QVERIFY(question.text.contains(QDir::currentPath()));
        if (!yes) {
            QCOMPARE(f.dialogs.shown.size(), 1);
            QVERIFY(QDir(dataHome.path()).isEmpty()); // nothing written without a Yes
            return;
        }
        // After a Yes, a second message reports the result.
        QCOMPARE(f.dialogs.shown.size(), 2);
        QVERIFY(f.dialogs.shown.last().text.contains(desktop)); // says what it did
        QFile entry(desktop);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
        // Each key must appear as a whole line. Exec quotes the program path and passes the
        // current directory after --katalog.
        for (const QString& expected :
             {QStringLiteral("Type=Application"), QStringLiteral("Name=Kelvora"),
              QStringLiteral("Exec=\"%1\" --katalog \"%2\"")
                  .arg(QCoreApplication::applicationFilePath(), QDir::currentPath()),
              QStringLiteral("Path=%1").arg(QDir::currentPath()), QStringLiteral("Icon=%1").arg(icon)})
            QVERIFY2(lines.contains(expected), qPrintable(expected));
        // It agrees with the packaged menu entry in everything but where the program, its icon and its
        // catalogue are.
        QFile packaged(QStringLiteral(KELVORA_BINARY_DIR "/resources/kelvora.desktop"));
        QVERIFY(packaged.open(QIODevice::ReadOnly));
        // Drops blank lines and the path-dependent keys. The remaining lines must match the
        // packaged entry in the same order.
        const auto sameKeys = [](const QStringList& entry) {
            QStringList kept;
            for (const QString& line : entry)
                if (!line.isEmpty() && !line.startsWith(QLatin1String("Exec=")) &&
                    !line.startsWith(QLatin1String("TryExec=")) && !line.startsWith(QLatin1String("Icon=")) &&
                    !line.startsWith(QLatin1String("Path=")))
                    kept << line;
            return kept;
        };
        QCOMPARE(sameKeys(lines), sameKeys(QString::fromUtf8(packaged.readAll()).split(QLatin1Char('\n'))));
        // The icon file must load as a 256 by 256 image.
        QImage picture(icon);
        QVERIFY(!picture.isNull());
        QCOMPARE(picture.size(), QSize(256, 256));
    }
};

QTEST_MAIN(TestMainMenu)
#include "test_mainmenu.moc"
