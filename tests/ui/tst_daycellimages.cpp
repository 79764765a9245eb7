/*
 * Checks that copying day cells with DayCellImages::paint gives the same pixels as filling the
 * background and calling DayCell::paint. Each data row fixes a mark, note and focus state, a tint,
 * a divider width, a palette, a scale, an offset and an image format. paintCells renders three
 * cells both ways into images of equal size. The test then compares every pixel exactly and fails
 * at the first difference.
 */
#include "ui/matrix/daycell.h"
#include "ui/matrix/daycellimages.h"
#include "ui/matrix/matrixgeometry.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTest>

// The matrix copies each day cell from an image made once per look; the
// copy must give exactly the pixels drawing the cell gives, wherever it is.
class TestDayCellImages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copiesArePixelsOfTheDrawnCell_data();
    void copiesArePixelsOfTheDrawnCell();
};

namespace {

// Only four roles are set; every other role keeps its default. Base matches the dark background
// used by paintCells.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(32, 35, 38));
    palette.setColor(QPalette::Base, QColor(20, 22, 24));
    palette.setColor(QPalette::WindowText, QColor(252, 252, 252));
    palette.setColor(QPalette::Text, QColor(252, 252, 252));
    return palette;
}

// One data row as paintCells reads it; `at` is in logical pixels and `format` is the target
// image's pixel format.
struct Case
{
    DayMark mark;
    DayCell::Marks marks;
    DayCell::ColumnLook look;
    bool dark;
    qreal scale;
    QPoint at;
    QImage::Format format;
};

// Three cells side by side at `at` (logical pixels) on a device scaled by
// `scale`, painted either way; the same look twice shows a copy of a made image.
QImage paintCells(const Case &cell, bool copied)
{
    using namespace MatrixGeometry;
    const QPalette palette = cell.dark ? darkPalette() : QPalette();
    // Both paths get this colour: the drawn path fills it itself, the copied path receives it as
    // an argument.
    const QColor background = cell.dark ? QColor(20, 22, 24) : QColor(255, 255, 255);
    // Four columns by two rows leave room for three cells shifted by `at`; the logical size is
    // multiplied by the scale, e.g. 1.5 gives 1.5 times the device pixels.
    QImage image(QSize(4 * dayColumnWidth, 2 * rowHeight) * cell.scale, cell.format);
    image.setDevicePixelRatio(cell.scale);
    // Magenta shows any pixel one path touches and the other leaves untouched.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    for (int index = 0; index < 3; ++index) {
        const QRect rect(cell.at + QPoint(index * dayColumnWidth, 0), QSize(dayColumnWidth, rowHeight));
        // The middle cell takes the other mark: mark 1 gives cells marked 1, 0, 1.
        const DayMark mark = index == 1 ? DayMark(1 - int(cell.mark)) : cell.mark;
        if (copied) {
            DayCellImages::paint(&painter, rect, cell.look, mark, cell.marks, palette, background);
        } else {
            // Fill first so the drawn cell starts on the same ground the copied path is given.
            painter.fillRect(rect, background);
            DayCell::paint(&painter, QRectF(rect), cell.look, mark, cell.marks, palette);
        }
    }
    // Ends painting so the image is complete before it is returned.
    painter.end();
    return image;
}

} // namespace

void TestDayCellImages::copiesArePixelsOfTheDrawnCell_data()
{
    QTest::addColumn<int>("mark");
    QTest::addColumn<bool>("noted");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QColor>("tint");
    QTest::addColumn<qreal>("dividerWidth");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QImage::Format>("format");

    // A fully transparent tint, against the half-transparent weekend tint of the other rows.
    const QColor none(0, 0, 0, 0);
    const QColor weekend(120, 120, 140, 40);
    const auto rgb = QImage::Format_RGB32;
    // Both an opaque format and a premultiplied alpha format are compared.
    const auto argb = QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("zero") << 0 << false << false << none << 1.0 << false << 1.0 << QPoint(0, 0) << rgb;
    QTest::newRow("progress, noted")
        << 1 << true << false << none << 1.0 << false << 1.0 << QPoint(5, 3) << rgb;
    QTest::newRow("tinted, today's divider")
        << 1 << false << false << weekend << 2.0 << false << 1.0 << QPoint(0, 0) << argb;
    QTest::newRow("dark, noted")
        << 0 << true << false << weekend << 1.0 << true << 1.0 << QPoint(1, 1) << rgb;
    QTest::newRow("focused: drawn")
        << 1 << true << true << weekend << 2.0 << false << 1.0 << QPoint(0, 0) << rgb;
    QTest::newRow("twice the pixels")
        << 1 << true << false << weekend << 1.0 << false << 2.0 << QPoint(3, 0) << argb;
    // Cells that fall between device pixels are drawn, not copied.
    QTest::newRow("one and a half")
        << 0 << false << false << weekend << 2.0 << true << 1.5 << QPoint(1, 1) << rgb;
}

void TestDayCellImages::copiesArePixelsOfTheDrawnCell()
{
    QFETCH(int, mark);
    QFETCH(bool, noted);
    QFETCH(bool, focused);
    QFETCH(QColor, tint);
    QFETCH(qreal, dividerWidth);
    QFETCH(bool, dark);
    QFETCH(qreal, scale);
    QFETCH(QPoint, at);
    QFETCH(QImage::Format, format);
    // The marks are built from focused then noted; the look holds the tint, a fixed translucent
    // grey and the divider width.
    const Case cell { DayMark(mark), { focused, noted }, { tint, QColor(128, 128, 128, 140), dividerWidth },
        dark, scale, at, format };
    const QImage drawn = paintCells(cell, false);
    const QImage copied = paintCells(cell, true);
    // Equal sizes keep the pixel loop inside both images.
    QCOMPARE(copied.size(), drawn.size());
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            // There is no tolerance; the message prints both values in base 16.
            if (copied.pixel(x, y) != drawn.pixel(x, y))
                QFAIL(qPrintable(
                    QStringLiteral("pixel %1,%2 is %3, drawn %4")
                        .arg(x)
                        .arg(y)
                        .arg(copied.pixel(x, y), 8, 16)
                        .arg(drawn.pixel(x, y), 8, 16)));
        }
    }
}

QTEST_MAIN(TestDayCellImages)
#include "tst_daycellimages.moc"
