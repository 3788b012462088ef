#pragma once

#include "ui_Hbilgi.h"

#include "DataSource.h"
#include "IndexWindowCycle.h"
#include "RecordSet.h"
#include "Report.h"

#include <QWidget>
#include <memory>

// The disease index: the disease catalogue one record at a time, with adding, editing, saving,
// cancelling, deleting, search and print. Owns the disease record set; the search window shows it too.
class IndexHistoryCommands;

class THBilgi1 : public QWidget, public Ui::THBilgi1 {
    Q_OBJECT
public:
    explicit THBilgi1(QWidget* parent = nullptr);

    RecordSet ADOQuery1;
    IndexHistoryCommands* historyCommands = nullptr; // Geçmiş, Silinenler, undo
    DataSource DataSource1;
    Report frReport1{QStringLiteral("Hastalıklar"), &DataSource1}; // with its data link on DataSource1

    void ToolButton1Click(); // "&Yazdır"
    void ToolButton2Click(); // "&Kapat"
    void ToolButton3Click(); // "&Bul"
    void ToolButton4Click(); // "Yeni Ekle"
    void ToolButton5Click(); // "Kaydet"
    void ToolButton6Click(); // "İptal"
    void ToolButton7Click(); // "Sil"

    void ClientDataSet1AfterInsert();
    void ClientDataSet1AfterEdit();
    void ClientDataSet1AfterPost();
    void ClientDataSet1AfterCancel();
    void ClientDataSet1AfterDelete();
    void ADOQuery1AfterScroll();
    void FormDeactivate();

private:
    std::unique_ptr<IndexWindowCycle> cycle_;
};
