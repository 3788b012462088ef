#pragma once

#include <QPointer>
#include <QString>

class PanelStatusBar;
class QAbstractButton;
class QFont;
class QTabWidget;
class QWidget;
class RecordSet;

// The editing cycle the disease and plant index windows share: the four edit-state buttons, the record
// counter in the status bar, and the save, delete and leave steps. The windows keep their own handlers
// (named after their components) and call these; where the two differ, the window says which way.
class IndexWindowCycle {
public:
    struct Buttons {
        QAbstractButton* append; // "Yeni Ekle"
        QAbstractButton* save;   // "Kaydet"
        QAbstractButton* cancel; // "İptal"
        QAbstractButton* remove; // "Sil"
    };
    // What a No to the leave question does.
    enum class LeaveNo { KeepPending, Cancel };

    IndexWindowCycle(QWidget* window, RecordSet& records, Buttons buttons, PanelStatusBar* status);

    // The look both windows share: title-bar buttons (system menu, minimise, close), the designed outer
    // size, centred on the desktop, the base font ("Tahoma" 11 pixels, bold), flat edits and memos.
    static void setUpWindow(QWidget* window, int designedWidth, int designedHeight);
    // Page control: tabs highlighted under the mouse, the given font on the tabs and the pages, and each
    // page's memo or picture named after its tab for a screen reader.
    static void setUpPages(QTabWidget* pages, const QFont& font);
    static QFont pixelFont(const QString& family, int pixels, bool bold);

    // Builds the four-panel status bar: "Kayıt:" flat and right-aligned, the counter in panels 1 and 2.
    static void setUpStatusBar(PanelStatusBar* status);

    // The edit-state buttons: while a record is being inserted or edited only "Kaydet" and "İptal" are
    // enabled, otherwise only "Yeni Ekle" and "Sil". Only the record set's after-events call this.
    void showEditing(bool editing);
    // Panel 1 the record number, panel 2 the record count, in decimal.
    void writeCounter();

    void save();        // saves, and says "Kayıt Yapıldı!" once the save has succeeded
    void deleteAsked(); // asks "Dikkat!"; deletes on Yes
    // With a pending change ("Kaydet" enabled) asks whether to save it; Yes saves, No as given. The
    // question stands over the window the focus went to.
    void leaveAsked(LeaveNo no);

    bool hasPendingChange() const;

    static QString leaveQuestion(); // the leave question's text, both lines

private:
    QWidget* window_;
    RecordSet& records_;
    Buttons buttons_;
    PanelStatusBar* status_;
};
