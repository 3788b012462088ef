#pragma once

#include "FieldLink.h"

#include <QLineEdit>

// A single-line edit bound to one field. The first key that would change its text puts the record set
// into edit state (insert on an empty result); the typed text is written into the field when the edit
// loses the focus, or when the record is saved or a move resolves it. It takes at most the field's size.
class DBEdit : public QLineEdit, public FieldEditor {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
public:
    explicit DBEdit(QWidget* parent = nullptr);
    ~DBEdit() override;

    void setDataSource(DataSource* ds);
    DataSource* dataSource() const { return link_.dataSource(); }
    const QString& dataField() const { return link_.field(); }
    void setDataField(const QString& f);

    bool isDirty() const { return link_.dirty; } // typed text not yet written into the field
    void writeToField() override;                // writes the typed text now (throws like setValue)

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    void refresh();
    void userEdited(const QString& text);
    FieldLink link_{this, this, [this] { refresh(); }};
    bool refreshing_ = false;
};
