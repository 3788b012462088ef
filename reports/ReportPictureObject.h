#pragma once

#include <QObject>
#include <QTextObjectInterface>
#include <functional>
#include <mutex>

// Draws the picture fields of a laid-out report. The document holds only the picture's key and its
// size on paper; the bytes are fetched when the picture is painted, decoded at the size it is painted
// at, drawn and dropped, so memory does not grow with the number of pictures in a report.
class ReportPictureObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int Type = QTextFormat::UserObject + 1;
    enum Property { Field = QTextFormat::UserProperty + 1, Key, Size };

    using Loader = std::function<QByteArray(const QString& field, const QVariant& key)>;
    explicit ReportPictureObject(Loader loader, QObject* parent = nullptr);

    static QTextCharFormat format(const QString& field, const QVariant& key, const QSizeF& size);

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

    static constexpr double MaxPrintDpi = 300; // finer picture detail is not worth the PDF's size

private:
    Loader loader_;
    std::mutex loading_;
};
