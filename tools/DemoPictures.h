#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// Plant illustrations drawn by kelvora-db itself (no picture files ship with the program): a stylised
// motif per plant in its own colours, with the plant's names lettered below. Needs a QGuiApplication.
namespace DemoPictures {
enum class Motif { Leaves, HeartLeaves, Sprig, Flower, Daisy, Berries, Spike, Umbel, Cone, Rhizome };

struct Style {
    Motif motif;
    QColor main;   // leaves, petals or fruit
    QColor accent; // flower centres, berries, second green
    QColor paper;  // background
    int count;     // petals, berries, leaves or stems, as the motif uses it
};

QImage draw(const Style& style, QSize size, const QString& title, const QString& subtitle);

// The bytes of a picture file in format ("PNG", "JPG" or "BMP"). Throws DatabaseError when Qt cannot write
// it.
QByteArray encode(const QImage& image, const char* format);

// The picture stored in a demo plant's Resim field, as a picture file's bytes; empty when it has none.
QByteArray forDemoPlant(const QString& genelAdi, const QString& latinceAdi);

// A small picture for generated catalogues; variant picks motif and colours, title is lettered on it.
QByteArray synthetic(quint32 variant, const QString& title);
} // namespace DemoPictures
