#include "ui/settings/trevalinsettingsview.h"

#include "core/trevalinstore.h"
#include "ui/common/symbolicon.h"
#include "ui/common/textstyle.h"
#include "ui/settings/advancedsettingstab.h"
#include "ui/settings/appearancesettingstab.h"
#include "ui/settings/calendarsettingstab.h"
#include "ui/settings/categoriessettingstab.h"
#include "ui/settings/organizationsettingstab.h"
#include "ui/settings/storagesettingstab.h"

#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A tab's content in a scroll area: its width follows the window, so texts
// wrap instead of running off; narrower than its columns need, it scrolls
// sideways too.
QScrollArea *scrolling(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    area->setBackgroundRole(QPalette::Window);
    return area;
}

} // namespace

TrevalinSettingsView::TrevalinSettingsView(TrevalinStore *store, QWidget *parent)
    : QWidget(parent), m_store(store), m_texts(store->texts())
{
    setObjectName(QStringLiteral("settingsView"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("settingsTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->setUsesScrollButtons(false);
    // The two tabs that only show texts get the copy catalog; what they hold works with the store.
    m_organization = new OrganizationSettingsTab(m_texts, new CategoriesSettingsTab(store), m_tabs);
    m_advanced = new AdvancedSettingsTab(m_texts, new AppearanceSettingsTab(store),
        new CalendarSettingsTab(store), m_tabs);
    m_storage = new StorageSettingsTab(store, m_tabs);
    m_tabs->addTab(scrolling(m_organization, m_tabs), symbolIcon(QStringLiteral("square.grid.2x2")),
        QString());
    m_tabs->addTab(scrolling(m_advanced, m_tabs), symbolIcon(QStringLiteral("slider.horizontal.3")),
        QString());
    m_tabs->addTab(scrolling(m_storage, m_tabs), symbolIcon(QStringLiteral("externaldrive")), QString());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    setMinimumSize(smallestWidth, smallestHeight);
    resize(sizeHint());

    connect(&m_texts, &CopyTexts::copyChanged, this, &TrevalinSettingsView::refreshTexts);
    refreshTexts();
}

void TrevalinSettingsView::setFileReveal(std::shared_ptr<TrevalinFileReveal> reveal)
{
    m_storage->setFileReveal(std::move(reveal));
}

QSize TrevalinSettingsView::sizeHint() const
{
    // Wide enough for every tab's columns with room for the vertical bar, so
    // no tab scrolls sideways where the screen allows.
    int widest = 0;
    for (const QWidget *tab : { static_cast<const QWidget *>(m_organization),
             static_cast<const QWidget *>(m_advanced), static_cast<const QWidget *>(m_storage) })
        widest = qMax(widest, tab->minimumSizeHint().width());
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return { qMax(contentWidth, widest + bar + 2), contentHeight };
}

void TrevalinSettingsView::fitInto(const QRect &available)
{
    if (available.isEmpty())
        return;
    // Room for the window manager's frame around it.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize room = available.size() - frame;
    resize(qBound(qMin(smallestWidth, room.width()), width(), room.width()),
        qBound(qMin(smallestHeight, room.height()), height(), room.height()));
    QRect placed = frameGeometry();
    if (!available.contains(placed)) {
        placed.moveLeft(qBound(available.left(), placed.left(), available.right() - placed.width() + 1));
        placed.moveTop(qBound(available.top(), placed.top(), available.bottom() - placed.height() + 1));
        move(placed.topLeft());
    }
}

void TrevalinSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    // The screen it opens on: its parent window's, else its own.
    const QWidget *anchor = parentWidget() ? parentWidget()->window() : this;
    if (QScreen *screen = anchor->screen())
        fitInto(screen->availableGeometry());
}

void TrevalinSettingsView::refreshTexts()
{
    m_tabs->setTabText(0, literalMnemonicText(m_texts.text(QStringLiteral("settings.organization"))));
    m_tabs->setTabText(1, literalMnemonicText(m_texts.text(QStringLiteral("settings.advanced"))));
    m_tabs->setTabText(2, literalMnemonicText(m_texts.text(QStringLiteral("settings.storage"))));
    setWindowTitle(m_texts.text(QStringLiteral("toolbar.settings")));
}
