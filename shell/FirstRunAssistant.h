#pragma once

#include "ui_FirstRunAssistant.h"

#include <QDialog>

// Shown when the program is started from the menu and the user's catalogue folder holds no catalogue yet:
// makes one there (empty with a first user, the demo catalogue with a first user, or the old program's
// DATA.tnv imported), then the usual start-up follows. Every box goes through the dialog seam.
class FirstRunAssistant : public QDialog, public Ui::FirstRunAssistant {
    Q_OBJECT
    Q_PROPERTY(QString folder READ folder CONSTANT)
public:
    explicit FirstRunAssistant(const QString& folder, QWidget* parent = nullptr);

    QString folder() const { return folder_; }

    void IleriButtonClick();
    void GeriButtonClick();
    void GozatButtonClick();

protected:
    void reject() override; // Vazgeç, Esc and the close box; not while a catalogue is being made
    void closeEvent(QCloseEvent* e) override;

private:
    void showPage(QWidget* page);
    void setBusy(bool busy);
    void refuse(const QString& text);
    void done(const QString& text);
    bool checkUser();
    void createCatalogue(bool demo);
    void importOld();

    QString folder_;
    bool busy_ = false;
};
