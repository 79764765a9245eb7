/*
 * Paints the header strip above the matrix rows. It has a title column with the project title and
 * a months line, then one date cell per entry in the date list. Everything is shifted left by the
 * horizontal offset so the strip scrolls with the rows. Callers push dates, offset and trailing
 * space through setters: each returns early on an unchanged value and otherwise schedules a
 * repaint, and setDates also emits datesChanged. columnRect is the one geometry rule, shared by
 * painting and the accessible interface, with column -1 meaning the title. Config and copy-text
 * changes from the store repaint the strip.
 */
#include "ui/matrix/timelineheader.h"

#include "core/trevalinstore.h"
#include "ui/matrix/dateheadercell.h"
#include "ui/matrix/matrixgeometry.h"
#include "ui/matrix/matrixstyle.h"

#include <QLocale>
#include <QPaintEvent>
#include <QPainter>

using namespace MatrixGeometry;

TimelineHeader::TimelineHeader(TrevalinStore *store, QWidget *parent) : QWidget(parent), m_store(store)
{
    // paintEvent fills every pixel first, so Qt is told it need not erase the background before
    // painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // qOverload picks the parameterless QWidget::update, which repaints the whole widget, out of
    // its overloads.
    connect(store, &TrevalinStore::configChanged, this, qOverload<>(&QWidget::update));
    connect(&store->texts(), &CopyTexts::copyChanged, this, qOverload<>(&QWidget::update));
}

void TimelineHeader::setDates(const QList<QDateTime> &dates)
{
    // Skipping an equal list avoids both a repaint and a datesChanged emission; the accessible
    // interface drops its cached children on that signal.
    if (m_dates == dates)
        return;
    m_dates = dates;
    update();
    Q_EMIT datesChanged();
}

void TimelineHeader::setHorizontalOffset(int offset)
{
    if (m_horizontalOffset == offset)
        return;
    m_horizontalOffset = offset;
    update();
}

void TimelineHeader::setTitleTrailingSpace(int width)
{
    if (m_titleTrailingSpace == width)
        return;
    m_titleTrailingSpace = width;
    // Only the title column depends on the trailing space, so only its rectangle is invalidated.
    update(columnRect(-1));
}

// Day columns start right after the project column, in content coordinates minus the scroll
// offset. If the project column were 200 wide, days 40 wide and the offset 50, column 2 would
// start at 200 + 2 * 40 - 50 = 230. The title column moves left with the offset as well.
QRect TimelineHeader::columnRect(int column) const
{
    if (column < 0)
        return { -m_horizontalOffset, 0, projectColumnWidth, headerHeight };
    return { projectColumnWidth + column * dayColumnWidth - m_horizontalOffset, 0, dayColumnWidth,
        headerHeight };
}

QString TimelineHeader::projectTitle() const
{
    return m_store->texts().text(QStringLiteral("header.project"));
}

// Chooses one of three copy keys by comparing the local dates of the first and last entries. For
// example, entries from 28 November to 5 December of one year take the two-month key with the
// short names of both months and one year.
QString TimelineHeader::monthsText() const
{
    if (m_dates.isEmpty())
        return {};
    QLocale locale;
    // The C locale names months by number.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    const QDate first = m_dates.first().toLocalTime().date();
    const QDate last = m_dates.last().toLocalTime().date();
    const CopyTexts &texts = m_store->texts();
    // Years go through the locale as well, so digits follow its conventions.
    const auto year = [&locale](const QDate &date) { return locale.toString(date, QStringLiteral("yyyy")); };
    const auto shortMonth = [&locale](const QDate &date) {
        return locale.standaloneMonthName(date.month(), QLocale::ShortFormat);
    };
    // Same month and same year: one long month name and its year.
    if (first.year() == last.year() && first.month() == last.month())
        return texts.text(QStringLiteral("header.months.one"),
            { { QStringLiteral("month"), locale.standaloneMonthName(first.month(), QLocale::LongFormat) },
                { QStringLiteral("year"), year(first) } });
    // Same year but different months: short names for both, with a single year.
    if (first.year() == last.year())
        return texts.text(QStringLiteral("header.months.two"),
            { { QStringLiteral("from"), shortMonth(first) }, { QStringLiteral("to"), shortMonth(last) },
                { QStringLiteral("year"), year(first) } });
    return texts.text(QStringLiteral("header.months.twoYears"),
        { { QStringLiteral("from"), shortMonth(first) }, { QStringLiteral("fromYear"), year(first) },
            { QStringLiteral("to"), shortMonth(last) }, { QStringLiteral("toYear"), year(last) } });
}

QString TimelineHeader::dateAccessibleText(int column) const
{
    if (column < 0 || column >= m_dates.size())
        return {};
    // A column outside the date list gives an empty string; otherwise the cell's texts are built
    // with the current time and the today label, then joined for screen readers.
    return DateHeaderCell::accessibleText(DateHeaderCell::texts(m_dates.at(column), m_store->now(),
        m_store->texts().text(QStringLiteral("header.today"))));
}

void TimelineHeader::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QPalette &pal = palette();
    // Filled before anything else because the widget is marked opaque: any pixel left unpainted
    // would show stale content.
    painter.fillRect(rect(), MatrixStyle::barBackground(pal));

    const QRect title = columnRect(-1);
    // The title is redrawn only when the damaged area touches it; the painter is clipped to that
    // area anyway.
    if (event->rect().intersects(title)) {
        // Saving and restoring keeps the title's pens and fonts from leaking into the date cells
        // painted below.
        painter.save();
        const QFont titleFont = MatrixStyle::font(font(), MatrixStyle::caption2Size, QFont::DemiBold, 0.5);
        const QFont monthsFont = MatrixStyle::font(font(), MatrixStyle::caption2Size, QFont::Normal);
        const qreal titleHeight = QFontMetricsF(titleFont).height();
        const qreal monthsHeight = QFontMetricsF(monthsFont).height();
        const qreal spacing = 2;
        // The padded title box is centred in the column: the text starts 7.5 in.
        const QRectF textColumn = QRectF(title).adjusted(7.5, 0, -m_titleTrailingSpace, 0);
        // Centres the two-line block vertically: the top is the column top plus half of what
        // remains after the title height, the 2-pixel spacing and the months height.
        const qreal top = textColumn.top() + (textColumn.height() - titleHeight - spacing - monthsHeight) / 2;
        const QRectF titleRect(textColumn.left(), top, textColumn.width(), titleHeight);
        const QRectF monthsRect(textColumn.left(), top + titleHeight + spacing, textColumn.width(),
            monthsHeight);
        painter.setPen(MatrixStyle::secondaryLabel(pal));
        painter.setFont(titleFont);
        // Eliding to the integer width ends a long title with an ellipsis instead of letting it
        // run into the date columns.
        painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            painter.fontMetrics().elidedText(projectTitle(), Qt::ElideRight, int(titleRect.width())));
        painter.setPen(pal.color(QPalette::WindowText));
        painter.setFont(monthsFont);
        painter.drawText(monthsRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            painter.fontMetrics().elidedText(monthsText(), Qt::ElideRight, int(monthsRect.width())));
        painter.restore();
    }

    const QDateTime now = m_store->now();
    const QString todayText = m_store->texts().text(QStringLiteral("header.today"));
    const TrevalinConfig &config = m_store->config();
    // Converts the damaged area's left edge to content coordinates and divides by the day width to
    // find the first column to paint. An edge over the title column gives a negative value, which
    // is clamped to column 0.
    const int first
        = qMax(0, (event->rect().left() + m_horizontalOffset - projectColumnWidth) / dayColumnWidth);
    for (int column = first; column < m_dates.size(); ++column) {
        const QRect cell = columnRect(column);
        // Columns are left to right, so once one starts past the damaged area's right edge, none
        // after it can be seen.
        if (cell.left() > event->rect().right())
            break;
        DateHeaderCell::paint(&painter, QRectF(cell), m_dates.at(column), config, now, todayText, pal);
    }

    // The separator is drawn last so it lies over the bottom of the date cells.
    painter.fillRect(QRect(0, height() - separatorThickness, width(), separatorThickness),
        MatrixStyle::separator(pal));
}

void TimelineHeader::changeEvent(QEvent *event)
{
    // The colours and the fonts derived in paintEvent both come from the palette and font, so
    // either change needs a repaint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}
