#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

class QWidget;

// The one seam through which every message box, question and file dialog of the program goes.
// Production shows the real Qt dialogs; tests install a scripted double (tests/support/ScriptedDialogs).
class Dialogs {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    enum class Button { None, Ok, Cancel, Yes, No };

    struct Message {
        QString caption;
        QString text;
        Icon icon = Icon::None;
        QList<Button> buttons{Button::Ok};
        Button defaultButton = Button::Ok;
        Button escapeButton = Button::Ok;
        QString details;                   // technical words (the engine's), shown folded away
        QMap<Button, QString> buttonTexts; // own captions instead of the standard ones
    };

    struct FileRequest {
        QString caption; // empty: the system's default
        QString directory;
        QStringList filters;      // "Label (*.a *.b)" entries, the first chosen at start
        bool pictureMode = false; // open-picture dialog with a preview pane
        QString defaultSuffix;    // save dialogs
    };

    struct PasswordRequest {
        QString caption;
        QString text; // what asks, for whom; never the password
    };

    virtual ~Dialogs() = default;
    virtual Button message(QWidget* parent, const Message& m) = 0;
    virtual QString openFile(QWidget* parent, const FileRequest& r) = 0; // empty when cancelled
    virtual QString saveFile(QWidget* parent, const FileRequest& r) = 0; // empty when cancelled
    // A password typed into a masked field; nothing when cancelled. Whoever asks keeps it in memory only.
    virtual std::optional<QString> password(QWidget* parent, const PasswordRequest& r) = 0;

    static Dialogs& instance();
    static void install(Dialogs* dialogs); // nullptr restores the real dialogs; not owned

    // A dialog of fixed size: title bar with system menu and close only, so that no window manager
    // offers to maximise or resize it. Used by the About box and the user list; a QMessageBox sets its own
    // (title, system menu and close) and its fixed size itself.
    static constexpr Qt::WindowFlags FixedSizeDialog =
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

    // The program's standard boxes.
    static QString applicationTitle();                       // "Kelvora"
    static void plain(QWidget* parent, const QString& text); // title caption, no icon, OK
    static bool yesNo(QWidget* parent, const QString& caption, const QString& text); // true only on Yes
    static bool confirmDelete(QWidget* parent); // "Confirm" / "Delete record?", OK (default) / Cancel
    static void error(QWidget* parent, const QString& caption, const QString& text);
    // Standard exception display; details (the engine's words) are logged and shown folded away.
    static void showException(const QString& message, const QString& details = {});
    // The database server's password for user, asked when libpq's own sources had none.
    static std::optional<QString> serverPassword(const QString& server, const QString& user);
};

// Real Qt dialogs.
class QtDialogs : public Dialogs {
public:
    Button message(QWidget* parent, const Message& m) override;
    QString openFile(QWidget* parent, const FileRequest& r) override;
    QString saveFile(QWidget* parent, const FileRequest& r) override;
    std::optional<QString> password(QWidget* parent, const PasswordRequest& r) override;
};
