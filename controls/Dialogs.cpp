/*
 * Routes every message box, password prompt and file dialog through one replaceable Dialogs
 * object. The static helpers fill a Message or PasswordRequest and pass it to instance(), which
 * returns the object set by install() when there is one, else a function-local QtDialogs.
 * QtDialogs turns each request into a QMessageBox, QFileDialog or QInputDialog, converting the
 * program's Button values to Qt's standard buttons and back. The file-level pointer set by
 * install() is the only shared state.
 */
#include "Dialogs.h"

#include "NameOnlyIconProvider.h"
#include "PictureFileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Set only by install(); while non-null it wins over the real dialogs on every call to instance().
Dialogs* installed = nullptr;

QMessageBox::StandardButton toQt(Dialogs::Button b) {
    switch (b) {
    case Dialogs::Button::Ok:
        return QMessageBox::Ok;
    case Dialogs::Button::Cancel:
        return QMessageBox::Cancel;
    case Dialogs::Button::Yes:
        return QMessageBox::Yes;
    case Dialogs::Button::No:
        return QMessageBox::No;
    case Dialogs::Button::None:
        break;
    }
    return QMessageBox::NoButton;
}

// Any standard button outside the four, or NoButton for a button Qt does not know, comes back as
// None.
Dialogs::Button fromQt(int b) {
    switch (b) {
    case QMessageBox::Ok:
        return Dialogs::Button::Ok;
    case QMessageBox::Cancel:
        return Dialogs::Button::Cancel;
    case QMessageBox::Yes:
        return Dialogs::Button::Yes;
    case QMessageBox::No:
        return Dialogs::Button::No;
    default:
        return Dialogs::Button::None;
    }
}

// Fallback captions when a Message has no entry in buttonTexts; the ampersand gives Yes and No a
// keyboard mnemonic, and None gives an empty string.
QString buttonText(Dialogs::Button b) {
    switch (b) {
    case Dialogs::Button::Ok:
        return QStringLiteral("OK");
    case Dialogs::Button::Cancel:
        return QStringLiteral("Cancel");
    case Dialogs::Button::Yes:
        return QStringLiteral("&Evet");
    case Dialogs::Button::No:
        return QStringLiteral("&Hayır");
    case Dialogs::Button::None:
        break;
    }
    return {};
}
} // namespace

// The real dialogs are built on the first call and live until exit, so callers never change
// whether a double is installed or not.
Dialogs& Dialogs::instance() {
    static QtDialogs real;
    return installed ? *installed : real;
}

void Dialogs::install(Dialogs* dialogs) {
    installed = dialogs;
}

QString Dialogs::applicationTitle() {
    return QStringLiteral("Kelvora");
}

void Dialogs::plain(QWidget* parent, const QString& text) {
    Message m;
    m.caption = applicationTitle();
    m.text = text;
    instance().message(parent, m);
}

// Enter picks Yes; Escape, and a box closed without a click, report No, so every answer but Yes
// gives false.
bool Dialogs::yesNo(QWidget* parent, const QString& caption, const QString& text) {
    Message m;
    m.caption = caption;
    m.text = text;
    m.buttons = {Button::Yes, Button::No};
    m.defaultButton = Button::Yes;
    m.escapeButton = Button::No;
    return instance().message(parent, m) == Button::Yes;
}

// Escape, or a box closed without a click, reports Cancel and so gives false; only Ok gives true.
bool Dialogs::confirmDelete(QWidget* parent) {
    Message m;
    m.caption = QStringLiteral("Confirm");
    m.text = QStringLiteral("Delete record?");
    m.icon = Icon::Question;
    m.buttons = {Button::Ok, Button::Cancel};
    m.defaultButton = Button::Ok;
    m.escapeButton = Button::Cancel;
    return instance().message(parent, m) != Button::Cancel;
}

void Dialogs::error(QWidget* parent, const QString& caption, const QString& text) {
    Message m;
    m.caption = caption;
    m.text = text;
    m.icon = Icon::Error;
    instance().message(parent, m);
}

// An empty message shows nothing and logs nothing; details are logged only alongside a shown
// message.
void Dialogs::showException(const QString& message, const QString& details) {
    if (message.isEmpty())
        return;
    if (!details.isEmpty())
        qWarning("%s | %s", qUtf8Printable(message), qUtf8Printable(details));
    QString text = message;
    // A message that ends in a letter or digit gets a full stop; one that ends in "." or "!" does not.
    if (text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    Message m;
    m.caption = applicationTitle();
    m.text = text;
    m.icon = Icon::Error;
    m.details = details;
    // With no active window the parent is null, and message() then makes the box
    // application-modal.
    instance().message(QApplication::activeWindow(), m);
}

// Nothing comes back when the prompt is cancelled; going through instance() lets tests script the
// answer.
std::optional<QString> Dialogs::serverPassword(const QString& server, const QString& user) {
    PasswordRequest r;
    r.caption = QStringLiteral("Sunucu Parolası");
    r.text = QStringLiteral("PostgreSQL sunucusu %1, %2 kullanıcısı için parola istiyor.\nParola yalnızca "
                            "Kelvora açık kaldığı sürece bellekte tutulur, hiçbir yere yazılmaz.")
                 .arg(server, user);
    return instance().password(QApplication::activeWindow(), r);
}

Dialogs::Button QtDialogs::message(QWidget* parent, const Message& m) {
    QMessageBox box(parent);
    box.setWindowTitle(m.caption);
    box.setText(m.text);
    switch (m.icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    // Buttons appear in list order. For example, buttons {Yes, No} with buttonTexts {Yes: "Save"}
    // show "Save" and the fallback No caption. The default and escape buttons are set only when
    // they are in the list.
    for (Button b : m.buttons) {
        QPushButton* pb = box.addButton(toQt(b));
        pb->setText(m.buttonTexts.value(b, buttonText(b)));
        if (b == m.defaultButton)
            box.setDefaultButton(pb);
        if (b == m.escapeButton)
            box.setEscapeButton(pb);
    }
    if (!m.details.isEmpty())
        box.setDetailedText(m.details);
    // A parentless box would block no window; application modality blocks them all.
    if (!parent)
        box.setWindowModality(Qt::ApplicationModal);
    // A box as narrow as a short text would cut its own caption in the title bar: keep room for it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // A caption 200 pixels wide gives 360; one of 50 pixels gives 210, raised to the floor of
        // 260. The spacer takes a new row under all columns, so it only widens the box.
        const int width = std::max(260, QFontMetrics(box.font()).horizontalAdvance(m.caption) + 160);
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
    // When no button is recorded as clicked, the escape button stands for the answer.
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        return m.escapeButton;
    return fromQt(box.standardButton(clicked));
}

// Picture requests use the dialog with a preview; the others start on the root path and move to
// r.directory only once attach() has set the name-only icon provider. ExistingFile accepts only
// files that exist.
QString QtDialogs::openFile(QWidget* parent, const FileRequest& r) {
    if (r.pictureMode)
        return PictureFileDialog::getOpenFileName(parent, r);
    QFileDialog dlg(parent, r.caption, QDir::rootPath());
    NameOnlyIconProvider::attach(dlg, r.directory);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilters(r.filters);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

// The default suffix is set only when given, and is then added to a typed name that lacks one.
QString QtDialogs::saveFile(QWidget* parent, const FileRequest& r) {
    QFileDialog dlg(parent, r.caption, QDir::rootPath());
    NameOnlyIconProvider::attach(dlg, r.directory);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters(r.filters);
    if (!r.defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(r.defaultSuffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

// The input hints ask input methods not to predict or learn the text. Accepting an empty field
// returns an empty string, not nothing.
std::optional<QString> QtDialogs::password(QWidget* parent, const PasswordRequest& r) {
    QInputDialog dlg(parent, FixedSizeDialog);
    dlg.setWindowTitle(r.caption);
    dlg.setLabelText(r.text);
    dlg.setTextEchoMode(QLineEdit::Password);
    dlg.setOkButtonText(QStringLiteral("Bağlan"));
    dlg.setCancelButtonText(QStringLiteral("Vazgeç"));
    dlg.setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    if (!parent)
        dlg.setWindowModality(Qt::ApplicationModal);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}
