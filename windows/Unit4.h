#pragma once

#include "ui_Unit4.h"

#include "DataSource.h"

#include <QWidget>

class QAction;

// The user list: a navigator and an editable grid on the login window's user record set, through a data
// source of its own. Passwords are never shown: the "Parola" column shows a mask, and what is typed there
// is stored as its hash; an emptied cell changes nothing, and removing a password is its own command.
class TAyarForm4 : public QWidget, public Ui::TAyarForm4 {
    Q_OBJECT
public:
    explicit TAyarForm4(QWidget* parent = nullptr);

    DataSource DataSource1;
    QAction* ParolaKaldir = nullptr; // "Parolayı Kaldır...", in the grid's context menu

    void ParolaKaldirClick();

    static const QString PasswordMask; // what the "Parola" column shows for a user with a password

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};
