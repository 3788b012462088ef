#include "DBImage.h"

#include "PictureDecoder.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QtEndian>

namespace {

const QColor Background(128, 128, 128);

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
    if (ds_)
        disconnect(ds_, nullptr, this, nullptr);
    ds_ = ds;
    if (ds_) {
        connect(ds_, &DataSource::recordMoved, this, &DBImage::reload);
        connect(ds_, &DataSource::resultReset, this, &DBImage::reload);
        connect(ds_, &DataSource::dataSetChanged, this, &DBImage::reload);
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
    const QByteArray bytes = rs && !field_.isEmpty() ? rs->asBytes(field_) : QByteArray();
    // The same value again (a save, a cancel of another field's edit, a second notification of one
    // move): keep what was decoded.
    if (bytes.isNull() == bytes_.isNull() && bytes.size() == bytes_.size() &&
        (bytes.constData() == bytes_.constData() || bytes == bytes_))
        return;
    bytes_ = bytes;
    image_ = QImage();
    decodedFor_ = QSize();
    notice_.clear();
    scaled_ = QPixmap();
    decoded_ = bytes_.isEmpty();
    update();
}

// Whether what was decoded last serves a picture of at most maxSize (invalid: the natural size).
bool DBImage::covers(const QSize& maxSize) const {
    if (!decoded_)
        return false;
    if (image_.isNull() || !decodedFor_.isValid())
        return true; // nothing to show, or the natural size, which scales down to anything
    const bool natural = image_.width() < decodedFor_.width() && image_.height() < decodedFor_.height();
    return natural || decodedFor_ == maxSize;
}

void DBImage::decodeAt(const QSize& maxSize) const {
    decoded_ = true;
    decodedFor_ = maxSize;
    ++decodes_;
    Decoded d = decode(bytes_, maxSize);
    image_ = std::move(d.image);
    notice_ = std::move(d.notice);
}

QSize DBImage::shownSize() const {
    return (QSizeF(contentsRect().size()) * devicePixelRatioF()).toSize().expandedTo(QSize(1, 1));
}

QImage DBImage::picture() const {
    if (!covers(QSize()))
        decodeAt(QSize());
    return image_;
}

QString DBImage::notice() const {
    if (!decoded_)
        decodeAt(shownSize());
    return notice_;
}

QByteArray DBImage::fileBytes(const QByteArray& stored) {
    return PictureDecoder::fileBytes(stored);
}

DBImage::Decoded DBImage::decode(const QByteArray& stored, const QSize& maxSize) {
    Decoded d;
    if (stored.isEmpty())
        return d;
    d.image = PictureDecoder::decode(stored, maxSize);
    if (!d.image.isNull())
        return d;
    d.notice = isMetafile(fileBytes(stored))
                   ? QStringLiteral("Bu resim bir Windows meta dosyası (EMF/WMF); gösterilemiyor.\n"
                                    "Kayıttaki veri olduğu gibi duruyor.")
                   : QStringLiteral("Bu resim gösterilemiyor: veri tanınan bir resim biçiminde değil, "
                                    "bozuk ya da çok büyük.\nKayıttaki veri olduğu gibi duruyor.");
    return d;
}

void DBImage::paintEvent(QPaintEvent* e) {
    {
        QPainter p(this);
        const QRect area = contentsRect();
        p.fillRect(area, Background);
        // Decoded at the size shown: a large photograph never sits in memory at full size for the box.
        const QSize shown = shownSize();
        if (!covers(shown)) {
            decodeAt(shown);
            scaled_ = QPixmap();
        }
        if (!image_.isNull()) {
            QSize size = (QSizeF(image_.size()) / devicePixelRatioF()).toSize().expandedTo(QSize(1, 1));
            if (size.width() > area.width() || size.height() > area.height())
                size = size.scaled(area.size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            const QSize pixels = (QSizeF(size) * devicePixelRatioF()).toSize();
            if (scaled_.size() != pixels)
                scaled_ =
                    QPixmap::fromImage(pixels == image_.size() ? image_
                                                               : image_.scaled(pixels, Qt::KeepAspectRatio,
                                                                               Qt::SmoothTransformation));
            const QRect target(QPoint(area.x() + (area.width() - size.width()) / 2,
                                      area.y() + (area.height() - size.height()) / 2),
                               size);
            p.drawPixmap(target, scaled_);
        } else if (!notice_.isEmpty()) {
            p.setPen(Qt::white);
            p.drawText(area.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, notice_);
        }
    }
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
    if (menu_) {
        e->accept();
        menu_->popup(e->globalPos());
        return;
    }
    QFrame::contextMenuEvent(e);
}
