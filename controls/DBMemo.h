/*
 * Declares a multi-line editor that is also the FieldEditor its data source asks to write pending
 * text, with all binding state held in link_.
 */
#pragma once

#include "FieldLink.h"

#include <QPlainTextEdit>

// A multi-line memo bound to one field; the same editing rules as DBEdit.
class DBMemo : public QPlainTextEdit, public FieldEditor {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
public:
    explicit DBMemo(QWidget* parent = nullptr);
    ~DBMemo() override;

    void setDataSource(DataSource* ds);
    DataSource* dataSource() const { return link_.dataSource(); }
    const QString& dataField() const { return link_.field(); }
    void setDataField(const QString& f);

    bool isDirty() const { return link_.dirty; }
    void writeToField() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void refresh();
    void userChanged();
    // link_ receives the memo twice, as widget and as FieldEditor, along with refresh as its
    // reload callback.
    FieldLink link_{this, this, [this] { refresh(); }};
    // Set while the code itself replaces the text, so userChanged ignores that change.
    bool refreshing_ = false;
};
