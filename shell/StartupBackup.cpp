/*
 * Starts the daily catalogue copy on a low-priority worker thread when it is due. A missing file,
 * a server folder, or a backup that is not yet due returns at once without a thread. A shared stop
 * flag ties the thread to the application's quit. aboutToQuit raises the flag and waits for the
 * copy to stop, and a failure reaches the GUI thread through a queued call to note.
 */
#include "StartupBackup.h"

#include "CatalogueBackup.h"
#include "DatabaseError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>
#include <atomic>

void StartupBackup::start(const QString& catalogue, std::function<void(const QString&)> note) {
    const QString folder = QFileInfo(catalogue).absolutePath();
    if (!QFileInfo::exists(catalogue) || CatalogueBackup::serverFolder(folder) ||
        !CatalogueBackup::due(CatalogueBackup::folderFor(catalogue)))
        return;
    // The flag is shared by the worker, its stop callback and the quit handler, so it outlives
    // whichever of them ends first.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    QThread* thread = QThread::create([catalogue, stop, note] {
        CatalogueBackup::Options options;
        // CatalogueBackup polls this between its steps, which is how a raised flag cuts an
        // unfinished copy short.
        options.stop = [stop] { return stop->load(); };
        QString failure;
        try {
            CatalogueBackup::daily(catalogue, options);
        } catch (const std::exception& e) {
            failure = exceptionMessage(e);
        }
        // A failure after the stop was raised is not reported, because the program is ending and
        // the status bar may already be gone.
        if (!failure.isEmpty() && !stop->load())
            QMetaObject::invokeMethod(
                qApp, [note, failure] { note(QStringLiteral("Günlük yedek alınamadı: %1").arg(failure)); },
                Qt::QueuedConnection);
    });
    thread->setObjectName(QStringLiteral("Yedek"));
    // The thread is the connection's context, so the handler is dropped once the thread is deleted
    // after finishing; until then, quitting blocks in wait until daily returns.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, thread, [thread, stop] {
        stop->store(true);
        thread->wait();
    });
    // The thread deletes itself after it ends, since nothing else keeps a pointer to it.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::LowPriority);
}
