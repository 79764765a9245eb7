/*
 * Puts three flat tool buttons in a row: back a page, today, forward a page. Their clicks go
 * straight to the view's paging slots, so the navigator keeps no page state of its own. refresh()
 * fills in each button's label, accessible name, description and tooltip from the store's text
 * catalog. It runs once at construction and again whenever the catalog or the config changes,
 * because the page help texts include the configured page length. The today button's font is built
 * from the widget's own font, so it is rebuilt whenever that font changes.
 */
#include "ui/matrix/datenavigator.h"

#include "calendar/calendarwindowposition.h"
#include "core/trevalinstore.h"
#include "ui/common/plaintext.h"
#include "ui/common/symbolicon.h"
#include "ui/matrix/matrixstyle.h"
#include "ui/matrix/trevalinview.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

// Auto-raise makes the button flat until it is hovered. The object name lets the button be found
// with findChild, and the parent owns it.
QToolButton *navigationButton(const char *name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setIconSize(QSize(12, 12));
    return button;
}

} // namespace

// refresh() reads the store through m_view each time a signal fires, so the view must stay valid
// for as long as this navigator exists.
DateNavigator::DateNavigator(TrevalinView *view, QWidget *parent) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("dateNavigator"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_previous = navigationButton("previousPageButton", this);
    m_today = navigationButton("todayButton", this);
    m_next = navigationButton("nextPageButton", this);
    m_previous->setIcon(symbolIcon(QStringLiteral("chevron.left")));
    m_next->setIcon(symbolIcon(QStringLiteral("chevron.right")));
    layout->addWidget(m_previous);
    layout->addWidget(m_today);
    layout->addWidget(m_next);
    // The small header type, as the title beside it.
    m_today->setFont(MatrixStyle::font(font(), MatrixStyle::caption2Size + 1, QFont::DemiBold));
    // Paging is entirely the view's job; these buttons only forward their clicks.
    connect(m_previous, &QToolButton::clicked, view, &TrevalinView::showPreviousPage);
    connect(m_today, &QToolButton::clicked, view, &TrevalinView::showToday);
    connect(m_next, &QToolButton::clicked, view, &TrevalinView::showNextPage);

    TrevalinStore *store = view->store();
    // The store's config is a trigger as well, because the help texts quote the page length, which
    // comes from the calendar config.
    connect(&store->texts(), &CopyTexts::copyChanged, this, &DateNavigator::refresh);
    connect(store, &TrevalinStore::configChanged, this, &DateNavigator::refresh);
    // Sets the texts now, since neither signal has fired yet.
    refresh();
}

void DateNavigator::refresh()
{
    TrevalinStore *store = m_view->store();
    // Fills the "count" placeholder with the page length of the configured calendar. If a page is
    // 7 days long, both help texts receive "7".
    const CopyPlaceholders count { { QStringLiteral("count"),
        QString::number(CalendarWindowPosition::pageLength(store->config().calendar)) } };
    // Gives each button its accessible name, an accessible description, and a tooltip built from
    // the same help text.
    const auto describe = [](QToolButton *button, const QString &name, const QString &help) {
        button->setAccessibleName(name);
        button->setAccessibleDescription(help);
        button->setToolTip(plainToolTip(help));
    };
    describe(m_previous, store->texts().text(QStringLiteral("command.previousPage")),
        store->texts().text(QStringLiteral("header.previous.help"), count));
    describe(m_next, store->texts().text(QStringLiteral("command.nextPage")),
        store->texts().text(QStringLiteral("header.next.help"), count));
    const QString today = store->texts().text(QStringLiteral("command.today"));
    // A button label takes "&" as a mnemonic marker.
    m_today->setText(menuText(today));
    describe(m_today, today, store->texts().text(QStringLiteral("header.today.help")));
    // The today label's length changes with the language, so the widget's size is worked out
    // again.
    adjustSize();
}

void DateNavigator::changeEvent(QEvent *event)
{
    // The today font is derived from the widget's font. Without this step the button would keep a
    // font based on the old one.
    if (event->type() == QEvent::FontChange) {
        m_today->setFont(MatrixStyle::font(font(), MatrixStyle::caption2Size + 1, QFont::DemiBold));
        adjustSize();
    }
    QWidget::changeEvent(event);
}
