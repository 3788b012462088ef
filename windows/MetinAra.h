#pragma once

#include "ui_MetinAra.h"

#include "FullTextSearch.h"

#include <QWidget>
#include <memory>

// "Metinde Ara": every text of both catalogues searched per keystroke, best matches first; Enter or a
// double-click on a result moves the disease or plant index window to that record and brings it forward.
class TMetinAra : public QWidget, public Ui::TMetinAra {
    Q_OBJECT
public:
    explicit TMetinAra(QWidget* parent = nullptr);

    static constexpr int Limit = 50;
    static constexpr int CountCap = 10000; // counted no further: "10.000 sonuçtan çok"

    void AramaKutusuChange();
    void openResult(int row); // the index window on the record of that result row
    const QList<FullTextIndex::Hit>& hits() const { return hits_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<FullTextIndex::Hit> hits_;
    std::unique_ptr<FullTextSearch> search_; // on the backend it was made for; made anew when that changes
};
