/*
 * Installs a per-user desktop launcher when the host program asks. _installform finds the running
 * program, the working folder and the XDG data home, and asks the user through the callback that
 * tnv_sethost registered. On Yes it writes the icon and then a desktop entry built from an
 * embedded template. Every message to the user goes through that one callback, and without it
 * nothing is asked or written. Each file is written whole through QSaveFile. The icon is written
 * first, so that if the entry then fails, an icon this call created can be removed again.
 */
#include "tnvdll.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>

namespace {
// Set by tnv_sethost and read by say; _installform refuses to run while it is null.
TnvMessageFn host = nullptr;

const char* const Caption = "Kelvora";

// Returns the host's answer, or 0 when there is no host, so an unanswered question counts as No.
int say(int kind, const QString& text) {
    return host ? host(kind, Caption, text.toUtf8().constData()) : 0;
}

// Where per-user application data lives, by the XDG base directory rules.
QString dataHome() {
    // A relative XDG_DATA_HOME is ignored, and ~/.local/share is used in its place.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share"));
}

QString programPath() {
    // applicationFilePath needs a QCoreApplication. Without one, or when it returns nothing, the
    // kernel's link to the running executable is resolved instead. An empty result makes
    // _installform fail before it asks anything.
    QString path = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (path.isEmpty())
        path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return path;
}

// A value of a desktop entry key of type string: backslash and control characters escaped.
QString stringValue(const QString& s) {
    // Only backslash and tab are escaped. Line breaks are rejected earlier by hasLineBreak, so
    // they never reach this point. Example: a\b becomes a\\b.
    QString out;
    for (QChar c : s) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else
            out += c;
    }
    return out;
}

// One argument of the Exec key: quoted, with the characters the quoting reserves escaped,
// then escaped once more as a string value; a literal percent sign is doubled.
QString execArgument(const QString& argument) {
    // The quoting escape comes before stringValue, so its backslashes are doubled as well.
    // Example: /a$b is quoted as "/a\$b" and ends up as "/a\\$b"; 50% becomes 50%%.
    QString quoted = QStringLiteral("\"");
    for (QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return stringValue(quoted).replace(QLatin1Char('%'), QStringLiteral("%%"));
}

// The packaged launcher's entry (the same template), pointing at this program and starting it on the
// catalogue in workDir; empty when the template cannot be read.
QByteArray desktopEntry(const QString& program, const QString& workDir, const QString& icon) {
    // The Path line is appended after the template text, so it always comes last in the file.
    QFile in(QStringLiteral(":/tnv/kelvora.desktop.in"));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(in.readAll());
    // TryExec and Icon take plain string values. Exec takes the quoted program, then --katalog,
    // then the quoted working folder.
    text.replace(QLatin1String("@TRYEXEC@"), stringValue(program))
        .replace(QLatin1String("@EXEC@"),
                 execArgument(program) + QStringLiteral(" --katalog ") + execArgument(workDir))
        .replace(QLatin1String("@ICON@"), stringValue(icon));
    text += QStringLiteral("Path=%1\n").arg(stringValue(workDir));
    return text.toUtf8();
}

// Used before anything is written, because stringValue does not escape line breaks, and a break
// would split a key across lines.
bool hasLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// Writes bytes whole or not at all.
bool writeFile(const QString& path, const QByteArray& bytes, QString& error) {
    // The parent folders are created first. QSaveFile commits by renaming, so a failed or short
    // write leaves any earlier file untouched.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("%1 klasörü oluşturulamadı").arg(QFileInfo(path).absolutePath());
        return false;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        error = QStringLiteral("%1 yazılamadı (%2)").arg(path, f.errorString());
        return false;
    }
    return true;
}
} // namespace

extern "C" TNV_API void tnv_sethost(TnvMessageFn message) {
    host = message;
}

extern "C" TNV_API int _installform(void) {
    if (!host)
        return TNV_NO_HOST;
    const QString program = programPath();
    const QString workDir = QDir::currentPath();
    const QString home = dataHome();
    // Both paths are fixed under the data home, so a second install overwrites the same two files.
    const QString desktopPath = home + QStringLiteral("/applications/kelvora.desktop");
    const QString iconPath = home + QStringLiteral("/icons/hicolor/256x256/apps/kelvora.png");

    // All path checks run before the question, which is why the error can say that no file was
    // written.
    if (program.isEmpty() || hasLineBreak(program) || hasLineBreak(workDir) || hasLineBreak(home)) {
        say(TNV_ERROR, QStringLiteral("Başlatıcı kurulamadı: programın ya da çalışma klasörünün yolu bir "
                                      "başlatıcıya yazılamıyor. Hiçbir dosya yazılmadı."));
        return TNV_FAILED;
    }

    QString question =
        QStringLiteral("Kelvora için bu kullanıcının uygulama menüsüne bir başlatıcı "
                       "kurulsun mu?\n\nProgram: %1\nÇalışma klasörü: %2\n\nYazılacak dosyalar:\n%3\n%4")
            .arg(QDir::toNativeSeparators(program), QDir::toNativeSeparators(workDir), desktopPath, iconPath);
    if (QFileInfo::exists(desktopPath))
        question += QStringLiteral("\n\nVar olan Kelvora başlatıcısının yerine yazılacak.");
    // Any zero answer, whether No or a dialog closed without a choice, ends the call without
    // writing.
    if (!say(TNV_QUESTION, question))
        return TNV_DECLINED;

    QFile iconSource(QStringLiteral(":/tnv/kelvora.png"));
    if (!iconSource.open(QIODevice::ReadOnly)) {
        say(TNV_ERROR,
            QStringLiteral("Başlatıcı kurulamadı: programın simgesi okunamadı. Hiçbir dosya yazılmadı."));
        return TNV_FAILED;
    }
    // Recorded before the write, so the rollback below removes only an icon this call created. An
    // icon that already existed stays, now holding the new contents.
    const bool iconExisted = QFileInfo::exists(iconPath);
    QString error;
    if (!writeFile(iconPath, iconSource.readAll(), error)) {
        say(TNV_ERROR, QStringLiteral("Başlatıcı kurulamadı: %1. Hiçbir dosya yazılmadı.").arg(error));
        return TNV_FAILED;
    }
    const QByteArray entry = desktopEntry(program, workDir, iconPath);
    // The error is set here because the writeFile call below is skipped when the entry is empty.
    if (entry.isEmpty())
        error = QStringLiteral("başlatıcı kalıbı okunamadı");
    if (entry.isEmpty() || !writeFile(desktopPath, entry, error)) {
        if (!iconExisted)
            QFile::remove(iconPath); // leave nothing half-installed behind
        say(TNV_ERROR, QStringLiteral("Başlatıcı kurulamadı: %1.").arg(error));
        return TNV_FAILED;
    }
    say(TNV_INFORMATION,
        QStringLiteral("Başlatıcı kuruldu: Kelvora, uygulama menünüzde \"Kelvora\" adıyla yer "
                       "alıyor ve %1 klasöründe başlıyor.\n\nYazılan dosyalar:\n%2\n%3")
            .arg(QDir::toNativeSeparators(workDir), desktopPath, iconPath));
    return TNV_INSTALLED;
}
