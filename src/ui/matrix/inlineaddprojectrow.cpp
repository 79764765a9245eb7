/*
 * The last row of the matrix, with two states. Collapsed, it shows an AddProjectButton. Clicking
 * it calls expand(), which hides the button, places and focuses an InlineNameField, and paints the
 * day columns. Return calls submit(), which hands the text to the store and collapses the row only
 * if the store added the project. Escape, caught by an event filter, collapses the row and
 * discards the text. Child geometry is set again on every resize and font change.
 */
#include "ui/matrix/inlineaddprojectrow.h"

#include "config/colorvalues.h"
#include "core/trevalinstore.h"
#include "ui/common/appearance.h"
#include "ui/common/symbolicon.h"
#include "ui/matrix/addprojectbutton.h"
#include "ui/matrix/daycell.h"
#include "ui/matrix/inlinenamefield.h"
#include "ui/matrix/matrixgeometry.h"
#include "ui/matrix/matrixrowsview.h"
#include "ui/matrix/matrixstyle.h"

#include <QKeyEvent>
#include <QPainter>

using namespace MatrixGeometry;

namespace {
// Horizontal padding inside the project column, and the gap between the plus symbol and the field.
constexpr int padding = 15;
constexpr int stackSpacing = 7;
} // namespace

InlineAddProjectRow::InlineAddProjectRow(TrevalinStore *store, MatrixRowsView *rows)
    : QWidget(rows), m_store(store), m_rows(rows)
{
    setObjectName(QStringLiteral("addProjectRow"));
    m_button = new AddProjectButton(this);
    m_button->setObjectName(QStringLiteral("addProjectButton"));
    connect(m_button, &QAbstractButton::clicked, this, &InlineAddProjectRow::expand);

    m_field = new InlineNameField(this);
    m_field->setObjectName(QStringLiteral("addProjectField"));
    m_field->setFont(MatrixStyle::font(font(), MatrixStyle::bodySize, QFont::Normal));
    m_field->hide();
    // The filter sees Escape before QLineEdit handles it.
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::returnPressed, this, &InlineAddProjectRow::submit);

    connect(&store->texts(), &CopyTexts::copyChanged, this, &InlineAddProjectRow::updateTexts);
    // Only a repaint is needed, because the day tints and the today colour come from the config.
    connect(store, &TrevalinStore::configChanged, this, qOverload<>(&QWidget::update));
    updateTexts();
}

QString InlineAddProjectRow::name() const
{
    return m_field->text();
}

// The children are placed before the focus moves, so the field already has its geometry when it is
// focused.
void InlineAddProjectRow::expand()
{
    m_expanded = true;
    m_button->hide();
    m_field->show();
    placeChildren();
    m_field->setFocus(Qt::OtherFocusReason);
    update();
}

void InlineAddProjectRow::collapse()
{
    m_expanded = false;
    // Clearing means the next expand starts blank; Escape therefore discards what was typed.
    m_field->clear();
    // The matrix takes the focus before the field hides: hiding a focused
    // field passes the focus on as Tab would, and Tab into the matrix
    // lands on a cell.
    if (m_field->hasFocus())
        m_rows->setFocus(Qt::OtherFocusReason);
    m_field->hide();
    m_button->show();
    update();
}

void InlineAddProjectRow::submit()
{
    // The store trims the name and refuses a blank one; the field then stays open.
    if (m_store->addProject(m_field->text()))
        collapse();
}

bool InlineAddProjectRow::eventFilter(QObject *watched, QEvent *event)
{
    // Only Escape presses on the field are taken here; they are consumed so nothing else handles
    // them.
    if (watched == m_field && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        collapse();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QRect InlineAddProjectRow::stackRect() const
{
    const int height = m_field->sizeHint().height();
    // Centres a band one field tall within the row's height. With a row height of 40 and a field
    // height of 24, for example, the band starts at y = 8 and spans the project column.
    return { 0, (rowHeight - height) / 2, projectColumnWidth, height };
}

void InlineAddProjectRow::placeChildren()
{
    m_button->setGeometry(padding, 0, projectColumnWidth - 2 * padding, rowHeight);
    const QRect stack = stackRect();
    // The field begins to the right of the plus symbol painted by paintEvent, keeping padding from
    // the column's right edge.
    const int fieldLeft = padding + AddProjectButton::symbolSize + stackSpacing;
    m_field->setGeometry(fieldLeft, stack.top(), projectColumnWidth - padding - fieldLeft, stack.height());
}

void InlineAddProjectRow::updateTexts()
{
    const QString accessible = m_store->texts().text(QStringLiteral("project.add.accessibility"));
    m_button->setAccessibleName(accessible);
    m_field->setAccessibleName(accessible);
    m_field->setPlaceholderText(m_store->texts().text(QStringLiteral("project.add.placeholder")));
}

void InlineAddProjectRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &pal = palette();
    if (m_expanded) {
        const bool dark = isDarkAppearance(pal);
        const TrevalinConfig &config = m_store->config();
        const QRect stack = stackRect();
        // A faint wash of the configured today colour marks the band as open for typing.
        painter.fillRect(stack, resolveColor(config.colors.today).withOpacity(0.045).resolved(dark));
        // The plus symbol is centred vertically on the band, plus 1 px, at the button's symbol
        // size.
        const QRect symbol(padding, stack.center().y() - AddProjectButton::symbolSize / 2 + 1,
            AddProjectButton::symbolSize, AddProjectButton::symbolSize);
        symbolIcon(QStringLiteral("plus"), MatrixStyle::secondaryLabel(pal)).paint(&painter, symbol);

        const QDateTime now = m_store->now();
        const QList<QDateTime> &dates = m_rows->dates();
        // One column for each date in the rows view, placed after the project column, with the
        // same tint and divider as cells in other rows.
        for (int column = 0; column < dates.size(); ++column) {
            const QRectF cell(projectColumnWidth + column * dayColumnWidth, 0, dayColumnWidth, rowHeight);
            painter.fillRect(cell, dayColumnTint(dates.at(column), config, false, now).resolved(dark));
            DayCell::paintDivider(&painter, cell, dates.at(column), config, now, pal);
        }
    }
    // The bottom separator is drawn in both states.
    painter.fillRect(QRect(0, height() - separatorThickness, width(), separatorThickness),
        MatrixStyle::withOpacity(MatrixStyle::separator(pal), 0.55));
}

void InlineAddProjectRow::resizeEvent(QResizeEvent *event)
{
    placeChildren();
    QWidget::resizeEvent(event);
}

void InlineAddProjectRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        m_field->setFont(MatrixStyle::font(font(), MatrixStyle::bodySize, QFont::Normal));
        placeChildren();
    }
    QWidget::changeEvent(event);
}
