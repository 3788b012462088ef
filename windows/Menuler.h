#pragma once

#include "ui_Menuler.h"

#include <QList>
#include <QMainWindow>
#include <QPixmap>

class QEventLoop;
class TMetinAra;

// The main menu window: opened after a good login and run modally over the hidden login window. Every
// command opens another window, designs a report template, calls the companion library, shows the
// maker's message, or ends the program; closing this window ends the program too.
class TMenuler1 : public QMainWindow, public Ui::TMenuler1 {
    Q_OBJECT
public:
    enum class CloseAction { None, Hide, Free };

    explicit TMenuler1(QWidget* parent = nullptr);

    QList<QPixmap> ImageList1; // the toolbar's image list: one 16 x 16 picture

    // Shows the window maximised and returns when it is closed or the application is told to end. Windows
    // opened from here stay usable meanwhile: only the login window is out of the way (hidden).
    void ShowModal();
    bool isRunningModal() const { return modalLoop_ != nullptr; }

    void Hastalklar1Click();
    void Bitkiler1Click();
    void Hastalklar2Click();
    void Bitkiler2Click();
    void MetinAra1Click(); // "Metinde Ara", Ctrl+F
    void Ayarlar2Click();
    void Hastalklar3Click();
    void Bitkiler3Click();
    void Install1Click();
    void Hakknda1Click();
    void YazlmHakknda1Click();
    void Tenvaro1Click();
    void Kapat1Click();
    void FormClose(CloseAction& Action);

    // True when the plant window holds an unsaved change (its "Kaydet" is enabled).
    static bool plantChangesPending();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QEventLoop* modalLoop_ = nullptr;
    TMetinAra* metinAra_ = nullptr; // made on first use
    bool terminating_ = false;      // "Kapat": the program ends without the closing step
};
