#include "ui/matrix/matrixgeometry.h"
#include "ui/matrix/matrixscrollbar.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTest>

// The matrix's scroll bars are drawn band by band along their length to
// spare the raster engine's thread hand-offs; they must look exactly like
// the style's bars.
class TestMatrixScrollBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void paintsTheStylesBar_data();
    void paintsTheStylesBar();
    void keepsTheGutterWidth();
};

namespace {

struct Shot
{
    QImage window;  // the bar painted by the window system's repaint
    QImage grabbed; // the bar rendered on request
};

// Shows `bar` alone at `size`, optionally pressed at `press`, and takes its pixels.
Shot shoot(QScrollBar &bar, QSize size, int value, std::optional<QPoint> press, bool dark)
{
    if (dark) {
        // Colours of a dark desktop scheme: the style's gradients follow the palette.
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(32, 35, 38));
        palette.setColor(QPalette::Button, QColor(41, 44, 48));
        palette.setColor(QPalette::Base, QColor(20, 22, 24));
        palette.setColor(QPalette::WindowText, QColor(252, 252, 252));
        palette.setColor(QPalette::ButtonText, QColor(252, 252, 252));
        bar.setPalette(palette);
    }
    bar.setRange(0, 40000);
    bar.setPageStep(2000);
    bar.setValue(value);
    bar.setFixedSize(size);
    bar.show();
    if (!QTest::qWaitForWindowExposed(&bar))
        return {};
    if (press) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(*press), bar.mapToGlobal(QPointF(*press)),
            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&bar, &event);
    }
    bar.repaint();
    Shot shot;
    shot.window = QGuiApplication::primaryScreen()->grabWindow(bar.winId()).toImage();
    shot.grabbed = bar.grab().toImage();
    return shot;
}

} // namespace

void TestMatrixScrollBar::paintsTheStylesBar_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("value");
    QTest::addColumn<std::optional<QPoint>>("press");
    QTest::addColumn<bool>("dark");

    // Shorter than one band: painted whole. Vertical bars are cut in rows,
    // horizontal ones in columns.
    QTest::newRow("short vertical") << Qt::Vertical << QSize(16, 60) << 0 << std::optional<QPoint>() << false;
    // Exactly one band, and one row more.
    QTest::newRow("one band") << Qt::Vertical << QSize(16, 64) << 20000 << std::optional<QPoint>() << false;
    QTest::newRow("one band and a row")
        << Qt::Vertical << QSize(16, 65) << 20000 << std::optional<QPoint>() << false;
    // A 4K window's bar: the handle and both arrows in different bands.
    QTest::newRow("4K vertical, top")
        << Qt::Vertical << QSize(16, 2079) << 0 << std::optional<QPoint>() << false;
    QTest::newRow("4K vertical, middle")
        << Qt::Vertical << QSize(16, 2079) << 19000 << std::optional<QPoint>() << false;
    QTest::newRow("4K vertical, end")
        << Qt::Vertical << QSize(16, 2079) << 38000 << std::optional<QPoint>() << false;
    // Pressed states come from the bar itself, whichever band shows them.
    QTest::newRow("pressed groove")
        << Qt::Vertical << QSize(16, 2079) << 0 << std::optional<QPoint>(QPoint(8, 1500)) << false;
    QTest::newRow("pressed arrow")
        << Qt::Vertical << QSize(16, 700) << 20000 << std::optional<QPoint>(QPoint(8, 694)) << false;
    QTest::newRow("4K vertical, dark")
        << Qt::Vertical << QSize(16, 2079) << 19000 << std::optional<QPoint>() << true;
    QTest::newRow("horizontal, one band and a column")
        << Qt::Horizontal << QSize(65, 16) << 20000 << std::optional<QPoint>() << false;
    QTest::newRow("4K horizontal, dark")
        << Qt::Horizontal << QSize(2990, 16) << 12000 << std::optional<QPoint>() << true;
    QTest::newRow("4K horizontal")
        << Qt::Horizontal << QSize(2990, 16) << 12000 << std::optional<QPoint>() << false;
}

void TestMatrixScrollBar::paintsTheStylesBar()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(QSize, size);
    QFETCH(int, value);
    QFETCH(std::optional<QPoint>, press);
    QFETCH(bool, dark);

    QScrollBar plain(orientation);
    const Shot expected = shoot(plain, size, value, press, dark);
    MatrixScrollBar banded(orientation);
    const Shot actual = shoot(banded, size, value, press, dark);

    QVERIFY(!expected.window.isNull());
    QCOMPARE(actual.window.size(), expected.window.size());
    QCOMPARE(banded.value(), plain.value());
    QVERIFY2(actual.window == expected.window, "painted by the window differs from the style's bar");
    QVERIFY2(actual.grabbed == expected.grabbed, "rendered on request differs from the style's bar");
    // Not a blank image that would equal any other.
    QVERIFY(actual.window.pixel(0, 0) != actual.window.pixel(size.width() / 2, size.height() / 2)
        || actual.window.pixel(0, 0) != actual.window.pixel(size.width() - 1, size.height() - 1)
        || actual.window.pixel(0, 0) != actual.window.pixel(size.width() / 2, 4));
}

void TestMatrixScrollBar::keepsTheGutterWidth()
{
    QCOMPARE(MatrixScrollBar(Qt::Vertical).sizeHint().width(), MatrixGeometry::scrollerGutter);
    QCOMPARE(MatrixScrollBar(Qt::Horizontal).sizeHint().height(), MatrixGeometry::scrollerGutter);
}

QTEST_MAIN(TestMatrixScrollBar)
#include "tst_matrixscrollbar.moc"
