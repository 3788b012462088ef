#pragma once

#include <QTextDocument>

// The text document every template is parsed into, edited in and printed from. A template must never
// make the program read a file or fetch anything: every resource it names resolves here, to nothing
// (style sheets) or to a harmless stand-in image, so Qt never falls back to loading it from disk.
// Picture fields (<img src="field:Resim">) show as a labelled box, which is what the designer displays.
class SafeTextDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit SafeTextDocument(QObject* parent = nullptr);

    static QString fieldImageName(const QString& field) { return QStringLiteral("field:") + field; }
    static QString fieldOfImage(const QString& imageName); // empty when the name is not a picture field

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};
