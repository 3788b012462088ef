/*
 * Lists the visible top-level windows on standard output once the first event loop runs, then ends
 * that loop. Only a set KELVORA_START_PROBE arms it. Each line names the window by its object
 * name, or else its class name, and adds its caption, any "folder" property and a message box's
 * text.
 */
#include "StartProbe.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>

void StartProbe::arm() {
    if (qEnvironmentVariableIsEmpty("KELVORA_START_PROBE"))
        return;
    // A zero-delay single shot runs only once an event loop processes events, so the windows the
    // start-up has shown by then, modal ones included, are the ones listed.
    QTimer::singleShot(0, qApp, [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            const QString name =
                w->objectName().isEmpty() ? QLatin1String(w->metaObject()->className()) : w->objectName();
            QString line = QStringLiteral("kelvora: açık pencere: %1 (%2)").arg(name, w->windowTitle());
            // Any window exposing a property named "folder" shows it in brackets; one without that
            // property yields an invalid QVariant and adds nothing.
            if (const QVariant folder = w->property("folder"); folder.isValid())
                line += QStringLiteral(" [%1]").arg(folder.toString());
            if (auto* box = qobject_cast<QMessageBox*>(w))
                line += QStringLiteral(": ") + box->text();
            std::printf("%s\n", line.toUtf8().constData());
        }
        // Output is flushed before exit so that a pipe reading the lines gets them even though the
        // process ends straight after.
        std::fflush(stdout);
        // Every event loop returns, the modal ones too; the start-up then runs to its end without waiting.
        QCoreApplication::exit(0);
    });
}
