/*
 * Shows a file path as read-only, selectable text without a frame, background or scroll bars,
 * built on QPlainTextEdit. Its height is fixed to one or two wrapped lines: updateHeight derives
 * it from the first block's line count whenever the path, the width or the font changes, and
 * sizeHint uses the same formula. Lines beyond the second are cut off rather than scrolled.
 */
#include "ui/settings/pathlabel.h"

#include "ui/common/textstyle.h"

#include <QApplication>
#include <QEvent>
#include <QTextBlock>
#include <QTextLayout>

PathLabel::PathLabel(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Paths have no spaces to break at.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setFont(textStyleFont(TextStyle::captionMonospaced, QApplication::font()));
    document()->setDocumentMargin(0);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With these three calls the editor paints no background of its own, so it shows through to
    // what lies behind it.
    viewport()->setAutoFillBackground(false);
    setBackgroundVisible(false);
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
    followSecondaryTextColor(this, QPalette::Text);
    updateHeight();
}

void PathLabel::setPath(const QString &path)
{
    if (toPlainText() == path)
        return;
    setPlainText(path);
    setAccessibleName(path);
    updateHeight();
}

int PathLabel::shownLineCount() const
{
    // Before the text has been laid out there is no layout yet, and one line is assumed.
    const QTextLayout *layout = document()->firstBlock().layout();
    const int lines = layout ? layout->lineCount() : 1;
    // A path that wraps to four lines counts as two; the rest stays hidden.
    return qBound(1, lines, maximumLines);
}

QSize PathLabel::sizeHint() const
{
    // With a line spacing of 15 px and two lines the height is 15·2 + 2 = 32 px.
    return { 200, fontMetrics().lineSpacing() * shownLineCount() + 2 };
}

QSize PathLabel::minimumSizeHint() const
{
    return { 40, sizeHint().height() };
}

void PathLabel::updateHeight()
{
    const int height = fontMetrics().lineSpacing() * shownLineCount() + 2;
    // setFixedHeight causes a resize, which calls this method again; the comparison makes that
    // second pass do nothing.
    if (this->height() != height || minimumHeight() != height)
        setFixedHeight(height);
}

void PathLabel::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width rewraps the text, which can change the line count and so the height.
    updateHeight();
}

void PathLabel::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateHeight();
}
