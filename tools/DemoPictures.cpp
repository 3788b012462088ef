/*
 * Draws plant pictures with QPainter and encodes them to image bytes for the demo and generated
 * catalogues. Each Style picks one motif routine, which paints in a fixed 400 x 230 box using the
 * style's main and accent colours and its count. draw() lays the paper, scales that box into the
 * image, and adds an optional name band and a frame. forDemoPlant looks up a chosen style and file
 * format by common name, while synthetic derives the whole style from a number. encode throws
 * DatabaseError when Qt cannot write the requested format.
 */
#include "DemoPictures.h"

#include "DatabaseError.h"

#include <QBuffer>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace {
using DemoPictures::Motif;
using DemoPictures::Style;

// All motifs are drawn in a 400 x 230 box and scaled to the picture, so proportions stay the same at
// every size.
constexpr qreal BoxW = 400, BoxH = 230;

// A closed, symmetric leaf outline with its base at the origin and its tip at (0, -length); the
// two cubic curves bulge sideways to about two thirds of width. Callers rotate and place it, so it
// always points up in its own coordinates.
QPainterPath leafPath(qreal length, qreal width) {
    QPainterPath p(QPointF(0, 0));
    p.cubicTo(width, -length * 0.2, width * 0.8, -length * 0.8, 0, -length);
    p.cubicTo(-width * 0.8, -length * 0.8, -width, -length * 0.2, 0, 0);
    return p;
}

// Like leafPath, but the first control points lie below the base (y = +0.25 x size) before the
// curves turn up to the tip at (0, -size), which gives the rounded lobes of a heart shape.
QPainterPath heartLeafPath(qreal size) {
    QPainterPath p(QPointF(0, 0));
    p.cubicTo(size * 0.55, size * 0.25, size * 0.75, -size * 0.35, 0, -size);
    p.cubicTo(-size * 0.75, -size * 0.35, -size * 0.55, size * 0.25, 0, 0);
    return p;
}

// Paints shape at the point at, turned by angle degrees, with a diagonal gradient across its
// bounding box, then its veins; save/restore keeps the translation and rotation out of the
// caller's later drawing. With veins = 0 only the midrib is drawn.
void drawLeaf(QPainter& p, QPointF at, qreal angle, const QPainterPath& shape, const QColor& fill,
              int veins) {
    p.save();
    p.translate(at);
    p.rotate(angle);
    QLinearGradient g(shape.boundingRect().topLeft(), shape.boundingRect().bottomRight());
    g.setColorAt(0, fill.lighter(125));
    g.setColorAt(1, fill.darker(115));
    p.setBrush(g);
    p.setPen(QPen(fill.darker(160), 1.5));
    p.drawPath(shape);
    // Midrib and side veins: what makes a blob read as a leaf.
    const qreal len = -shape.boundingRect().top();
    p.setPen(QPen(fill.darker(150), 1.2));
    p.drawLine(QPointF(0, 0), QPointF(0, -len * 0.92));
    for (int i = 1; i <= veins; ++i) {
        const qreal y = -len * i / (veins + 1.0);
        const qreal reach = shape.boundingRect().width() * 0.32 * (1.0 - 0.5 * i / (veins + 1.0));
        p.drawLine(QPointF(0, y), QPointF(reach, y - len * 0.1));
        p.drawLine(QPointF(0, y), QPointF(-reach, y - len * 0.1));
    }
    p.restore();
}

// One quadratic curve whose control point is the midpoint moved bend units to the right (a
// negative bend goes left, zero gives a straight line); the brush is cleared so the path is only
// stroked, not filled.
void drawStem(QPainter& p, QPointF from, QPointF to, const QColor& c, qreal width, qreal bend = 20) {
    QPainterPath s(from);
    s.quadTo(QPointF((from.x() + to.x()) / 2 + bend, (from.y() + to.y()) / 2), to);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.darker(130), width, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(s);
}

// Each petal is an ellipse radius long, drawn from the centre outward and turned evenly about c
// (five petals sit 72 degrees apart). The centre disc, 0.28 x radius, is painted last so that it
// covers the petal bases.
void drawBlossom(QPainter& p, QPointF c, qreal radius, int petals, qreal petalWidth, const QColor& petal,
                 const QColor& centre) {
    p.setPen(QPen(petal.darker(140), 1));
    for (int i = 0; i < petals; ++i) {
        p.save();
        p.translate(c);
        p.rotate(360.0 * i / petals);
        QLinearGradient g(0, 0, 0, -radius);
        g.setColorAt(0, petal.darker(110));
        g.setColorAt(1, petal.lighter(115));
        p.setBrush(g);
        p.drawEllipse(QRectF(-petalWidth / 2, -radius, petalWidth, radius));
        p.restore();
    }
    QRadialGradient g(c, radius * 0.3);
    g.setColorAt(0, centre.lighter(130));
    g.setColorAt(1, centre.darker(120));
    p.setBrush(g);
    p.setPen(QPen(centre.darker(150), 1));
    p.drawEllipse(c, radius * 0.28, radius * 0.28);
}

// The gradient's focus lies up and to the left of the centre by 0.35 r, which gives a highlight;
// the plain colour sits halfway out.
void drawBerry(QPainter& p, QPointF c, qreal r, const QColor& colour) {
    QRadialGradient g(c + QPointF(-r * 0.35, -r * 0.35), r * 1.2);
    g.setColorAt(0, colour.lighter(160));
    g.setColorAt(0.5, colour);
    g.setColorAt(1, colour.darker(150));
    p.setBrush(g);
    p.setPen(QPen(colour.darker(170), 1));
    p.drawEllipse(c, r, r);
}

// A stem from the bottom centre with at least two leaves alternating sides on the way up. t runs
// from 0.2 towards 0.9, and the leaves shrink and lean less as they rise: with count 5, leaf i = 2
// sits at t = 0.48, is 81 units long and is turned -51 degrees.
void leaves(QPainter& p, const Style& s, bool heart) {
    const QPointF base(200, 225), top(210, heart ? 20 : 60);
    drawStem(p, base, top, s.accent, 4);
    const int n = qMax(2, s.count);
    for (int i = 0; i < n; ++i) {
        const qreal t = 0.2 + 0.7 * i / n;
        const QPointF at(base.x() + (top.x() - base.x()) * t + 8 * qSin(t * 3),
                         base.y() + (top.y() - base.y()) * t);
        const qreal side = (i % 2) ? 1 : -1;
        const qreal size = 95 - 35.0 * i / n;
        const QPainterPath shape = heart ? heartLeafPath(size) : leafPath(size, size * 0.42);
        drawLeaf(p, at, side * (55 - 10.0 * i / n), shape, s.main, heart ? 3 : 4);
    }
    if (heart) // linden blossoms hang from a pale bract
        for (int i = 0; i < 5; ++i)
            drawBlossom(p, QPointF(285 + 14 * (i % 3), 70 + 16 * i), 9, 5, 6, s.accent, s.accent.darker(130));
    else
        drawLeaf(p, top, 0, leafPath(45, 18), s.main, 2);
}

// Two stems, each carrying 26 needles that alternate sides, slant up at 30 degrees from the
// horizontal and shorten from about 29 to 17 units towards the tip. Then count berries are
// scattered across the middle; (i * 7) % 4 cycles their height through four rows.
void sprig(QPainter& p, const Style& s) {
    for (int stem = 0; stem < 2; ++stem) {
        const QPointF base(170 + 70 * stem, 225), top(130 + 150 * stem, 25 + 20 * stem);
        drawStem(p, base, top, s.main, 3, stem ? -15 : 15);
        p.setPen(QPen(s.main, 3.2, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 26; ++i) {
            const qreal t = 0.08 + 0.9 * i / 26.0;
            const QPointF at = base + (top - base) * t;
            const qreal len = 30 - 14 * t;
            const qreal dir = (i % 2) ? 1 : -1;
            p.drawLine(at, at + QPointF(dir * len * 0.87, -len * 0.5));
        }
    }
    for (int i = 0; i < s.count; ++i)
        drawBerry(p, QPointF(150 + 23 * i + 8 * (i % 2), 95 + 22 * ((i * 7) % 4)), 8, s.accent);
}

// With daisy set, three heads of count narrow petals with radii 50, 44 and 38; otherwise two heads
// of count broad petals, 40 wide and 58 long. Every stem and leaf is drawn before any head, so no
// stem crosses over a blossom.
void flower(QPainter& p, const Style& s, bool daisy) {
    static const QPointF daisies[] = {{95, 75}, {215, 115}, {320, 80}};
    static const QPointF blossoms[] = {{130, 80}, {280, 115}};
    const int heads = daisy ? 3 : 2;
    const QPointF* centres = daisy ? daisies : blossoms;
    for (int h = 0; h < heads; ++h) {
        drawStem(p, QPointF(190 + 10 * h, 228), centres[h], QColor(70, 120, 60), 3.5, h % 2 ? -25 : 25);
        drawLeaf(p, QPointF(190 + 10 * h, 200), h % 2 ? 40 : -40, leafPath(50, 14), QColor(80, 135, 65), 2);
    }
    for (int h = 0; h < heads; ++h) {
        if (daisy)
            drawBlossom(p, centres[h], 50 - 6 * h, s.count, 11, s.main, s.accent);
        else
            drawBlossom(p, centres[h], 58, s.count, 40, s.main, s.accent);
    }
}

// A branch across the top with at least three berries hung on stalks from y = 85. sin(i * 1.7)
// swings their heights so the row looks uneven, and above eight berries the radius drops from 19
// to 13 so they still fit the 170-unit span.
void berries(QPainter& p, const Style& s) {
    drawStem(p, QPointF(40, 60), QPointF(360, 90), QColor(110, 80, 50), 5, 30);
    drawLeaf(p, QPointF(110, 72), -70, leafPath(70, 26), s.accent, 3);
    drawLeaf(p, QPointF(280, 86), 60, leafPath(70, 26), s.accent, 3);
    const int n = qMax(3, s.count);
    for (int i = 0; i < n; ++i) {
        const qreal x = 120 + 170.0 * i / n;
        const qreal y = 135 + 35 * qSin(i * 1.7);
        p.setPen(QPen(QColor(110, 80, 50), 2));
        p.drawLine(QPointF(x, 85), QPointF(x, y));
        drawBerry(p, QPointF(x, y), n > 8 ? 13 : 19, s.main);
    }
}

// At least three stalks fan out from one base to tops spread from x = 90 to x = 310; the divisor n
// - 1 puts the last top exactly at 310, and qMax keeps that divisor from being zero. Each stalk
// carries 12 buds from its top down to 0.385 of the way, alternating 5 units to either side and
// shrinking from radius 6 to 4.35.
void spike(QPainter& p, const Style& s) {
    const int n = qMax(3, s.count);
    for (int i = 0; i < n; ++i) {
        const QPointF base(200, 228), top(90 + 220.0 * i / (n - 1), 20 + 25 * (i % 2));
        drawStem(p, base, top, s.accent, 2.5, 0);
        for (int k = 0; k < 12; ++k) {
            const QPointF at = top + (base - top) * (k * 0.035);
            const qreal side = (k % 2) ? 5 : -5;
            drawBerry(p, at + QPointF(side, 0), 6 - k * 0.15, s.main);
        }
    }
    drawLeaf(p, QPointF(200, 225), -35, leafPath(80, 10), s.accent, 0);
    drawLeaf(p, QPointF(200, 225), 35, leafPath(80, 10), s.accent, 0);
}

// Two umbrella heads, each with at least five rays spread from 200 to 340 degrees, which points
// upward in Qt's y-down coordinates. Each ray ends in a cluster of seven dots. The divisor rays -
// 1 places the last ray exactly at 340, and qMax keeps it from being zero.
void umbel(QPainter& p, const Style& s) {
    const int rays = qMax(5, s.count);
    for (int u = 0; u < 2; ++u) {
        const QPointF hub(150 + 110 * u, 120 - 30 * u);
        drawStem(p, QPointF(200, 228), hub, s.accent, 3.5, u ? -20 : 20);
        for (int r = 0; r < rays; ++r) {
            const qreal a = qDegreesToRadians(200.0 + 140.0 * r / (rays - 1));
            const QPointF end = hub + QPointF(qCos(a) * 75, qSin(a) * 60);
            p.setPen(QPen(s.accent, 1.6));
            p.drawLine(hub, end);
            for (int d = 0; d < 7; ++d)
                drawBerry(p, end + QPointF(qCos(d * 0.9) * 7, qSin(d * 0.9) * 5), 3.2, s.main);
        }
    }
    // Thread-fine leaves, the fennel's mark.
    p.setPen(QPen(s.accent.lighter(120), 1.2));
    for (int i = 0; i < 18; ++i)
        p.drawLine(QPointF(200, 205),
                   QPointF(200 + 70 * qCos(i * 0.35 + 3.6), 205 + 40 * qSin(i * 0.35 + 3.6)));
}

// A vine across the top carrying one lobed leaf, with at least two cones hanging from it; each
// cone is built from eight rows of overlapping bracts.
void cone(QPainter& p, const Style& s) {
    drawStem(p, QPointF(20, 40), QPointF(380, 30), s.accent, 4, 40);
    QPainterPath lobed;
    lobed.moveTo(0, 0);
    lobed.cubicTo(40, -10, 50, -60, 20, -70);
    lobed.cubicTo(30, -95, 0, -110, 0, -110);
    lobed.cubicTo(0, -110, -30, -95, -20, -70);
    lobed.cubicTo(-50, -60, -40, -10, 0, 0);
    drawLeaf(p, QPointF(320, 45), 160, lobed, s.accent, 3);
    const int n = qMax(2, s.count);
    for (int c = 0; c < n; ++c) {
        const qreal cx = 80 + 190.0 * c / n, top = 55 + 8 * (c % 2);
        p.setPen(QPen(s.accent, 2));
        p.drawLine(QPointF(cx, 42), QPointF(cx, top));
        // Overlapping bracts, widest in the middle rows, drawn from the tip up so upper ones overlap.
        for (int row = 7; row >= 0; --row) {
            const qreal y = top + 12 + row * 15;
            // A sine over the rows: rows 0 and 7 give about 10.3, and rows 3 and 4 about 29.5. A
            // side bract's horizontal radius is half x 0.55, but never less than 9.
            const qreal half = 30 * qSin(M_PI * (row + 1) / 9.0);
            for (int k = -1; k <= 1; ++k)
                if (half > 10 || k == 0) {
                    QRadialGradient g(QPointF(cx + k * half * 0.6, y - 4), 18);
                    g.setColorAt(0, s.main.lighter(125));
                    g.setColorAt(1, s.main.darker(115));
                    p.setBrush(g);
                    p.setPen(QPen(s.main.darker(150), 1));
                    p.drawEllipse(QPointF(cx + k * half * 0.6, y), qMax(9.0, half * 0.55), 11);
                }
        }
    }
}

// Shoots and leaves are drawn in a first pass and the knobs in a second, so each knob covers the
// foot of its shoot; both loops must compute the same centre c. The divisor knobs - 1 spreads the
// centres from x = 90 to x = 320, and qMax keeps it from being zero.
void rhizome(QPainter& p, const Style& s) {
    const int knobs = qMax(3, s.count);
    for (int i = 0; i < knobs; ++i) {
        const QPointF c(90 + 230.0 * i / (knobs - 1), 170 + 18 * qSin(i * 2.1));
        const QPointF tip = c + QPointF(10 * qSin(i), -100 + 20 * (i % 2));
        drawStem(p, c + QPointF(0, -20), tip, s.accent, 3, 10);
        drawLeaf(p, tip, (i % 2) ? 25 : -25, leafPath(45, 11), s.accent, 0);
    }
    for (int i = 0; i < knobs; ++i) {
        const QPointF c(90 + 230.0 * i / (knobs - 1), 170 + 18 * qSin(i * 2.1));
        QRadialGradient g(c + QPointF(-10, -10), 60);
        g.setColorAt(0, s.main.lighter(130));
        g.setColorAt(1, s.main.darker(125));
        p.setBrush(g);
        p.setPen(QPen(s.main.darker(170), 1.5));
        p.drawEllipse(c, 48 - 4 * (i % 2), 28);
        p.setPen(QPen(s.main.darker(140), 1));
        for (int r = -1; r <= 1; ++r) // growth rings
            p.drawArc(QRectF(c.x() + r * 15 - 6, c.y() - 24, 12, 48), 90 * 16, 180 * 16);
    }
}

// Every Motif value has a case here; leaves and flower each serve two motifs through their bool
// flag.
void drawMotif(QPainter& p, const Style& s) {
    switch (s.motif) {
    case Motif::Leaves:
        return leaves(p, s, false);
    case Motif::HeartLeaves:
        return leaves(p, s, true);
    case Motif::Sprig:
        return sprig(p, s);
    case Motif::Flower:
        return flower(p, s, false);
    case Motif::Daisy:
        return flower(p, s, true);
    case Motif::Berries:
        return berries(p, s);
    case Motif::Spike:
        return spike(p, s);
    case Motif::Umbel:
        return umbel(p, s);
    case Motif::Cone:
        return cone(p, s);
    case Motif::Rhizome:
        return rhizome(p, s);
    }
}

// Pairs a common name, compared with the plant's UTF-8 name, with its drawing style and the Qt
// image format name passed to encode.
struct DemoPicture {
    const char* genelAdi;
    Style style;
    const char* format;
};

// Which demo plants have a picture, and how each is drawn. Three are JPEG and one is BMP so that the
// picture box, viewer and reports meet every format a user is likely to load.
const DemoPicture demoPictures[] = {
    {"Adaçayı",
     {Motif::Leaves, QColor(0x86, 0x9f, 0x82), QColor(0x5d, 0x73, 0x59), QColor(0xf4, 0xf1, 0xe8), 5},
     "PNG"},
    {"Ardıç",
     {Motif::Sprig, QColor(0x3f, 0x6b, 0x4a), QColor(0x3b, 0x4f, 0x8c), QColor(0xee, 0xf2, 0xf0), 7},
     "JPG"},
    {"Aynısefa",
     {Motif::Daisy, QColor(0xf3, 0x9c, 0x12), QColor(0xa8, 0x52, 0x00), QColor(0xff, 0xf8, 0xe7), 18},
     "PNG"},
    {"Biberiye",
     {Motif::Sprig, QColor(0x4d, 0x73, 0x56), QColor(0x8f, 0xb5, 0xe0), QColor(0xf0, 0xf4, 0xf7), 5},
     "PNG"},
    {"Çörekotu",
     {Motif::Flower, QColor(0x9f, 0xc3, 0xe6), QColor(0x4a, 0x6a, 0x3a), QColor(0xf5, 0xf7, 0xfb), 5},
     "JPG"},
    {"Ihlamur",
     {Motif::HeartLeaves, QColor(0x6b, 0x9a, 0x3c), QColor(0xe8, 0xd7, 0x7a), QColor(0xf7, 0xf6, 0xea), 4},
     "PNG"},
    {"Kuşburnu",
     {Motif::Berries, QColor(0xc0, 0x39, 0x2b), QColor(0x2e, 0x6b, 0x30), QColor(0xfb, 0xf3, 0xef), 7},
     "BMP"},
    {"Lavanta",
     {Motif::Spike, QColor(0x7d, 0x5b, 0xa6), QColor(0x6f, 0x8f, 0x6a), QColor(0xf6, 0xf3, 0xfa), 5},
     "PNG"},
    {"Nane",
     {Motif::Leaves, QColor(0x3e, 0x9b, 0x4f), QColor(0x2f, 0x6d, 0x3a), QColor(0xee, 0xf8, 0xf0), 6},
     "PNG"},
    {"Papatya",
     {Motif::Daisy, QColor(0xff, 0xff, 0xff), QColor(0xf1, 0xc4, 0x0f), QColor(0xe3, 0xef, 0xdc), 22},
     "JPG"},
    {"Rezene",
     {Motif::Umbel, QColor(0xe0, 0xc2, 0x28), QColor(0x7a, 0xa0, 0x4a), QColor(0xf8, 0xf8, 0xec), 9},
     "PNG"},
    {"Şerbetçiotu",
     {Motif::Cone, QColor(0x9c, 0xc4, 0x6a), QColor(0x4f, 0x7a, 0x35), QColor(0xf1, 0xf6, 0xea), 3},
     "PNG"},
    {"Üvez",
     {Motif::Berries, QColor(0xe8, 0x73, 0x1c), QColor(0x3f, 0x7a, 0x3a), QColor(0xfd, 0xf5, 0xec), 12},
     "PNG"},
    {"Zencefil",
     {Motif::Rhizome, QColor(0xd9, 0xb3, 0x7a), QColor(0x6a, 0x8f, 0x3c), QColor(0xfa, 0xf5, 0xec), 5},
     "PNG"},
    {"Zerdeçal",
     {Motif::Rhizome, QColor(0xe0, 0x8e, 0x1b), QColor(0x5e, 0x8a, 0x3a), QColor(0xff, 0xf7, 0xe6), 4},
     "PNG"},
};
} // namespace

// Paints the picture onto a fresh RGB32 image of the requested size, with antialiasing for both
// shapes and text.
QImage DemoPictures::draw(const Style& style, QSize size, const QString& title, const QString& subtitle) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Pictures at least 200 pixels wide get a top-to-bottom paper gradient that runs from slightly
    // lighter to slightly darker than the style's paper colour.
    if (size.width() >= 200) {
        QLinearGradient paper(0, 0, 0, size.height());
        paper.setColorAt(0, style.paper.lighter(104));
        paper.setColorAt(1, style.paper.darker(106));
        p.fillRect(image.rect(), paper);
    } else {
        p.fillRect(image.rect(),
                   style.paper); // a thumbnail's gradient would cost more bytes than its drawing
    }

    const bool lettered = !title.isEmpty();
    const qreal band = lettered ? size.height() * 0.24 : 0; // room for the names
    // The motif box is scaled to fit both the width and the height left above the name band, then
    // centred horizontally but kept at the top. For 400 x 300 with a title: band = 72, scale =
    // min(1.0, 228/230) ≈ 0.991, so the motif is about 396 wide and shifted about 1.7 to the
    // right.
    const qreal scale = qMin(size.width() / BoxW, (size.height() - band) / BoxH);
    p.save();
    p.translate((size.width() - BoxW * scale) / 2, 0);
    p.scale(scale, scale);
    drawMotif(p, style);
    p.restore();

    if (lettered) {
        // Translucent white lightens the paper under the names so the dark text stays readable.
        const QRectF names(0, size.height() - band, size.width(), band);
        p.fillRect(names, QColor(255, 255, 255, 170));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(true);
        // The title takes half the band when it is alone, or 0.4 of it with a subtitle, and never
        // less than 8 pixels: a 72-pixel band with a subtitle gives 28. The subtitle then starts
        // 55 % of the way down the band, at 17 pixels.
        f.setPixelSize(qMax(8, int(band * (subtitle.isEmpty() ? 0.5 : 0.4))));
        p.setFont(f);
        p.setPen(style.accent.darker(250));
        const QRectF titleRect = subtitle.isEmpty() ? names : names.adjusted(0, 2, 0, -band * 0.42);
        p.drawText(titleRect, Qt::AlignCenter, title);
        if (!subtitle.isEmpty()) {
            f.setBold(false);
            f.setItalic(true);
            f.setPixelSize(qMax(7, int(band * 0.24)));
            p.setFont(f);
            p.drawText(names.adjusted(0, band * 0.55, 0, -2), Qt::AlignHCenter | Qt::AlignTop, subtitle);
        }
    }
    // The two-pixel frame is drawn last, so it lies over the paper, the motif and the band.
    p.setPen(QPen(style.accent.darker(160), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(image.rect()).adjusted(1, 1, -1, -1));
    return image;
}

// Writes the image to memory in the given format at quality 88, a setting that lossy formats such
// as JPEG use. A false return from save becomes a DatabaseError whose message points to the Qt
// image plugins.
QByteArray DemoPictures::encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, 88))
        throw DatabaseError(
            QStringLiteral("Resim %1 biçiminde yazılamadı. Qt resim eklentilerinin kurulu olduğunu "
                           "denetleyin (scripts/install-deps)")
                .arg(QString::fromLatin1(format)));
    return bytes;
}

// A linear search by exact common name; the Latin name only becomes the subtitle. A name with no
// entry yields an empty array, which insertPlants stores as NULL.
QByteArray DemoPictures::forDemoPlant(const QString& genelAdi, const QString& latinceAdi) {
    for (const auto& d : demoPictures)
        if (genelAdi == QString::fromUtf8(d.genelAdi))
            return encode(draw(d.style, QSize(400, 300), genelAdi, latinceAdi), d.format);
    return {};
}

// Derives everything from variant: the motif from variant % 10, the hue in steps of 47 degrees,
// and a count from 4 to 12. For variant 7: motif Umbel, hue 329, accent hue 79, paper hue 9, count
// 11, and because 7 % 3 is 1, a palette PNG.
QByteArray DemoPictures::synthetic(quint32 variant, const QString& title) {
    static const Motif motifs[] = {Motif::Leaves, Motif::HeartLeaves, Motif::Sprig, Motif::Flower,
                                   Motif::Daisy,  Motif::Berries,     Motif::Spike, Motif::Umbel,
                                   Motif::Cone,   Motif::Rhizome};
    constexpr int motifCount = int(sizeof motifs / sizeof motifs[0]);
    const int hue = int((variant * 47u) % 360u);
    const Style s{motifs[variant % motifCount], QColor::fromHsv(hue, 150, 200),
                  QColor::fromHsv((hue + 110) % 360, 120, 120), QColor::fromHsv((hue + 40) % 360, 15, 248),
                  int(4 + variant % 9)};
    // Small, and a third of them JPEG: a million of them must stay a few gigabytes at most.
    const QImage image = draw(s, QSize(96, 72), title, QString());
    // Variants 0, 3, 6 and so on are written as JPEG; every other variant becomes an 8-bit palette
    // PNG.
    if (variant % 3 == 0)
        return encode(image, "JPG");
    // A palette PNG: a third of the bytes of a true-colour one, and another kind of file for the decoders.
    return encode(image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither),
                  "PNG");
}
