#pragma once

#include <QScrollBar>

// The matrix's scroll bars: the style's own bars in a gutter of the
// window's width, drawn in short bands along their length.
//
// A bar as long as a 4K screen gives the raster engine thousands of spans
// per stroke (a line across the bar is one span per pixel), and it hands
// long span lists to its thread pool in small pieces: a first paint then
// waits on hundreds of thread wake-ups. Drawing the same bar band by band
// keeps every stroke short; the pixels are the ones a whole paint gives.
class MatrixScrollBar final : public QScrollBar
{
public:
    explicit MatrixScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    QSize sizeHint() const override;

    // Device pixels along the bar drawn at a time.
    static constexpr int bandLength = 64;

protected:
    void paintEvent(QPaintEvent *event) override;
};
