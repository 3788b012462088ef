// The picture viewer as "Tam Ekran" in the plant window opens it: its client area is the picture, an
// empty picture keeps the previous size, a resize is undone when the window is activated again, and a
// picture larger than the screen is shown in a window that fits the screen and scrolls.

#include "FormsFixture.h"

#include "Bbilgi2.h"
#include "DBImage.h"
#include "Hbilgi.h"
#include "Resim.h"

#include <QBuffer>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

namespace {

QByteArray png(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 20));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void showActive(QWidget* w) {
    w->show();
    w->activateWindow();
    QTRY_VERIFY(w->windowHandle() && QGuiApplication::focusWindow() == w->windowHandle());
}

// Goes to the plant at 1-based position n in the plant window and chooses "Tam Ekran".
void fullSize(int n) {
    showActive(BBilgi1);
    BBilgi1->ADOQuery1.moveTo(n);
    BBilgi1->TamEkran1->trigger();
    QTRY_VERIFY(Resim1->windowHandle() && QGuiApplication::focusWindow() == Resim1->windowHandle());
}

} // namespace

class TestViewer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KELVORA_REQUIRE_ENGINE(); }
    // Each row: the plants visited in turn with "Tam Ekran" (their picture sizes; 0x0 for none) and the
    // viewer's client size after the last.
    void sizes_data() {
        QTest::addColumn<QList<QSize>>("pictures");
        QTest::addColumn<QSize>("client");
        QTest::newRow("a picture") << QList<QSize>{{120, 90}} << QSize(120, 90);
        QTest::newRow("first time, no picture") << QList<QSize>{{0, 0}} << QSize(81, 65);
        QTest::newRow("no picture after one") << QList<QSize>{{120, 90}, {0, 0}} << QSize(120, 90);
        QTest::newRow("a smaller picture after a larger")
            << QList<QSize>{{300, 200}, {40, 30}} << QSize(40, 30);
    }

    void sizes() {
        QFETCH(QList<QSize>, pictures);
        QFETCH(QSize, client);
        FormsFixture f([&](EngineCatalogue& c) {
            for (const QSize& s : pictures) {
                QVariantMap v{{QStringLiteral("GenelAdi"), QStringLiteral("Bitki")}};
                if (!s.isEmpty())
                    v.insert(QStringLiteral("Resim"), png(s));
                c.insert(QStringLiteral("Bitkiler"), v);
            }
        });
        QCOMPARE(Resim1->windowTitle(), QStringLiteral("Resim1"));
        for (int i = 0; i < pictures.size(); ++i)
            fullSize(i + 1);
        QCOMPARE(Resim1->size(), client);
        QCOMPARE(Resim1->Image1->size(), client);
        QCOMPARE(Resim1->windowTitle(), QStringLiteral("Resim1"));
        QVERIFY(!Resim1->ScrollBox1->horizontalScrollBar()->isVisible());
        QVERIFY(!Resim1->ScrollBox1->verticalScrollBar()->isVisible());
        const QColor middle =
            Resim1->Image1->grab().toImage().pixelColor(client.width() / 2, client.height() / 2);
        QCOMPARE(middle == QColor(200, 60, 20), !pictures.last().isEmpty()); // an empty picture shows nothing
    }

    // The user resizes the viewer; the next time it is activated it fits the picture again.
    void activationUndoesAResize() {
        FormsFixture f([&](EngineCatalogue& c) {
            c.insert(QStringLiteral("Bitkiler"), {{QStringLiteral("GenelAdi"), QStringLiteral("Bitki")},
                                                  {QStringLiteral("Resim"), png({150, 100})}});
        });
        fullSize(1);
        Resim1->resize(400, 300);
        QCOMPARE(Resim1->size(), QSize(400, 300));
        showActive(HBilgi1);
        showActive(Resim1);
        QCOMPARE(Resim1->size(), QSize(150, 100));
    }

    // Larger than the screen: the window stays within the work area and the picture scrolls.
    void largerThanTheScreen() {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize big(area.width() + 500, area.height() + 400);
        FormsFixture f([&](EngineCatalogue& c) {
            c.insert(QStringLiteral("Bitkiler"), {{QStringLiteral("GenelAdi"), QStringLiteral("Bitki")},
                                                  {QStringLiteral("Resim"), png(big)}});
        });
        fullSize(1);
        QCOMPARE(Resim1->Image1->size(), big);
        QVERIFY(area.contains(Resim1->frameGeometry()));
        QTRY_VERIFY(Resim1->ScrollBox1->horizontalScrollBar()->maximum() > 0);
        QVERIFY(Resim1->ScrollBox1->verticalScrollBar()->maximum() > 0);
    }
};

QTEST_MAIN(TestViewer)
#include "test_viewer.moc"
