#pragma once

#include "DataSource.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

class QFrame;
class QListView;

// The names of a record set's result, one row per record in result order, for a look-up list.
class LookupListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit LookupListModel(QObject* parent = nullptr);
    void setDataSource(DataSource* ds);
    void setListField(const QString& field);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void reset();
    QPointer<DataSource> ds_;
    QString field_;
    int rows_ = 0;
};

// A drop-down list of a record set's names that chooses a record without being bound to a field.
// It keeps its own chosen key (empty at first, showing nothing). Choosing a name that differs from the key
// (a click or Enter in the dropped-down list, Up/Down while closed, or typing the beginning of a name while
// closed) makes it the key and moves the record set to the first record that holds it. Dropping the list
// down moves the cursor to the key's record (the first record when there is no key), and moving the
// highlight moves the cursor with it, even when the list is then closed with Esc. Cursor moves made
// elsewhere are not followed: the list keeps showing its last choice.
//
// Typing while closed searches without regard to case (Turkish rules): a pause of more than SearchPauseMs
// starts a new prefix, a prefix takes at most MaxSearchLength characters, and a key that matches no name
// is ignored. Backspace forgets the prefix.
class DBLookupComboBox : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 SearchPauseMs = 2000;
    static constexpr int MaxSearchLength = 32;
    static constexpr int DropDownRows = 7;

    explicit DBLookupComboBox(QWidget* parent = nullptr);
    ~DBLookupComboBox() override;

    void setListSource(DataSource* ds);
    DataSource* listSource() const { return ds_; }
    void setKeyField(const QString& field) { keyField_ = field; }
    void setListField(const QString& field);

    const QVariant& keyValue() const { return key_; }
    QString text() const { return text_; } // what the list shows: the name of its last choice
    const QString& searchText() const { return search_; }
    QStringList items() const; // every name of the list, in result order

    bool isDroppedDown() const;
    void dropDown();
    void closeUp(bool accept); // accept: the highlighted name becomes the choice
    QListView* listView() const { return view_; }

    // Milliseconds from a monotonic clock; the type-ahead pause is measured with it (tests drive it).
    std::function<qint64()> clock;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    RecordSet* recordSet() const;
    bool listActive() const;
    bool locateKey();                            // moves the cursor to the key's first record
    void selectCurrent();                        // the current record's key becomes the choice, if it differs
    void searchKey(const QString& typed);        // one type-ahead key
    int findPrefix(const QString& prefix) const; // first row whose name begins with it; -1 when none
    void highlightRow(int row);                  // highlight moved inside the dropped-down list
    void syncHighlight();
    bool popupKey(QKeyEvent* e);

    QPointer<DataSource> ds_;
    QString keyField_;
    QString listField_;
    QVariant key_;
    QString text_;
    QString search_;
    qint64 searchTick_ = 0;
    bool searchTicked_ = false;

    LookupListModel* model_;
    QFrame* popup_;
    QListView* view_;
    bool dropped_ = false;
    bool syncing_ = false;
};
