#include "ui/matrix/matrixgeometry.h"

#include <QTest>

// The layout pass and the window size request are plain arithmetic; the
// widget tests rely on these numbers.
class TestMatrixLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutPass_data();
    void layoutPass();
    void smallWindowKeepsHorizontalBarVisible();
    void sizeRequest_data();
    void sizeRequest();
    void fittedContentSize_data();
    void fittedContentSize();
    void footerHeight_data();
    void footerHeight();
};

void TestMatrixLayout::layoutPass_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("projects");
    QTest::addColumn<int>("footer");
    QTest::addColumn<int>("viewport");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<int>("contentWidth");
    QTest::addColumn<int>("areaHeight");

    // Three projects and fifteen days fit exactly: no scroll bars.
    QTest::newRow("exact fit") << QSize(905, 292) << 15 << 3 << 46 << 246 << false << false << 905 << 292;
    // No projects: the viewport is the header and the add row, 108 high.
    QTest::newRow("no projects") << QSize(905, 200) << 15 << 0 << 46 << 108 << false << false << 905 << 154;
    // Too many rows: the viewport shrinks to the room above the footer,
    // the vertical bar adds its gutter and with it a horizontal overflow.
    QTest::newRow("many projects") << QSize(905, 400) << 15 << 100 << 46 << 338 << true << true << 921 << 400;
    QTest::newRow("many projects, wide window")
        << QSize(1000, 400) << 15 << 100 << 46 << 354 << true << false << 921 << 400;
    // At the minimum height the viewport leaves room for the horizontal bar
    // instead of pushing footer and bar out of the window.
    QTest::newRow("low window") << QSize(905, 200) << 15 << 3 << 46 << 138 << true << true << 921 << 200;
    // Narrower than the matrix: horizontal scrolling with a gutter under the footer.
    QTest::newRow("narrow") << QSize(400, 400) << 15 << 3 << 46 << 246 << false << true << 905 << 308;
    // The available width is never taken below the minimum content width.
    QTest::newRow("below minimum width")
        << QSize(100, 400) << 1 << 1 << 46 << 154 << false << false << 261 << 200;
}

void TestMatrixLayout::layoutPass()
{
    QFETCH(QSize, available);
    QFETCH(int, days);
    QFETCH(int, projects);
    QFETCH(int, footer);

    const MatrixLayout layout = computeMatrixLayout(available, days, projects, footer);
    QTEST(layout.viewportHeight, "viewport");
    QTEST(layout.verticalScroll, "vertical");
    QTEST(layout.horizontalScroll, "horizontal");
    QTEST(layout.contentWidth, "contentWidth");
    QTEST(layout.areaHeight, "areaHeight");
    QCOMPARE(layout.verticalGutter, layout.verticalScroll ? 16 : 0);
    QCOMPARE(layout.horizontalGutter, layout.horizontalScroll ? 16 : 0);
    QVERIFY(layout.width >= MatrixGeometry::minimumContentWidth);
}

void TestMatrixLayout::smallWindowKeepsHorizontalBarVisible()
{
    // 200 high, narrow, many rows: viewport, footer and the 16-high bar must
    // all fit; the viewport gives way.
    const MatrixLayout layout = computeMatrixLayout(QSize(353, 200), 15, 50, 46);
    QVERIFY(layout.horizontalScroll);
    QVERIFY(layout.verticalScroll);
    QCOMPARE(layout.viewportHeight + layout.footerHeight + layout.horizontalGutter, 200);
}

void TestMatrixLayout::sizeRequest_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("projects");
    QTest::addColumn<int>("footer");
    QTest::addColumn<QSize>("desired");
    QTest::addColumn<QString>("signature");

    QTest::newRow("demo") << 15 << 3 << 46 << QSize(905, 292) << QStringLiteral("3:15:46");
    QTest::newRow("empty") << 15 << 0 << 46 << QSize(905, 154) << QStringLiteral("0:15:46");
    QTest::newRow("tall note") << 7 << 2 << 83 << QSize(537, 283) << QStringLiteral("2:7:83");
}

void TestMatrixLayout::sizeRequest()
{
    QFETCH(int, days);
    QFETCH(int, projects);
    QFETCH(int, footer);
    const WindowSizeRequest request = windowSizeRequest(days, projects, footer);
    QTEST(request.desired, "desired");
    QTEST(request.signature, "signature");
}

void TestMatrixLayout::fittedContentSize_data()
{
    QTest::addColumn<QSize>("desired");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QSize>("expected");

    const QRect screen(0, 0, 1920, 1080);
    QTest::newRow("fits") << QSize(905, 292) << screen << QSize(905, 292);
    QTest::newRow("no projects gets the minimum height") << QSize(905, 154) << screen << QSize(905, 200);
    // Taller than the screen less 80: capped, and 16 wider for the scroll bar.
    QTest::newRow("taller than the screen") << QSize(905, 5000) << screen << QSize(921, 1000);
    // Wider than the screen: 16 higher for the horizontal scroll bar.
    QTest::newRow("wider than the screen") << QSize(3000, 292) << screen << QSize(1880, 308);
    QTest::newRow("wider and taller than the screen") << QSize(3000, 5000) << screen << QSize(1880, 1000);
    QTest::newRow("tiny") << QSize(100, 100) << screen << QSize(353, 200);
    // No screen at all: the minimum limits hold.
    QTest::newRow("no screen") << QSize(905, 292) << QRect() << QSize(353, 200);
}

void TestMatrixLayout::fittedContentSize()
{
    QFETCH(QSize, desired);
    QFETCH(QRect, screen);
    QTEST(::fittedContentSize(desired, screen), "expected");
}

void TestMatrixLayout::footerHeight_data()
{
    QTest::addColumn<qreal>("textHeight");
    QTest::addColumn<int>("expected");

    QTest::newRow("one line stays at 46") << 15.0 << 46;
    QTest::newRow("exactly 26") << 26.0 << 46;
    QTest::newRow("rounds up") << 30.2 << 51;
    QTest::newRow("four lines") << 60.0 << 80;
}

void TestMatrixLayout::footerHeight()
{
    QFETCH(qreal, textHeight);
    QTEST(noteFooterHeightForText(textHeight), "expected");
}

QTEST_APPLESS_MAIN(TestMatrixLayout)
#include "tst_matrixlayout.moc"
