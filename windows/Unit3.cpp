#include "Unit3.h"

#include "ConflictQuestion.h"
#include "Forms.h"
#include "Guard.h"
#include "History.h"
#include "Menuler.h"
#include "PasswordHash.h"
#include "Pictures.h"
#include "UserNames.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <utility>

void terminateApplication() {
    QCoreApplication::exit(0);
}

QString TGiris1::bannerText() {
    return QString(65, QLatin1Char(' ')) +
           QStringLiteral(
               "Şifrenizi girerken [Caps Lock] tuşuna  dikkat ediniz!  Yazılım ile ilgili sorunlarınız...") +
           QString(5, QLatin1Char(' ')) + QStringLiteral("E-Posta: destek@tenvaro.example") +
           QStringLiteral(" - Kelvora for Linux bir Tenvaro Yazılım ürünüdür. ");
}

TGiris1::TGiris1(QWidget* parent) : QDialog(parent) {
    Pictures::ensureLoaded();
    setupUi(this);
    // The main window gives every window of the program its icon.
    QIcon icon;
    for (const char* size : {"16", "64", "256"})
        icon.addFile(QStringLiteral(":/pictures/kelvora-%1.png").arg(QLatin1String(size)));
    QApplication::setWindowIcon(icon);
    // The main window: a task-bar entry of its own, a title bar without maximise, a fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(315, 157);
    setFont(Pictures::font(QStringLiteral("MS Sans Serif"), 11));
    Label2->setFont(Pictures::font(QStringLiteral("Tahoma"), 12, true));
    Label1->setFont(Pictures::font(QStringLiteral("Tahoma"), 12, true));
    // The labels end where the fields begin: the stand-in for Tahoma is wider, so a label that would run
    // into its field moves left rather than lose its last letters.
    for (auto [label, field] : {std::pair<QLabel*, QWidget*>{Label2, DBLookupComboBox1}, {Label1, Edit2}}) {
        label->adjustSize();
        const int room = field->x() - 3 - label->x();
        if (label->width() > room)
            label->move(std::max(2, field->x() - 3 - label->width()), label->y());
    }
    Shape1->setStyleSheet(
        QStringLiteral("QFrame#Shape1 { background-color: #ffffe1; border: 1px solid #808080; }"));
    Label3->setStyleSheet(QStringLiteral("QLabel#Label3 { color: #434e54; background: transparent; }"));
    Label3->setText(bannerText());
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    BitBtn1->setAutoDefault(true);
    BitBtn2->setAutoDefault(true);

    DBLookupComboBox1->setKeyField(QStringLiteral("User"));
    DBLookupComboBox1->setListField(QStringLiteral("User"));
    DBLookupComboBox1->setListSource(&DataSource1);
    DataSource1.setDataSet(&ADOQuery1);
    ADOQuery1.setConflictResolver(&ConflictQuestion::instance());

    connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([&] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { guarded([&] { BitBtn2Click(); }); });
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(150);
    connect(&Timer1, &QTimer::timeout, this, [this] { guarded([&] { Timer1Timer(); }); });
    Timer1.start();

    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));

    ADOQuery1.setSql(QStringLiteral("SELECT * FROM Kullanici Order By Id"));
    // Whoever saves a user (the user list's grid and navigator) saves one with a name of its own.
    UserNames::enforce(ADOQuery1);
    // The stored design opens the connection while the window is built; its creation handler follows.
    guarded([&] { ADOConnection1.open(); });
    guarded([&] { FormCreate(); });
}

void TGiris1::FormCreate() {
    ADOConnection1.open();
    ADOQuery1.setSql(QStringLiteral("Select * From Kullanici Order By Id"));
    ADOQuery1.open();
}

void TGiris1::BitBtn1Click() {
    // Without a current user record there is nobody to log in as: an empty or unreadable user table
    // must not let anyone in.
    const bool hasUser = ADOQuery1.active() && !ADOQuery1.isEmpty() && ADOQuery1.currentIndex() >= 0;
    if (!hasUser || !PasswordHash::verify(ADOQuery1.asString(QStringLiteral("Pass")), Edit2->text())) {
        Dialogs::plain(this, QStringLiteral("Kullanıcı Adı veya Şifresi Hatalı!"));
        return;
    }
    renewPassword(Edit2->text());
    History::setUser(ADOQuery1.asString(QStringLiteral("User"))); // named in the history of every save
    hide();
    if (Menuler1)
        Menuler1->ShowModal();
    show();
}

// A hash made at a lower cost than today's is replaced while the typed password is at hand. Only the
// password field is written (the save checks it still holds the hash just verified); a failure does not
// stop the login, it is only logged: the old hash still works.
void TGiris1::renewPassword(const QString& typed) {
    const QString stored = ADOQuery1.asString(QStringLiteral("Pass"));
    if (!PasswordHash::needsRenewal(stored))
        return;
    ADOQuery1.setConflictResolver(nullptr); // a password changed meanwhile elsewhere wins, unasked
    try {
        ADOQuery1.edit();
        ADOQuery1.setValue(QStringLiteral("Pass"), PasswordHash::hash(typed));
        ADOQuery1.post();
    } catch (const std::exception& e) {
        ADOQuery1.cancel();
        qWarning("Parola yenilenemedi: %s %s", qUtf8Printable(exceptionMessage(e)),
                 qUtf8Printable(exceptionDetails(e)));
    }
    ADOQuery1.setConflictResolver(&ConflictQuestion::instance());
}

void TGiris1::BitBtn2Click() {
    terminateApplication();
}

void TGiris1::Timer1Timer() {
    const QString s = Label3->text();
    if (!s.isEmpty())
        Label3->setText(s.mid(1) + s.at(0));
}

void TGiris1::closeEvent(QCloseEvent* e) {
    e->accept();
    terminateApplication();
}

void TGiris1::reject() {
    BitBtn2->click();
}

void TGiris1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    Edit2->setFocus();
}
