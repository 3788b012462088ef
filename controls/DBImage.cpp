/*
 * Shows the picture held in one field of the current record and decodes it only when needed.
 * setDataSource and setDataField connect the source's move, result, data set and matching field
 * signals to reload, which keeps the field's bytes and marks them undecoded only when they differ
 * from the last value. ensureDecoded runs decode once per value, when painting or picture or
 * notice first asks. decode strips an optional 8-byte header through fileBytes and tries Qt's
 * image readers, otherwise filling a notice whose text isMetafile chooses. paintEvent scales the
 * image down to fit, centres it and caches the drawn pixmap in scaled_ until the size changes or a
 * resize clears it.
 */
#include "DBImage.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QImageReader>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QtEndian>

namespace {

const QColor Background(128, 128, 128);

// Tests three layouts by their leading little-endian values, each behind a length check so short
// values are never read past their end; the result only picks the notice text.
bool isMetafile(const QByteArray& b) {
    if (b.size() >= 4 && qFromLittleEndian<quint32>(b.constData()) == 0x9AC6CDD7u)
        return true; // placeable Windows metafile
    if (b.size() >= 44 && qFromLittleEndian<quint32>(b.constData()) == 1 &&
        qFromLittleEndian<quint32>(b.constData() + 40) == 0x464D4520u)
        return true; // enhanced metafile: header record with the " EMF" signature
    if (b.size() >= 6) {
        const quint16 type = qFromLittleEndian<quint16>(b.constData());
        const quint16 words = qFromLittleEndian<quint16>(b.constData() + 2);
        const quint16 version = qFromLittleEndian<quint16>(b.constData() + 4);
        if ((type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300))
            return true; // Windows metafile without the placeable header
    }
    return false;
}

} // namespace

DBImage::DBImage(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setMinimumSize(16, 16);
    setAccessibleName(QStringLiteral("Resim"));
}

DBImage::~DBImage() = default;

void DBImage::setDataSource(DataSource* ds) {
    // Drops every connection from the old source to this widget, the field lambda included.
    if (ds_)
        disconnect(ds_, nullptr, this, nullptr);
    ds_ = ds;
    if (ds_) {
        connect(ds_, &DataSource::recordMoved, this, &DBImage::reload);
        connect(ds_, &DataSource::resultReset, this, &DBImage::reload);
        connect(ds_, &DataSource::dataSetChanged, this, &DBImage::reload);
        // Only a write to the bound field, compared case-insensitively, reloads; writes to other
        // fields are ignored.
        connect(ds_, &DataSource::fieldWritten, this, [this](const QString& f) {
            if (f.compare(field_, Qt::CaseInsensitive) == 0)
                reload();
        });
    }
    reload();
}

void DBImage::setDataField(const QString& f) {
    field_ = f;
    reload();
}

void DBImage::reload() {
    RecordSet* rs = ds_ ? ds_->dataSet() : nullptr;
    // No source, no record set or no field gives a null array, which reload handles like an empty
    // field.
    const QByteArray bytes = rs && !field_.isEmpty() ? rs->asBytes(field_) : QByteArray();
    // The same value again (a save, a cancel of another field's edit, a second notification of one
    // move): keep what was decoded.
    if (bytes.isNull() == bytes_.isNull() && bytes.size() == bytes_.size() &&
        (bytes.constData() == bytes_.constData() || bytes == bytes_))
        return;
    bytes_ = bytes;
    image_ = QImage();
    notice_.clear();
    scaled_ = QPixmap();
    // An empty value needs no decoding, so the image stays null with no notice.
    decoded_ = bytes_.isEmpty();
    update();
}

void DBImage::ensureDecoded() const {
    if (decoded_)
        return;
    decoded_ = true;
    // Counts values decoded, as reported by decodeCount.
    ++decodes_;
    Decoded d = decode(bytes_);
    image_ = std::move(d.image);
    notice_ = std::move(d.notice);
}

QImage DBImage::picture() const {
    ensureDecoded();
    return image_;
}

QString DBImage::notice() const {
    ensureDecoded();
    return notice_;
}

QByteArray DBImage::fileBytes(const QByteArray& stored) {
    // E.g. a 1000-byte value starting with 16-bit 1, 16-bit 256 and 32-bit 992 gives the 992 bytes
    // after the header; any other length gives the value itself. fromRawData points into stored
    // without a copy.
    if (stored.size() >= 8 && qFromLittleEndian<quint16>(stored.constData()) == 1 &&
        qFromLittleEndian<quint16>(stored.constData() + 2) == 256 &&
        qFromLittleEndian<quint32>(stored.constData() + 4) == static_cast<quint32>(stored.size() - 8))
        return QByteArray::fromRawData(stored.constData() + 8, stored.size() - 8);
    return stored;
}

DBImage::Decoded DBImage::decode(const QByteArray& stored) {
    Decoded d;
    if (stored.isEmpty())
        return d;
    QByteArray file = fileBytes(stored);
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation recorded in the file, so the image is read upright.
    reader.setAutoTransform(true);
    d.image = reader.read();
    if (!d.image.isNull())
        return d;
    d.notice = isMetafile(file)
                   ? QStringLiteral("Bu resim bir Windows meta dosyası (EMF/WMF); gösterilemiyor.\n"
                                    "Kayıttaki veri olduğu gibi duruyor.")
                   : QStringLiteral("Bu resim gösterilemiyor: veri tanınan bir resim biçiminde değil ya "
                                    "da bozuk.\nKayıttaki veri olduğu gibi duruyor.");
    return d;
}

void DBImage::paintEvent(QPaintEvent* e) {
    {
        QPainter p(this);
        const QRect area = contentsRect();
        p.fillRect(area, Background);
        ensureDecoded();
        if (!image_.isNull()) {
            QSize size = image_.size();
            // Only an image larger than the area is scaled; expandedTo keeps a very thin image
            // from scaling to zero size.
            if (size.width() > area.width() || size.height() > area.height())
                size = size.scaled(area.size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            // scaled_ is reused while the drawn size stays the same, so repaints do not rescale.
            if (scaled_.size() != size)
                scaled_ = QPixmap::fromImage(size == image_.size() ? image_
                                                                   : image_.scaled(size, Qt::KeepAspectRatio,
                                                                                   Qt::SmoothTransformation));
            // Centres the picture: an area 200 wide and an image 150 wide leave 25 on each side.
            const QRect target(QPoint(area.x() + (area.width() - size.width()) / 2,
                                      area.y() + (area.height() - size.height()) / 2),
                               size);
            p.drawPixmap(target, scaled_);
        } else if (!notice_.isEmpty()) {
            p.setPen(Qt::white);
            p.drawText(area.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, notice_);
        }
    }
    // The painter's block ends first, so the frame is painted by its own painter over the fill.
    QFrame::paintEvent(e);
}

void DBImage::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    scaled_ = QPixmap();
}

void DBImage::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        e->accept();
        Q_EMIT doubleClicked();
        return;
    }
    QFrame::mouseDoubleClickEvent(e);
}

void DBImage::contextMenuEvent(QContextMenuEvent* e) {
    // The menu pointer clears itself if the menu is deleted, and then the frame's default handling
    // applies.
    if (menu_) {
        e->accept();
        menu_->popup(e->globalPos());
        return;
    }
    QFrame::contextMenuEvent(e);
}
