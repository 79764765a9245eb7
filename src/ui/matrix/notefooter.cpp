/*
 * Shows the selected cell's note in an editor laid over the day columns, and stores each edit as
 * it is typed. sync pulls the selection and its note from the store and shows or hides the editor.
 * writeThrough sends the editor's text back to the store, and m_updatingText keeps sync's own text
 * loads from being written back. Focus requests are retried on a timer until the editor is
 * visible. A Tab, in the editor or in the footer, sends focus back to the cell through the view.
 */
#include "ui/matrix/notefooter.h"

#include "config/colorvalues.h"
#include "core/trevalinstore.h"
#include "ui/common/appearance.h"
#include "ui/matrix/matrixgeometry.h"
#include "ui/matrix/matrixstyle.h"
#include "ui/matrix/placeholdertextview.h"
#include "ui/matrix/trevalinview.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

using namespace MatrixGeometry;

NoteFooter::NoteFooter(TrevalinStore *store, TrevalinView *view, QWidget *parent)
    : QWidget(parent), m_store(store), m_view(view)
{
    setObjectName(QStringLiteral("noteFooter"));
    m_editor = new PlaceholderTextView(this);
    m_editor->setObjectName(QStringLiteral("noteEditor"));
    m_editor->hide();
    m_editor->setOnTab([this] { m_view->returnToCell(); });
    // Fires for typing and for setPlainText alike, which is why sync raises m_updatingText around
    // its load.
    connect(m_editor, &QPlainTextEdit::textChanged, this, &NoteFooter::writeThrough);
    connect(m_editor, &PlaceholderTextView::editingFocusChanged, this, [this](bool focused) {
        m_view->setNoteFocused(focused, false);
    });
}

QString NoteFooter::editorText(const PlaceholderTextView *editor)
{
    // The raw text keeps characters such as no-break spaces that
    // toPlainText() would change; only paragraph ends are mapped back.
    QString text = editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void NoteFooter::writeThrough()
{
    if (m_updatingText)
        return;
    const std::optional<CellSelection> selection = m_store->selection().current();
    // With no cell selected the edit is not stored anywhere.
    if (!selection)
        return;
    const QString text = editorText(m_editor);
    m_store->setNote(selection->projectID, selection->day, text);
    // An editor the user emptied stays open.
    m_store->selection().setComposingEmptyNote(text.isEmpty());
}

void NoteFooter::sync(int days)
{
    m_days = days;
    const std::optional<CellSelection> selection = m_store->selection().current();
    // The editor shows only when a cell is selected and the selection says its note is shown.
    m_showsEditor = selection && m_store->selection().showsNote();
    m_editor->setPlaceholder(m_store->texts().text(QStringLiteral("note.placeholder")));
    m_editor->setAccessibleName(m_store->texts().text(QStringLiteral("note.selected.accessibility")));
    if (m_showsEditor) {
        const std::optional<DayEntry> entry = m_store->dayEntry(selection->projectID, selection->day);
        // A day with no entry loads as an empty note.
        const QString text = entry ? entry->comment : QString();
        // Equal texts are left alone so the insertion point stays put.
        if (editorText(m_editor) != text) {
            m_updatingText = true;
            m_editor->setPlainText(text);
            m_updatingText = false;
        }
    }
    // The editor is placed before it is shown, so it appears at the current scroll offset and day
    // count.
    placeEditor();
    m_editor->setVisible(m_showsEditor);
    update();
}

void NoteFooter::setHorizontalOffset(int offset)
{
    if (m_horizontalOffset == offset)
        return;
    m_horizontalOffset = offset;
    placeEditor();
    update();
}

void NoteFooter::placeEditor()
{
    // The editor starts where the project column ends, shifted by the scroll, and spans the
    // visible days. For example, with offset 0 and 7 days it sits at x = projectColumnWidth and is
    // 7 × dayColumnWidth wide.
    m_editor->setGeometry(projectColumnWidth - m_horizontalOffset, 0, dayColumnWidth * m_days, height());
}

qreal NoteFooter::measureTextHeight(const QString &text, int width) const
{
    // Laid out like the editor's own plain-text layout: wrapped at word
    // boundaries (or anywhere for long words), leading included.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal height = 0;
    // Each newline starts a separate paragraph, and every line of every paragraph adds its height
    // to the total.
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        QTextLayout layout(paragraph, m_editor->font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            height += line.height();
        }
        layout.endLayout();
    }
    return height;
}

void NoteFooter::requestEditorFocus(int attemptsLeft)
{
    // A newer request replaces an older one still waiting.
    ++m_focusRequest;
    // m_focusAttempts counts the timer attempts that belong to the current request.
    m_focusAttempts = 0;
    scheduleFocusAttempt(attemptsLeft);
}

void NoteFooter::scheduleFocusAttempt(int attemptsLeft)
{
    const quint64 request = m_focusRequest;
    // Each attempt runs 50 ms after the one before. A timer whose captured request is no longer
    // current stops. With attemptsLeft 2, attempts come at 50, 100 and 150 ms, and the last one
    // schedules no further attempt.
    QTimer::singleShot(50, this, [this, request, attemptsLeft] {
        if (request != m_focusRequest)
            return;
        ++m_focusAttempts;
        // Once the editor is visible it gets the focus if it lacks it, and the retries end.
        if (m_editor->isVisible()) {
            if (!m_editor->hasFocus())
                m_editor->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (attemptsLeft > 0)
            scheduleFocusAttempt(attemptsLeft - 1);
    });
}

bool NoteFooter::event(QEvent *event)
{
    // The Tab is caught before QWidget dispatches it, and only while the editor is shown.
    if (event->type() == QEvent::KeyPress && m_showsEditor
        && PlaceholderTextView::isTabKey(static_cast<QKeyEvent *>(event))) {
        m_view->returnToCell();
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void NoteFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &pal = palette();
    painter.fillRect(rect(), MatrixStyle::barBackground(pal));
    if (m_showsEditor) {
        const QColor tint
            = resolveColor(m_store->config().colors.note).withOpacity(0.12).resolved(isDarkAppearance(pal));
        painter.fillRect(m_editor->geometry(), tint);
    }
    // The separator is painted after the tint, so it stays visible along the top edge.
    painter.fillRect(QRect(0, 0, width(), separatorThickness), MatrixStyle::separator(pal));
}

void NoteFooter::resizeEvent(QResizeEvent *event)
{
    // The editor's height follows the footer's.
    placeEditor();
    QWidget::resizeEvent(event);
}

void NoteFooter::changeEvent(QEvent *event)
{
    // The colours come from the palette at paint time, so a repaint is all a palette change needs.
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}
