#pragma once

#include "ui_Bbilgi2.h"

#include "DataSource.h"
#include "Dialogs.h"
#include "IndexWindowCycle.h"
#include "RecordSet.h"
#include "Report.h"

#include <QMenu>
#include <QWidget>
#include <memory>

// The plant index: the plant catalogue one record at a time, with the disease window's editing cycle
// (where it differs, said below) and the plant's picture, which can be set from a file, cleared, or
// opened full size in the picture viewer. Owns the plant record set; the search window shows it too.
class IndexHistoryCommands;

class TBBilgi1 : public QWidget, public Ui::TBBilgi1 {
    Q_OBJECT
public:
    explicit TBBilgi1(QWidget* parent = nullptr);

    RecordSet ADOQuery1;
    IndexHistoryCommands* historyCommands = nullptr; // Geçmiş, Silinenler, undo
    DataSource DataSource1;
    Report frReport1{QStringLiteral("Bitkiler"), &DataSource1}; // with its data link on DataSource1
    QMenu* PopupMenu1;
    QAction* ResimEkle1;
    QAction* ResimSil1;
    QAction* TamEkran1;
    Dialogs::FileRequest OpenPictureDialog1; // the open-picture dialog, run through the dialog seam

    void ToolButton1Click(); // " &Yazdır"
    void ToolButton2Click(); // "İptal"
    void ToolButton3Click(); // "&Bul"
    void ToolButton4Click(); // "Yeni Ekle"
    void ToolButton5Click(); // "Kaydet"
    void ToolButton6Click(); // "Sil"
    void ToolButton7Click(); // "&Kapat"
    void DBNavigator1Click(DBNavigator::Button button);

    void ClientDataSet1AfterInsert();
    void ClientDataSet1AfterEdit();
    void ClientDataSet1AfterPost();
    void ClientDataSet1AfterCancel();
    void ClientDataSet1AfterDelete();
    void ADOQuery1AfterScroll();
    void FormDeactivate();

    void DBImage1DblClick(); // set the picture from a file
    void ResimEkle1Click();
    void ResimSil1Click();
    void TamEkran1Click();

private:
    std::unique_ptr<IndexWindowCycle> cycle_;
};
