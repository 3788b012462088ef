/*
 * Builds the user-list window, in which the navigator and the grid share one data source that is
 * attached to the login window's user record set only when Giris1 is set. The "Pass" column never
 * puts the stored hash on screen: a display function swaps it for a mask, and a writer function
 * turns typed text into a hash or rejects it. An event filter on the grid's viewport catches each
 * new cell editor, so a password being typed is masked as well.
 */
#include "Unit4.h"

#include "DatabaseError.h"
#include "Dialogs.h"
#include "Forms.h"
#include "PasswordHash.h"
#include "Pictures.h"
#include "Unit3.h"

#include <QChildEvent>
#include <QLineEdit>

const QString TAyarForm4::PasswordMask = QStringLiteral("********");

TAyarForm4::TAyarForm4(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    setWindowFlags(Dialogs::FixedSizeDialog);
    setFixedSize(226, 238);
    move(456, 283);
    setFont(Pictures::font(QStringLiteral("MS Sans Serif"), 11));

    // When Giris1 is null the data source stays without a data set, and the navigator and grid
    // have nothing to show.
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
        // An empty or null stored value shows as an empty cell and any other value shows as the
        // mask, so a user without a password can still be told apart.
        return QVariant(stored.toString().isEmpty() ? QString() : PasswordMask);
    });
    DBGrid1->setColumnWriter(QStringLiteral("Pass"), [](const QVariant& typed) {
        const QString password = typed.toString();
        // The length is checked before hashing, and the thrown DatabaseError stops the write, so
        // no value is stored for an overlong password.
        if (password.size() > PasswordHash::MaxPasswordLength)
            throw DatabaseError(
                QStringLiteral("Parola en çok %1 karakter olabilir, çünkü giriş penceresinin şifre "
                               "alanı daha uzununu alamaz. Daha kısa bir parola yazın")
                    .arg(PasswordHash::MaxPasswordLength));
        // Empty text gives a null value; any other text gives its hash.
        return password.isEmpty() ? QVariant() : QVariant(PasswordHash::hash(password));
    });
    DBGrid1->setDataSource(&DataSource1);
    DBGrid1->viewport()->installEventFilter(this);
}

bool TAyarForm4::eventFilter(QObject* watched, QEvent* e) {
    // A new password is not shown while it is typed either: the cell editor of "Parola" masks it.
    if (watched == DBGrid1->viewport() && e->type() == QEvent::ChildPolished) {
        // ChildPolished arrives once the delegate has created its editor as a child of the
        // viewport, and only QLineEdit editors can be masked.
        auto* editor = qobject_cast<QLineEdit*>(static_cast<QChildEvent*>(e)->child());
        // The current column can be -1 when there is no current index, so it is bounds-checked
        // before columns() is indexed.
        const int column = DBGrid1->currentIndex().column();
        if (editor && column >= 0 && column < DBGrid1->columns().size() &&
            DBGrid1->columns().at(column).field == QLatin1String("Pass"))
            editor->setEchoMode(QLineEdit::Password);
    }
    // The event is always passed on, so the grid still handles it.
    return QWidget::eventFilter(watched, e);
}
