#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

// kelvora-db run as a user or a script runs it: a real process, its exit code and both output streams.
struct KelvoraDbRun {
    int exitCode = -1; // -1: it crashed or did not end in time
    QString out, err;
};

inline KelvoraDbRun kelvoraDb(const QStringList& args, const QString& workDir = {}) {
    QProcess p;
    // Without a session Qt warns on stderr about XDG_RUNTIME_DIR; give it one so stderr holds only ours.
    static QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(KELVORA_BINARY_DIR "/tools/kelvora-db"), args);
    KelvoraDbRun r;
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
