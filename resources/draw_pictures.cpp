// Draws the program's own pictures into resources/pictures/. They are committed, so the build does not
// need them drawn; run it again after changing a picture:
//   cmake --build build --target draw_pictures
//   QT_QPA_PLATFORM=offscreen build/resources/draw_pictures resources/pictures
// With --icons DIR it draws only the program icon, in the desktop's usual sizes, as a hicolor icon theme
// tree (DIR/16x16/apps/kelvora.png, ...); the build does that for the installed tree.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>

namespace {
// Shared colours: the two leaf greens feed leaf() in the plant icon and logo, crossRed the red
// cross and the exit arrow.
const QColor leafDark(0x2e, 0x7d, 0x32);
const QColor leafLight(0x81, 0xc7, 0x84);
const QColor crossRed(0xc6, 0x28, 0x28);
const QColor ink(0x26, 0x32, 0x38);

// Every icon starts on this transparent, premultiplied canvas, so the saved PNG stays see-through
// outside the drawn shapes.
QImage canvas(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// A leaf pointing up-right, filling the box, with a midrib and side veins.
void leaf(QPainter& p, const QRectF& box, const QColor& dark, const QColor& light, qreal angle = -35,
          QColor outline = QColor(), int veinAlpha = 170) {
    // The leaf is built around the origin, with the stalk at +h and the tip at -h, then moved and
    // rotated into the box. restore() puts the caller's transform, pen and brush back.
    p.save();
    p.translate(box.center());
    p.rotate(angle);
    // h is half the box height and w about a quarter of its width. Each side curve peaks near
    // 1.2w, so a box 50 wide gives w = 13 and a blade about 31 px across, before rotation.
    const qreal h = box.height() * 0.5, w = box.width() * 0.26;
    QPainterPath path(QPointF(0, h));
    path.cubicTo(QPointF(w * 1.9, h * 0.35), QPointF(w * 1.3, -h * 0.6), QPointF(0, -h));
    path.cubicTo(QPointF(-w * 1.3, -h * 0.6), QPointF(-w * 1.9, h * 0.35), QPointF(0, h));
    QLinearGradient g(QPointF(-w, 0), QPointF(w, 0));
    g.setColorAt(0, light);
    g.setColorAt(1, dark);
    // The pen is at least 1 px, so small icons keep an edge. A leaf box 8 px wide gives 8/28 ≈
    // 0.3, which is raised to 1.
    p.setPen(QPen(outline.isValid() ? outline : dark.darker(140), std::max<qreal>(1.0, box.width() / 28)));
    p.setBrush(g);
    p.drawPath(path);
    // Veins are translucent white; veinAlpha defaults to 170, and the background passes 110 so its
    // veins are fainter.
    p.setPen(QPen(QColor(255, 255, 255, veinAlpha), std::max<qreal>(0.8, box.width() / 36), Qt::SolidLine,
                  Qt::RoundCap));
    p.drawLine(QPointF(0, h * 0.95), QPointF(0, -h * 0.8));
    // Three pairs of side veins leave the midrib at y = 0.45h, 0 and -0.45h, each rising 0.25h as
    // it goes out to ±0.8w.
    for (int i = 0; i < 3; ++i) {
        const qreal y = h * 0.45 - i * h * 0.45;
        p.drawLine(QPointF(0, y), QPointF(w * 0.8, y - h * 0.25));
        p.drawLine(QPointF(0, y), QPointF(-w * 0.8, y - h * 0.25));
    }
    p.restore();
}

void redCross(QPainter& p, const QRectF& box) {
    // Bar thickness is a third of the box or a little less: a 16 px box gives t = 5.
    const qreal t = box.width() / 3.2;
    QPainterPath cross;
    cross.addRoundedRect(QRectF(box.center().x() - t / 2, box.top(), t, box.height()), t / 5, t / 5);
    cross.addRoundedRect(QRectF(box.left(), box.center().y() - t / 2, box.width(), t), t / 5, t / 5);
    // The two rounded bars overlap in the middle. WindingFill and simplified() merge them into one
    // outline, so the pen draws no edges inside the overlap.
    cross.setFillRule(Qt::WindingFill);
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, crossRed.lighter(135));
    g.setColorAt(1, crossRed.darker(115));
    p.setPen(QPen(crossRed.darker(160), std::max<qreal>(1.0, box.width() / 24)));
    p.setBrush(g);
    p.drawPath(cross.simplified());
}

void magnifier(QPainter& p, const QPointF& centre, qreal r) {
    p.save();
    // The handle is drawn first, from 0.75r to 1.75r along the diagonal, so the lens drawn after
    // it covers the handle's inner end.
    p.setPen(QPen(QColor(0x5d, 0x40, 0x37), r * 0.55, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(r * 0.75, r * 0.75), centre + QPointF(r * 1.75, r * 1.75));
    QRadialGradient glass(centre - QPointF(r * 0.3, r * 0.3), r * 1.2);
    glass.setColorAt(0, QColor(255, 255, 255, 235));
    glass.setColorAt(1, QColor(0xbb, 0xde, 0xfb, 200));
    p.setPen(QPen(QColor(0x45, 0x5a, 0x64), r * 0.28));
    p.setBrush(glass);
    p.drawEllipse(centre, r, r);
    p.restore();
}

void shield(QPainter& p, const QRectF& box) {
    QPainterPath s;
    s.addRoundedRect(box, box.width() * 0.22, box.width() * 0.22);
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    g.setColorAt(0, QColor(0xff, 0xff, 0xff));
    g.setColorAt(1, QColor(0xe3, 0xea, 0xee));
    p.setPen(QPen(QColor(0x90, 0xa4, 0xae), 1));
    p.setBrush(g);
    p.drawPath(s);
}

QImage diseaseIcon(int size, bool search) {
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    shield(p, QRectF(s * 0.06, s * 0.06, s * 0.72, s * 0.72));
    redCross(p, QRectF(s * 0.17, s * 0.17, s * 0.5, s * 0.5));
    if (search)
        magnifier(p, QPointF(s * 0.64, s * 0.64), s * 0.17);
    return img;
}

QImage plantIcon(int size, bool search) {
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The stalk is drawn before the two leaves, so they cover its upper end.
    p.setPen(QPen(leafDark.darker(130), s / 16, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 0.18, s * 0.94), QPointF(s * 0.42, s * 0.55));
    leaf(p, QRectF(s * 0.22, s * 0.02, s * 0.5, s * 0.66), leafDark, leafLight, 30);
    leaf(p, QRectF(s * 0.02, s * 0.34, s * 0.34, s * 0.46), leafDark.lighter(110), leafLight, -55);
    if (search)
        magnifier(p, QPointF(s * 0.64, s * 0.64), s * 0.17);
    return img;
}

QImage aboutIcon(int size) {
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QRadialGradient g(QPointF(s * 0.38, s * 0.3), s * 0.6);
    g.setColorAt(0, QColor(0x64, 0xb5, 0xf6));
    g.setColorAt(1, QColor(0x15, 0x65, 0xc0));
    p.setPen(QPen(QColor(0x0d, 0x47, 0xa1), s / 24));
    p.setBrush(g);
    p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
    p.setPen(Qt::NoPen);
    // The "i" is a dot and a rounded bar, so no font is needed.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(s * 0.5, s * 0.29), s * 0.075, s * 0.075);
    p.drawRoundedRect(QRectF(s * 0.43, s * 0.42, s * 0.14, s * 0.38), s * 0.04, s * 0.04);
    return img;
}

QImage closeIcon(int size) {
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // A door frame, the open door, and an arrow leaving through it.
    p.setPen(QPen(QColor(0x4e, 0x34, 0x2e), s / 20));
    p.setBrush(QColor(0xef, 0xeb, 0xe9));
    p.drawRect(QRectF(s * 0.1, s * 0.08, s * 0.46, s * 0.84));
    // The door shares the frame's left edge but its right edge runs from 0.16 to 0.98, past the
    // frame's bottom at 0.92, giving a skewed panel.
    QPolygonF door{QPointF(s * 0.1, s * 0.08), QPointF(s * 0.36, s * 0.16), QPointF(s * 0.36, s * 0.98),
                   QPointF(s * 0.1, s * 0.92)};
    QLinearGradient wood(QPointF(s * 0.1, 0), QPointF(s * 0.36, 0));
    wood.setColorAt(0, QColor(0x8d, 0x6e, 0x63));
    wood.setColorAt(1, QColor(0x5d, 0x40, 0x37));
    p.setBrush(wood);
    p.drawPolygon(door);
    p.setBrush(QColor(0xff, 0xd5, 0x4f));
    // The pen is cleared after the yellow brush is set, so the knob has no outline. The arrow sets
    // its own pen next.
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(s * 0.3, s * 0.56), s * 0.03, s * 0.03);
    QPainterPath arrow;
    // Shaft from x 0.44 to 0.7, 0.16 high; head from y 0.32 to 0.72 with its tip at x 0.95.
    arrow.moveTo(s * 0.44, s * 0.44);
    arrow.lineTo(s * 0.7, s * 0.44);
    arrow.lineTo(s * 0.7, s * 0.32);
    arrow.lineTo(s * 0.95, s * 0.52);
    arrow.lineTo(s * 0.7, s * 0.72);
    arrow.lineTo(s * 0.7, s * 0.6);
    arrow.lineTo(s * 0.44, s * 0.6);
    arrow.closeSubpath();
    p.setPen(QPen(crossRed.darker(150), s / 32));
    p.setBrush(crossRed);
    p.drawPath(arrow);
    return img;
}

QImage keyIcon(int size) {
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // Translate, rotate and translate back: the key is built level and turned -40° around the
    // image centre.
    p.translate(s / 2, s / 2);
    p.rotate(-40);
    p.translate(-s / 2, -s / 2);
    QLinearGradient gold(QPointF(0, s * 0.3), QPointF(0, s * 0.7));
    gold.setColorAt(0, QColor(0xff, 0xe0, 0x82));
    gold.setColorAt(1, QColor(0xc7, 0x8c, 0x00));
    const QPen edge(QColor(0x8d, 0x63, 0x00), s / 24);
    QPainterPath key;
    key.addEllipse(QPointF(s * 0.26, s * 0.5), s * 0.19, s * 0.19);
    key.addRect(QRectF(s * 0.4, s * 0.45, s * 0.52, s * 0.1));
    key.addRect(QRectF(s * 0.72, s * 0.53, s * 0.07, s * 0.13));
    key.addRect(QRectF(s * 0.84, s * 0.53, s * 0.07, s * 0.17));
    // The ring, shaft and two teeth overlap and are merged into one outline. The hole is
    // subtracted from the path, not painted, so it stays transparent.
    key.setFillRule(Qt::WindingFill);
    QPainterPath hole;
    hole.addEllipse(QPointF(s * 0.2, s * 0.5), s * 0.06, s * 0.06);
    p.setPen(edge);
    p.setBrush(gold);
    p.drawPath(key.simplified().subtracted(hole));
    return img;
}

QImage programIcon(int size) {
    QImage img = canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QLinearGradient bg(QPointF(0, 0), QPointF(0, s));
    bg.setColorAt(0, QColor(0x66, 0xbb, 0x6a));
    bg.setColorAt(1, QColor(0x1b, 0x5e, 0x20));
    p.setPen(QPen(QColor(0x1b, 0x5e, 0x20).darker(130), s / 64));
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.18, s * 0.18);
    leaf(p, QRectF(s * 0.2, s * 0.1, s * 0.5, s * 0.8), QColor(0xe8, 0xf5, 0xe9), Qt::white, 25);
    // A small red cross: the program is about remedies.
    p.setPen(QPen(Qt::white, s / 40));
    p.setBrush(Qt::white);
    // The white disc (radius 0.16) is larger than the cross box (0.64–0.84), leaving a white ring
    // between the cross and the green.
    p.drawEllipse(QPointF(s * 0.74, s * 0.74), s * 0.16, s * 0.16);
    redCross(p, QRectF(s * 0.64, s * 0.64, s * 0.2, s * 0.2));
    return img;
}

QImage logo(int w, int h) {
    QImage img = canvas(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal emblem = h * 0.9;
    leaf(p, QRectF(h * 0.05, h * 0.05, emblem * 0.75, emblem), leafDark, leafLight, 20);
    // The name fills the top 66 % of the height, right of the emblem: for 110×50 the box is 110 -
    // 39 - 1 = 70 px wide.
    const QRectF textBox(h * 0.78, 0, w - h * 0.78 - 1, h * 0.66);
    QFont big(QStringLiteral("DejaVu Sans"));
    big.setBold(true);
    // The size starts at 42 % of the height (at least 10 px). px-- sets the current size and then
    // steps down; the test measures the font just set. The loop stops once the name fits, or after
    // it sets 7 px.
    int px = std::max(10, int(h * 0.42));
    do {
        big.setPixelSize(px--);
    } while (px > 6 && QFontMetricsF(big).horizontalAdvance(QStringLiteral("Tenvaro")) > textBox.width());
    p.setFont(big);
    p.setPen(leafDark.darker(120));
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Tenvaro"));
    QFont small(QStringLiteral("DejaVu Sans"));
    // The second line is at least 7 px, with letters spread to 112 %.
    small.setPixelSize(std::max(7, int(h * 0.24)));
    small.setLetterSpacing(QFont::PercentageSpacing, 112);
    p.setFont(small);
    p.setPen(QColor(0x54, 0x6e, 0x7a));
    p.drawText(QRectF(h * 0.8, h * 0.66, w - h * 0.8, h * 0.34), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("YAZILIM"));
    return img;
}

// Light, calm and seamless both ways, since it is repeated across and down.
QImage background(int w, int h) {
    // RGB32 has no alpha, which a JPEG could not store anyway.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(0xf1, 0xf5, 0xea));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A fixed seed draws the same leaves on every run.
    QRandomGenerator rng(20261212);
    const QColor a(0xdc, 0xe8, 0xd0), b(0xe6, 0xee, 0xdc);
    for (int i = 0; i < 46; ++i) {
        // bounded(90) gives 0–89, so a leaf is 40–129 px tall.
        const qreal size = 40 + rng.bounded(90);
        const QPointF at(rng.bounded(w), rng.bounded(h));
        const qreal angle = rng.bounded(360);
        // Each leaf is drawn nine times, shifted by ±w and ±h, so a leaf cut at one edge continues
        // at the opposite edge. One shift is enough because a leaf is smaller than the 1300×306
        // picture.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const QPointF c = at + QPointF(dx * w, dy * h);
                leaf(p, QRectF(c.x() - size * 0.35, c.y() - size / 2, size * 0.7, size), a, b, angle,
                     QColor(0xcf, 0xdc, 0xc2), 110);
            }
    }
    return img;
}

// quality -1 leaves the format's default. On failure it names the path on stderr and returns
// false.
bool save(const QImage& img, const QString& dir, const char* name, const char* format = "PNG",
          int quality = -1) {
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    if (!img.save(path, format, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// One PNG per size under DIR/NxN/apps; mkpath makes the missing levels. It stops at the first
// failure with exit code 1.
int drawIcons(const QString& themeDir) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(themeDir).arg(size);
        if (!QDir().mkpath(dir) || !save(programIcon(size), dir, "kelvora.png"))
            return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // --icons counts only with exactly two arguments; otherwise the first argument is the output
    // folder.
    if (argc == 3 && QByteArray(argv[1]) == "--icons")
        return drawIcons(QString::fromLocal8Bit(argv[2]));
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources/pictures");
    // mkpath's result is not checked; a missing folder shows up as save errors below.
    QDir().mkpath(dir);
    // &= still draws every picture after one fails; the exit code is 1 if any failed.
    bool ok = true;
    ok &= save(diseaseIcon(32, false), dir, "hastalik.png");
    ok &= save(plantIcon(32, false), dir, "bitki.png");
    ok &= save(diseaseIcon(32, true), dir, "hastalik-bul.png");
    ok &= save(plantIcon(32, true), dir, "bitki-bul.png");
    ok &= save(aboutIcon(32), dir, "hakkinda.png");
    ok &= save(closeIcon(32), dir, "kapat.png");
    ok &= save(keyIcon(32), dir, "anahtar.png");
    ok &= save(programIcon(16), dir, "kelvora-16.png");
    ok &= save(programIcon(64), dir, "kelvora-64.png");
    ok &= save(programIcon(256), dir, "kelvora-256.png");
    ok &= save(aboutIcon(41), dir, "bilgi-41.png");
    ok &= save(logo(110, 50), dir, "tenvaro-logo.png");
    ok &= save(logo(104, 28), dir, "tenvaro-logo-kucuk.png");
    ok &= save(background(1300, 306), dir, "arka-plan.jpg", "JPEG", 88);
    return ok ? 0 : 1;
}
