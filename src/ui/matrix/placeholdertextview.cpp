#include "ui/matrix/placeholdertextview.h"

#include "ui/matrix/matrixgeometry.h"
#include "ui/matrix/matrixstyle.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextDocument>

PlaceholderTextView::PlaceholderTextView(QWidget *parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabChangesFocus(false);
    document()->setDocumentMargin(0);
    // The plain-text view wants one spare pixel below its last line before
    // it counts the line as visible; taking it from the bottom inset lets a
    // footer sized to the text show all of it without a scroll bar.
    setViewportMargins(MatrixGeometry::noteInsetX, MatrixGeometry::noteInsetY, MatrixGeometry::noteInsetX,
        MatrixGeometry::noteInsetY - 1);
    // No background of its own: the footer's note tint shows through.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QPalette transparent = palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparent);
}

void PlaceholderTextView::setPlaceholder(const QString &placeholder)
{
    if (m_placeholder == placeholder)
        return;
    m_placeholder = placeholder;
    viewport()->update();
}

bool PlaceholderTextView::isTabKey(const QKeyEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier)
        return false;
    return event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
}

bool PlaceholderTextView::event(QEvent *event)
{
    // Catch Tab before the focus chain sees it.
    if (event->type() == QEvent::KeyPress && isTabKey(static_cast<QKeyEvent *>(event))) {
        if (m_onTab)
            m_onTab();
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void PlaceholderTextView::keyPressEvent(QKeyEvent *event)
{
    if (isTabKey(event)) {
        if (m_onTab)
            m_onTab();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool PlaceholderTextView::focusNextPrevChild(bool)
{
    return false;
}

void PlaceholderTextView::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    if (!document()->isEmpty() || m_placeholder.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(MatrixStyle::placeholderText(palette()));
    const QRectF area = QRectF(viewport()->rect()).translated(contentOffset());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_placeholder);
}

void PlaceholderTextView::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    Q_EMIT editingFocusChanged(true);
}

void PlaceholderTextView::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        Q_EMIT editingFocusChanged(false);
}

bool PlaceholderTextView::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void PlaceholderTextView::insertFromMimeData(const QMimeData *source)
{
    // Notes are plain text: pasted images and formatting are dropped.
    if (source->hasText())
        insertPlainText(source->text());
}
