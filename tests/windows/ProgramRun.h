#pragma once

#include "Forms.h"
#include "Menuler.h"
#include "Unit3.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <functional>

// What one login attempt did, seen from outside: whether the main menu ran (and how), and whether the
// program was told to end.
struct LoginRun {
    bool menuRan = false;
    bool loginHiddenMeanwhile = false;
    bool menuMaximized = false;
    bool loginShownAfter = false;
    bool programEnded = false;
};

// Runs body inside the application's event loop, as the program does. Returns the loop's exit code: 0 when
// the program told itself to end, 1 when body returned without that, 99 when the watchdog stopped a run
// that hung.
inline int runInLoop(const std::function<void()>& body, int timeoutMs = 30000) {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(timeoutMs);
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, [&] {
        body();
        // Once the application has been told to end, a new event loop returns at once: that tells whether
        // body ended the program. If it did not, leave the loop without claiming so.
        QEventLoop probe;
        QTimer::singleShot(0, &probe, [&] { probe.exit(0); });
        if (probe.exec() != -1)
            QCoreApplication::exit(1);
    });
    start.start(0);
    return QApplication::exec();
}

// Presses OK on the login window; if the main menu runs, onMenu is called inside its modal run (after the
// window has had a moment to show) and then the menu is closed by its close box, unless onMenu ended the
// run itself.
inline LoginRun pressOk(const std::function<void()>& onMenu = {}) {
    LoginRun r;
    QTimer inMenu;
    inMenu.setSingleShot(true);
    QObject::connect(&inMenu, &QTimer::timeout, [&] {
        if (!Menuler1->isRunningModal())
            return;
        r.menuRan = true;
        r.loginHiddenMeanwhile = Giris1->isHidden();
        r.menuMaximized = Menuler1->isMaximized();
        if (onMenu)
            onMenu();
        if (Menuler1->isRunningModal() && Menuler1->isVisible())
            Menuler1->close();
    });
    const int rc = runInLoop([&] {
        Giris1->show();
        inMenu.start(50);
        Giris1->BitBtn1->click();
        r.loginShownAfter = Giris1->isVisible();
    });
    r.programEnded = rc == 0;
    return r;
}
