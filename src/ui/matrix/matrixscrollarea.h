#pragma once

#include <QAbstractScrollArea>

class MatrixRowsView;
class NoteFooter;
class TimelineHeader;

// The scrolling part of the main window. The rows are the viewport; the date
// header sits in the margin above them and the note footer in the margin
// below, so the header stays at the top while the rows scroll and all three
// move sideways together. The vertical scroll bar runs beside the rows only.
class MatrixScrollArea final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    MatrixScrollArea(TimelineHeader *header, MatrixRowsView *rows, NoteFooter *footer,
        QWidget *parent = nullptr);

    // The matrix is `content` large (rows and add row, without header and
    // footer), of which the header and footer show `headerHeight` and
    // `footerHeight`. Scroll bars appear where the flags say, so the
    // window's own layout rule decides, not the area's.
    void
    setContent(QSize content, int headerHeight, int footerHeight, bool verticalScroll, bool horizontalScroll);
    // A widget kept at the end of the project column's title, moving with it.
    void setHeaderAccessory(QWidget *accessory);
    // Header, its accessory, rows, footer and the scroll bars' holders, as a screen reader walks them.
    QList<QWidget *> readingOrder() const;

protected:
    bool event(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void placeMargins();
    void placeAccessory();

    TimelineHeader *m_header;
    MatrixRowsView *m_rows;
    NoteFooter *m_footer;
    QWidget *m_accessory = nullptr;
    // Blank strips beside the header and the footer, above and below the vertical scroll bar.
    QWidget *m_besideHeader;
    QWidget *m_besideFooter;
};
