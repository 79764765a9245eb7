/*
 * A dialog that shows one project's history by id. The constructor builds the header with year
 * buttons, the heatmap, five figure labels and the month shares, then connects the store's
 * document, config and copy changes to refresh. refresh looks the project up again each time,
 * closes the dialog if it is gone, clamps the year, and pushes the year's days, month shares and
 * summary figures into the child widgets. open reuses a dialog already open for the same project
 * under the same parent.
 */
#include "ui/history/projecthistorywindow.h"

#include "calendar/heatmaplayout.h"
#include "calendar/projecthistory.h"
#include "core/trevalinstore.h"
#include "ui/history/heatmapview.h"
#include "ui/history/monthsharesview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Returns a pointer into the store's project list, used right away in refresh and not kept.
const TrackedProject *findProject(const TrevalinStore &store, const QUuid &id)
{
    for (const TrackedProject &project : store.document().projects) {
        if (project.id == id)
            return &project;
    }
    return nullptr;
}

TrevalinColor tintOf(const TrevalinStore &store, const TrackedProject &project)
{
    for (const ProjectCategory &category : store.config().categories) {
        if (project.categoryID == category.id)
            return resolveColor(category.color.rawValue);
    }
    // A project whose category matches none in the config falls back to the system blue.
    return systemBlueColor();
}

QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Plain text, so a project name is shown literally and never read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

ProjectHistoryWindow::ProjectHistoryWindow(TrevalinStore *store, const QUuid &projectID, QWidget *parent)
    : QDialog(parent), m_store(store), m_projectID(projectID), m_year(store->now().date().year())
{
    setObjectName(QStringLiteral("projectHistoryWindow"));
    // Closing deletes the dialog, so open finds no stale one afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(false);

    m_title = plainLabel(this);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setBold(true);
    m_title->setFont(titleFont);

    m_previousYear = new QToolButton(this);
    m_previousYear->setObjectName(QStringLiteral("previousYearButton"));
    m_previousYear->setArrowType(Qt::LeftArrow);
    m_previousYear->setAutoRaise(true);
    m_nextYear = new QToolButton(this);
    m_nextYear->setObjectName(QStringLiteral("nextYearButton"));
    m_nextYear->setArrowType(Qt::RightArrow);
    m_nextYear->setAutoRaise(true);
    m_yearLabel = plainLabel(this);
    QFont yearFont = m_yearLabel->font();
    yearFont.setBold(true);
    m_yearLabel->setFont(yearFont);
    connect(m_previousYear, &QToolButton::clicked, this, [this] { showYear(m_year - 1); });
    connect(m_nextYear, &QToolButton::clicked, this, [this] { showYear(m_year + 1); });

    auto *header = new QHBoxLayout;
    header->addWidget(m_title, 1);
    header->addWidget(m_previousYear);
    header->addWidget(m_yearLabel);
    header->addWidget(m_nextYear);

    m_heatmap = new HeatmapView(store, this);

    auto *figures = new QVBoxLayout;
    figures->setSpacing(4);
    // Five labels, filled by index in refresh in the order the header names.
    for (int index = 0; index < 5; ++index) {
        QLabel *label = plainLabel(this);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_figures.append(label);
        figures->addWidget(label);
    }
    figures->addStretch(1);

    m_monthSharesHeading = plainLabel(this);
    m_monthShares = new MonthSharesView(&store->texts(), this);
    auto *shares = new QVBoxLayout;
    shares->addWidget(m_monthSharesHeading);
    shares->addWidget(m_monthShares);

    auto *lower = new QHBoxLayout;
    lower->addLayout(figures, 1);
    lower->addSpacing(24);
    lower->addLayout(shares);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(14);
    layout->addLayout(header);
    layout->addWidget(m_heatmap, 0, Qt::AlignLeft);
    layout->addLayout(lower);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(store, &TrevalinStore::documentChanged, this, &ProjectHistoryWindow::refresh);
    connect(store, &TrevalinStore::configChanged, this, &ProjectHistoryWindow::refresh);
    connect(&store->texts(), &CopyTexts::copyChanged, this, &ProjectHistoryWindow::refresh);
    // Fills every widget once before the dialog is shown.
    refresh();
}

ProjectHistoryWindow *
ProjectHistoryWindow::open(TrevalinStore *store, const QUuid &projectID, QWidget *parent)
{
    ProjectHistoryWindow *window = nullptr;
    // parent is dereferenced, so it must not be null; only direct children are searched.
    const QList<ProjectHistoryWindow *> open
        = parent->findChildren<ProjectHistoryWindow *>(Qt::FindDirectChildrenOnly);
    for (ProjectHistoryWindow *candidate : open) {
        // With several matches, the last one found is shown.
        if (candidate->projectID() == projectID)
            window = candidate;
    }
    if (!window)
        window = new ProjectHistoryWindow(store, projectID, parent);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void ProjectHistoryWindow::showYear(int year)
{
    // No range check here; refresh clamps the year.
    m_year = year;
    refresh();
}

void ProjectHistoryWindow::refresh()
{
    const TrackedProject *project = findProject(*m_store, m_projectID);
    if (!project) {
        // The project was deleted; closing also deletes the dialog.
        close();
        return;
    }
    const QDate today = m_store->now().date();
    const ProjectHistory history(*project, today, m_store->config().statuses);
    // The lower bound is never above today's year, so the range stays valid even when the
    // project's first year lies ahead; with first year 2019 and today in 2024, 2018 becomes 2019.
    m_year = std::clamp(m_year, std::min(history.firstYear(), today.year()), today.year());
    const TrevalinColor tint = tintOf(*m_store, *project);
    const TrevalinCalendarConfig &calendar = m_store->config().calendar;

    const QString title = m_store->texts().text(QStringLiteral("history.title"),
        { { QStringLiteral("project"), project->name } });
    setWindowTitle(title);
    m_title->setText(title);
    m_yearLabel->setText(QString::number(m_year));
    // The buttons are disabled at the ends of the range, so their clicks stay inside it.
    m_previousYear->setEnabled(m_year > history.firstYear());
    m_nextYear->setEnabled(m_year < today.year());
    m_previousYear->setToolTip(m_store->texts().text(QStringLiteral("history.previousYear")));
    m_previousYear->setAccessibleName(m_store->texts().text(QStringLiteral("history.previousYear")));
    m_nextYear->setToolTip(m_store->texts().text(QStringLiteral("history.nextYear")));
    m_nextYear->setAccessibleName(m_store->texts().text(QStringLiteral("history.nextYear")));

    // The weeks start on the locale's first day of the week.
    m_heatmap->setYear(heatmapLayout(m_year, QLocale().firstDayOfWeek()), history.yearDays(m_year, calendar),
        tint);
    m_monthSharesHeading->setText(m_store->texts().text(QStringLiteral("history.monthShares")));
    m_monthShares->setShares(history.monthShares(m_year, calendar), tint);

    const ProjectHistorySummary summary = history.summary();
    const auto count = [](int value) {
        return CopyPlaceholders { { QStringLiteral("count"), QString::number(value) } };
    };
    m_figures.at(0)->setText(
        m_store->texts().text(QStringLiteral("history.currentStreak"), count(summary.currentStreak)));
    // Without a longest run the label gets a text of its own with no dates.
    if (summary.longestRun) {
        const QLocale locale;
        m_figures.at(1)->setText(m_store->texts().text(QStringLiteral("history.longestStreak"),
            { { QStringLiteral("count"), QString::number(summary.longestRun->length) },
                { QStringLiteral("first"), locale.toString(summary.longestRun->first, QLocale::ShortFormat) },
                { QStringLiteral("last"),
                    locale.toString(summary.longestRun->last, QLocale::ShortFormat) } }));
    } else {
        m_figures.at(1)->setText(m_store->texts().text(QStringLiteral("history.longestStreak.none")));
    }
    m_figures.at(2)->setText(
        m_store->texts().text(QStringLiteral("history.daysThisMonth"), count(summary.daysThisMonth)));
    m_figures.at(3)->setText(
        m_store->texts().text(QStringLiteral("history.daysThisYear"), count(summary.daysThisYear)));
    m_figures.at(4)->setText(
        m_store->texts().text(QStringLiteral("history.daysEver"), count(summary.daysEver)));
}
