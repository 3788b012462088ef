#pragma once

#include "DataSource.h"

#include <QPlainTextEdit>
#include <QPointer>

// A multi-line memo bound to one field; the same editing rules as DBEdit.
class DBMemo : public QPlainTextEdit, public FieldEditor {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
public:
    explicit DBMemo(QWidget* parent = nullptr);
    ~DBMemo() override;

    void setDataSource(DataSource* ds);
    DataSource* dataSource() const { return ds_; }
    const QString& dataField() const { return field_; }
    void setDataField(const QString& f);

    bool isDirty() const { return dirty_; }
    void writeToField() override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void refresh();
    void userChanged();
    bool beginChange();
    QPointer<DataSource> ds_;
    QString field_;
    bool dirty_ = false;
    bool refreshing_ = false;
};
