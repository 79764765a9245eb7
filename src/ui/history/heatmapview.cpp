/*
 * Paints one year of a project as a grid of week columns and weekday rows, with month labels above
 * and every other weekday named at the left. setYear stores the layout, the per-day records and
 * the tint, then picks the current day the keyboard is on. dayAt maps a cell to its record by day
 * of year, and painting, tool tips and cell texts all read cells through it. Arrow, Home and End
 * keys move m_current through setCurrentDay, which repaints and, with focus, shows the day's text
 * as a tool tip and sends an accessibility focus event for that cell.
 */
#include "ui/history/heatmapview.h"

#include "core/trevalinstore.h"
#include "ui/common/appearance.h"
#include "ui/history/heatmapaccessible.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

// Width of the weekday label column left of the grid, and so the grid's x origin.
constexpr int labelColumnWidth = 34;
// Height of the month label row above the grid, and so the grid's y origin.
constexpr int labelRowHeight = 18;

} // namespace

HeatmapView::HeatmapView(TrevalinStore *store, QWidget *parent) : QWidget(parent), m_store(store)
{
    // Focus is strong so both Tab and a click give the keyboard to the grid.
    installHistoryAccessibility();
    setObjectName(QStringLiteral("historyHeatmap"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

void HeatmapView::setYear(const HeatmapLayout &layout, const QList<HistoryDay> &days,
    const TrevalinColor &tint)
{
    m_layout = layout;
    m_days = days;
    m_tint = tint;
    // The same day in the year now shown, else today there, else its first day.
    QDate current = m_current.isValid() ? m_current.addYears(layout.year - m_current.year()) : QDate();
    if (!current.isValid() || !layout.cellOf(current)) {
        const QDate today = m_store->now().date();
        // Today only counts when it lies in the layout's year; otherwise January 1 of that year.
        current = layout.cellOf(today) ? today : QDate(layout.year, 1, 1);
    }
    m_current = current;
    setAccessibleName(m_store->texts().text(QStringLiteral("history.heatmap"),
        { { QStringLiteral("year"), QString::number(layout.year) } }));
    // Emitted before the repaint so accessibility drops cell interfaces that point at the old
    // year's days.
    Q_EMIT cellsChanged();
    updateGeometry();
    update();
}

std::optional<HistoryDay> HeatmapView::dayAt(int row, int column) const
{
    // The layout takes column first, then row, the reverse of this method's order.
    const std::optional<QDate> date = m_layout.dateAt(column, row);
    if (!date)
        return std::nullopt;
    // m_days is read as starting on January 1: March 1 of a leap year is day 61, index 60.
    const int index = date->dayOfYear() - 1;
    // A day list shorter than the year gives empty cells instead of an out-of-range read.
    if (index < 0 || index >= m_days.size())
        return std::nullopt;
    return m_days.at(index);
}

QPoint HeatmapView::gridOrigin() const
{
    return QPoint(labelColumnWidth, labelRowHeight);
}

QRect HeatmapView::cellRect(int row, int column) const
{
    const QPoint origin = gridOrigin();
    // Each cell advances by size plus gap, 16 pixels: row 2, column 3 starts at x = 34 + 48 = 82,
    // y = 18 + 32 = 50.
    return QRect(origin.x() + column * (cellSize + cellGap), origin.y() + row * (cellSize + cellGap),
        cellSize, cellSize);
}

QSize HeatmapView::sizeHint() const
{
    // The width never drops below 53 columns, 34 + 53 × 16 = 882 pixels, so a year with fewer
    // columns does not narrow the widget.
    const int columns = std::max(m_layout.columns, 53);
    return QSize(labelColumnWidth + columns * (cellSize + cellGap),
        labelRowHeight + HeatmapLayout::rows * (cellSize + cellGap));
}

QString HeatmapView::rowName(int row) const
{
    return QLocale().dayName(int(m_layout.weekdayOfRow(row)), QLocale::LongFormat);
}

QString HeatmapView::columnName(int column) const
{
    // A week is named by its first day in the year.
    for (int row = 0; row < HeatmapLayout::rows; ++row) {
        // Rows run top to bottom, so a partial first week is named by its first day inside the
        // year; a column with no date gets an empty name.
        if (const std::optional<QDate> date = m_layout.dateAt(column, row))
            return QLocale().toString(*date, QLocale::ShortFormat);
    }
    return {};
}

QString HeatmapView::cellText(int row, int column) const
{
    const std::optional<HistoryDay> day = dayAt(row, column);
    if (!day)
        return {};
    const CopyPlaceholders date { { QStringLiteral("date"),
        QLocale().toString(day->date, QLocale::LongFormat) } };
    // Future wins over progress, and progress over an empty day; the chosen text then gets the
    // long date.
    QString text = m_store->texts().text(day->future ? QStringLiteral("history.day.future")
            : day->progress
            ? QStringLiteral("history.day.progress")
            : QStringLiteral("history.day.zero"),
        date);
    // The base text is wrapped as the state of a holiday or hidden-weekday text; a holiday takes
    // precedence over a hidden weekday.
    if (day->holiday)
        text = m_store->texts().text(QStringLiteral("history.day.holiday"),
            { { QStringLiteral("state"), text } });
    else if (day->hiddenWeekday)
        text = m_store->texts().text(QStringLiteral("history.day.hidden"),
            { { QStringLiteral("state"), text } });
    return text;
}

void HeatmapView::setCurrentDay(QDate date)
{
    // Dates outside the shown year and the day already current are ignored, so neither repaints
    // nor announces again.
    if (!m_layout.cellOf(date) || date == m_current)
        return;
    m_current = date;
    update();
    // Without focus the move is silent; focusInEvent announces it later.
    if (hasFocus())
        announceCurrentDay();
}

void HeatmapView::announceCurrentDay()
{
    const std::optional<HeatmapLayout::Cell> cell = m_layout.cellOf(m_current);
    if (!cell)
        return;
    const QRect rect = cellRect(cell->row, cell->column);
    // The tool tip sits just below and right of the cell and is bound to the cell's rectangle, so
    // moving the mouse out of it hides the tip.
    QToolTip::showText(mapToGlobal(rect.bottomRight() + QPoint(2, 2)), cellText(cell->row, cell->column),
        this, rect);
    // When no assistive technology is active, the table interface is not queried at all.
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface *table = QAccessible::queryAccessibleInterface(this)) {
        if (QAccessibleTableInterface *cells = table->tableInterface()) {
            // The focus event goes to the cell's interface, so a screen reader reads that cell
            // instead of the whole table.
            if (QAccessibleInterface *focused = cells->cellAt(cell->row, cell->column)) {
                QAccessibleEvent focus(focused, QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        }
    }
}

void HeatmapView::keyPressEvent(QKeyEvent *event)
{
    QDate target;
    switch (event->key()) {
    case Qt::Key_Left:
        // Left and right step a week, one column; in a right-to-left layout the columns are
        // mirrored, so the steps swap.
        target = m_current.addDays(layoutDirection() == Qt::RightToLeft ? 7 : -7);
        break;
    case Qt::Key_Right:
        target = m_current.addDays(layoutDirection() == Qt::RightToLeft ? -7 : 7);
        break;
    case Qt::Key_Up:
        // Up and down step a day, one row.
        target = m_current.addDays(-1);
        break;
    case Qt::Key_Down:
        target = m_current.addDays(1);
        break;
    case Qt::Key_Home:
        target = QDate(m_layout.year, 1, 1);
        break;
    case Qt::Key_End:
        target = QDate(m_layout.year, 12, 31);
        break;
    default:
        // Other keys, such as Tab, go to the base class so focus changes still work.
        QWidget::keyPressEvent(event);
        return;
    }
    // At the year's edge the day stays: the window's buttons change the year.
    setCurrentDay(target);
    event->accept();
}

void HeatmapView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Gaining focus shows and announces the current day, so keyboard users hear where they are.
    announceCurrentDay();
}

bool HeatmapView::event(QEvent *event)
{
    // Every colour is taken from the palette while painting, so a palette change only needs a
    // repaint.
    if (event->type() == QEvent::PaletteChange)
        update();
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        for (int column = 0; column < m_layout.columns; ++column) {
            for (int row = 0; row < HeatmapLayout::rows; ++row) {
                // Hit-tests every cell; cells outside the year have empty text, and the gaps
                // between cells match none.
                if (cellRect(row, column).contains(help->pos())) {
                    QToolTip::showText(help->globalPos(), cellText(row, column), this, cellRect(row, column));
                    return true;
                }
            }
        }
        // Over a gap or a label, any open tip is hidden; the event is still reported as handled.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void HeatmapView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDarkAppearance(palette());
    const QColor text = palette().color(QPalette::WindowText);
    QColor secondary = text;
    // Labels use the window text colour at 60% opacity.
    secondary.setAlphaF(0.6f);
    const QColor empty = dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 20);
    QColor dimmed = empty;
    // Hidden weekdays without progress get half the empty cell's opacity.
    dimmed.setAlphaF(empty.alphaF() / 2);
    const QColor progress = m_tint.resolved(dark);
    const QColor today = resolveColor(m_store->config().colors.today).resolved(dark);
    const QColor holiday = resolveColor(m_store->config().calendar.holidayStyle.colorHex).resolved(dark);
    const QDate todayDate = m_store->now().date();

    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.8);
    painter.setFont(small);
    painter.setPen(secondary);
    for (int month = 1; month <= 12; ++month) {
        const int column = m_layout.monthColumn(month);
        // A negative column means the month has no column in this layout, so it gets no label.
        if (column < 0)
            continue;
        const QRect cell = cellRect(0, column);
        // The label starts at the month's first column, may run three columns wide and ends 3
        // pixels above the grid.
        painter.drawText(QRect(cell.left(), 0, 3 * (cellSize + cellGap), labelRowHeight - 3),
            Qt::AlignLeft | Qt::AlignBottom, QLocale().standaloneMonthName(month, QLocale::ShortFormat));
    }
    // Only odd rows get a weekday name, so the short labels do not crowd the 16-pixel rows.
    for (int row = 1; row < HeatmapLayout::rows; row += 2) {
        const QRect cell = cellRect(row, 0);
        painter.drawText(QRect(0, cell.top() - 2, labelColumnWidth - 6, cellSize + 4),
            Qt::AlignRight | Qt::AlignVCenter,
            QLocale().dayName(int(m_layout.weekdayOfRow(row)), QLocale::ShortFormat));
    }

    for (int column = 0; column < m_layout.columns; ++column) {
        for (int row = 0; row < HeatmapLayout::rows; ++row) {
            const std::optional<HistoryDay> day = dayAt(row, column);
            if (!day)
                continue;
            // Half-pixel inset so a 1-pixel outline falls on whole pixels.
            const QRectF cell = QRectF(cellRect(row, column)).adjusted(0.5, 0.5, -0.5, -0.5);
            QPainterPath shape;
            shape.addRoundedRect(cell, 2.5, 2.5);
            // Future days are only outlined, never filled.
            if (day->future) {
                painter.setPen(QPen(empty, 1));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(shape);
            } else {
                QColor fill = day->progress ? progress : (day->hiddenWeekday ? dimmed : empty);
                // Progress on a hidden weekday stays in the tint, but at 70% of its opacity.
                if (day->progress && day->hiddenWeekday)
                    fill.setAlphaF(fill.alphaF() * 0.7f);
                painter.fillPath(shape, fill);
            }
            // Holiday, today and note marks are drawn in that order over the fill, so each shows
            // on any day.
            if (day->holiday) {
                painter.setPen(QPen(holiday, 1.2));
                painter.setBrush(Qt::NoBrush);
                painter.drawPath(shape);
            }
            if (day->date == todayDate) {
                painter.setPen(QPen(today, 2));
                painter.setBrush(Qt::NoBrush);
                // Today's ring lies one pixel outside the cell, so it does not cover the holiday
                // outline.
                painter.drawRoundedRect(cell.adjusted(-1, -1, 1, 1), 3, 3);
            }
            if (day->hasNote) {
                painter.setPen(Qt::NoPen);
                // On a tinted cell the dot takes the base colour so it stands out against the
                // tint.
                painter.setBrush(day->progress ? palette().color(QPalette::Base) : secondary);
                painter.drawEllipse(QPointF(cell.right() - 3, cell.top() + 3), 1.5, 1.5);
            }
        }
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        // The current day's ring is drawn last, over every cell mark, and only while the widget
        // has focus.
        if (const std::optional<HeatmapLayout::Cell> current = m_layout.cellOf(m_current)) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
            painter.drawRoundedRect(
                QRectF(cellRect(current->row, current->column)).adjusted(-1.5, -1.5, 1.5, 1.5), 3.5, 3.5);
        }
    }
}
