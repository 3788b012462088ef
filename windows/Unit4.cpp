#include "Unit4.h"

#include "DatabaseError.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Guard.h"
#include "PasswordHash.h"
#include "Pictures.h"
#include "Unit3.h"

#include <QAction>
#include <QChildEvent>
#include <QLineEdit>

const QString TAyarForm4::PasswordMask = QStringLiteral("********");

TAyarForm4::TAyarForm4(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    setWindowFlags(Dialogs::FixedSizeDialog);
    setFixedSize(226, 238);
    move(456, 283);
    setFont(Pictures::font(QStringLiteral("MS Sans Serif"), 11));

    if (Giris1)
        DataSource1.setDataSet(&Giris1->ADOQuery1);
    DBNavigator1->setVisibleButtons({DBNavigator::First, DBNavigator::Prior, DBNavigator::Next,
                                     DBNavigator::Last, DBNavigator::Insert, DBNavigator::Delete,
                                     DBNavigator::Edit, DBNavigator::Post, DBNavigator::Cancel});
    DBNavigator1->setFlat(true);
    DBNavigator1->setDataSource(&DataSource1);

    DBGrid::Column user{QStringLiteral("User"), QStringLiteral("Kullanıcı"), 143, {}, false};
    DBGrid::Column pass{QStringLiteral("Pass"), QStringLiteral("Parola"), 55,
                        Pictures::font(QStringLiteral("Verdana"), 11), true};
    DBGrid1->setColumns({user, pass});
    DBGrid1->setEditing(true);
    // The stored value is a hash: show only whether there is a password, and store what is typed hashed.
    DBGrid1->setColumnDisplay(QStringLiteral("Pass"), [](const QVariant& stored) {
        return QVariant(stored.toString().isEmpty() ? QString() : PasswordMask);
    });
    DBGrid1->setColumnWriter(QStringLiteral("Pass"), [](const QVariant& typed) {
        const QString password = typed.toString();
        if (password.size() > PasswordHash::MaxPasswordLength)
            throw DatabaseError(
                QStringLiteral("Parola en çok %1 karakter olabilir, çünkü giriş penceresinin şifre "
                               "alanı daha uzununu alamaz. Daha kısa bir parola yazın")
                    .arg(PasswordHash::MaxPasswordLength));
        // An emptied cell is no order to remove the password (that is its own command): the stored hash
        // stays, and the save, which writes changed fields only, leaves it alone.
        if (password.isEmpty())
            return Giris1 ? Giris1->ADOQuery1.value(QStringLiteral("Pass")) : QVariant();
        return QVariant(PasswordHash::hash(password));
    });
    DBGrid1->setDataSource(&DataSource1);
    DBGrid1->viewport()->installEventFilter(this);

    ParolaKaldir = new QAction(QStringLiteral("Parolayı Kaldır..."), this);
    ParolaKaldir->setObjectName(QStringLiteral("ParolaKaldir"));
    connect(ParolaKaldir, &QAction::triggered, this, [this] { guarded([&] { ParolaKaldirClick(); }); });
    DBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    DBGrid1->addAction(ParolaKaldir);
}

// Removing a password is a command of its own, asked first: a user without one logs in with an empty
// password field.
void TAyarForm4::ParolaKaldirClick() {
    RecordSet& users = Giris1->ADOQuery1;
    if (!users.active() || users.isEmpty() || users.state() == DataSetState::Insert)
        return;
    const QString name = users.asString(QStringLiteral("User"));
    if (users.originalValue(QStringLiteral("Pass")).toString().isEmpty()) {
        Dialogs::plain(this, QStringLiteral("%1 kullanıcısının zaten parolası yok.").arg(name));
        return;
    }
    if (!Dialogs::yesNo(
            this, QStringLiteral("Parolayı Kaldır"),
            QStringLiteral("%1 kullanıcısının parolası kaldırılsın mı?\nParolasız bir kullanıcı, giriş "
                           "penceresinde şifre alanı boş bırakılarak girer.")
                .arg(name)))
        return;
    users.edit();
    users.setValue(QStringLiteral("Pass"), QVariant());
    users.post();
}

bool TAyarForm4::eventFilter(QObject* watched, QEvent* e) {
    // A new password is not shown while it is typed either: the cell editor of "Parola" masks it.
    if (watched == DBGrid1->viewport() && e->type() == QEvent::ChildPolished) {
        auto* editor = qobject_cast<QLineEdit*>(static_cast<QChildEvent*>(e)->child());
        const int column = DBGrid1->currentIndex().column();
        if (editor && column >= 0 && column < DBGrid1->columns().size() &&
            DBGrid1->columns().at(column).field == QLatin1String("Pass"))
            editor->setEchoMode(QLineEdit::Password);
    }
    return QWidget::eventFilter(watched, e);
}
