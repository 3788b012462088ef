#pragma once

#include "DataSource.h"

#include <QByteArray>
#include <QFrame>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QPointer>

// The bound picture box: shows the picture held in one field of the current record. It reads every
// format Qt has a reader for (BMP, JPEG, PNG, GIF, ICO, TIFF, WebP, ...), also behind the old 8-byte
// graphic header. A picture larger than the box is scaled down to fit, keeping its proportions; a smaller
// one is shown at its natural size, centred. Bytes it cannot decode are left as they are and a notice in
// the box says so: nothing is raised, so a move onto such a record goes on like any other.
//
// The field's bytes are those of the current record only. They are decoded when the box is painted or
// the picture is asked for, once per value: moving through records while the box is hidden decodes
// nothing, and saving or editing other fields does not decode again.
class DBImage : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
public:
    explicit DBImage(QWidget* parent = nullptr);
    ~DBImage() override;

    void setDataSource(DataSource* ds);
    DataSource* dataSource() const { return ds_; }
    const QString& dataField() const { return field_; }
    void setDataField(const QString& f);
    void setPopupMenu(QMenu* menu) { menu_ = menu; } // shown on a right-click; not owned

    // The picture at its natural size: null for an empty field or bytes that cannot be decoded.
    QImage picture() const;
    // The text shown in place of bytes that cannot be decoded; empty otherwise.
    QString notice() const;
    int decodeCount() const { return decodes_; } // how many values were decoded so far

    struct Decoded {
        QImage image;
        QString notice;
    };
    // Decodes a stored value at most maxSize (invalid: natural size) through the program's one picture
    // decoder: empty gives an empty picture and no notice.
    static Decoded decode(const QByteArray& stored, const QSize& maxSize = QSize());
    // The picture file inside a stored value: what follows the graphic header (16-bit 1, 16-bit 256,
    // 32-bit length of the rest, little-endian) when there is one, else the value itself.
    static QByteArray fileBytes(const QByteArray& stored);

Q_SIGNALS:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void reload();
    bool covers(const QSize& maxSize) const;
    void decodeAt(const QSize& maxSize) const;
    QSize shownSize() const;

    QPointer<DataSource> ds_;
    QPointer<QMenu> menu_;
    QString field_;
    QByteArray bytes_; // shares the record's buffer; no copy
    mutable bool decoded_ = true;
    mutable QImage image_;     // as last decoded
    mutable QSize decodedFor_; // the size it was decoded for; invalid: natural
    mutable QString notice_;
    mutable QPixmap scaled_; // the picture as last drawn, for repaints at the same size
    mutable int decodes_ = 0;
};
