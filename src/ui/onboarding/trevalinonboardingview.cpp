/*
 * Builds the onboarding sheet as three stacked pages: a purpose page with the remote or symbol
 * picture, a day-mark page with the badge pair, and a setup page. The setup page is a card with
 * two project name fields, each with three day buttons. The navigation bar below holds Back, the
 * progress text and Continue, which becomes Start on the last page. Edits and toggles write into
 * m_names and m_worked, then refresh the affected buttons and the navigation. start hands both to
 * the store once. All texts come from CopyTexts and are reapplied whenever the copy changes.
 * Return is routed from focused buttons to the view, which presses the forward button.
 */
#include "ui/onboarding/trevalinonboardingview.h"

#include "copy/copycatalogcodec.h"
#include "core/trevalinstore.h"
#include "ui/common/plaintext.h"
#include "ui/common/roundedcard.h"
#include "ui/common/textstyle.h"
#include "ui/onboarding/onboardingbadgepair.h"
#include "ui/onboarding/onboardingmarkbutton.h"
#include "ui/onboarding/onboardingnamefield.h"
#include "ui/onboarding/onboardingpicture.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int projectCount = 2;
constexpr int dayCount = 3;
constexpr int bodyMaximumWidth = 430;

// Index 0 is the oldest day, matching the left-to-right column order.
const char *const dayKeys[dayCount]
    = { "onboarding.day.twoDaysAgo", "onboarding.day.yesterday", "onboarding.day.today" };

} // namespace

TrevalinOnboardingView::TrevalinOnboardingView(TrevalinStore *store, QWidget *parent)
    : QWidget(parent), m_store(store), m_texts(store->texts())
{
    setObjectName(QStringLiteral("onboardingView"));
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("onboardingPages"));

    m_picture = new OnboardingPicture;
    // The setup page must stay last, because setStep and goForward treat the last index as the
    // step that starts.
    m_pages->addWidget(buildExplanationPage(m_picture, m_purposeTitle, m_purposeBody));
    m_pages->addWidget(buildExplanationPage(new OnboardingBadgePair, m_markTitle, m_markBody));
    m_pages->addWidget(buildSetupPage());

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pages, 1);
    layout->addWidget(divider);
    layout->addWidget(buildNavigationBar());
    setFixedSize(contentWidth, contentHeight);

    // refreshTexts touches every label, field and button, so it runs only after all pages and the
    // bar exist.
    connect(&m_texts, &CopyTexts::copyChanged, this, &TrevalinOnboardingView::refreshTexts);
    refreshTexts();
    // setStep sets focus and button states, so it comes after the navigation bar is built.
    setStep(0);
}

// title and body are returned by reference, so the caller's members point at this page's labels.
QWidget *TrevalinOnboardingView::buildExplanationPage(QWidget *picture, QLabel *&title, QLabel *&body)
{
    auto *page = new QWidget;
    title = makeStyledLabel(QString(), TextStyle::largeTitle, false, page);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    body = makeStyledLabel(QString(), TextStyle::title3, true, page);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    // Centred text in a fixed column reads as "at most 430 wide"; a narrower
    // label would not wrap to its full height.
    body->setFixedWidth(bodyMaximumWidth);

    // Reparented to the page, which then owns and deletes it.
    picture->setParent(page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(36, 36, 36, 36);
    layout->setSpacing(22);
    // Equal stretches above and below centre the content vertically.
    layout->addStretch(1);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addWidget(title);
    // In a row of its own, so its wrapped height is measured at its own width.
    auto *bodyRow = new QHBoxLayout;
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->addStretch(1);
    bodyRow->addWidget(body);
    bodyRow->addStretch(1);
    layout->addLayout(bodyRow);
    layout->addStretch(1);
    return page;
}

QWidget *TrevalinOnboardingView::buildSetupPage()
{
    auto *page = new QWidget;
    m_setupTitle = makeStyledLabel(QString(), TextStyle::title2, false, page);
    m_setupTitle->setWordWrap(true);
    m_setupBody = makeStyledLabel(QString(), TextStyle::body, true, page);
    m_setupBody->setWordWrap(true);
    auto *heading = new QVBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(6);
    heading->addWidget(m_setupTitle);
    heading->addWidget(m_setupBody);

    auto *card = new RoundedCard(12, page);
    card->setObjectName(QStringLiteral("setupCard"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    m_projectHeader = makeStyledLabel(QString(), TextStyle::body, false, card);
    header->addWidget(m_projectHeader, 1);
    for (int day = 0; day < dayCount; ++day) {
        QLabel *label = makeStyledLabel(QString(), TextStyle::caption, true, card);
        label->setAlignment(Qt::AlignCenter);
        // Each day header is as wide as a mark button, so headers line up over their columns.
        label->setFixedWidth(OnboardingMarkButton::buttonWidth);
        m_dayHeaders.append(label);
        header->addWidget(label);
    }
    cardLayout->addLayout(header);

    for (int project = 0; project < projectCount; ++project) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *field = new OnboardingNameField(card);
        field->setObjectName(QStringLiteral("projectName%1").arg(project));
        followSecondaryTextColor(field, QPalette::PlaceholderText);
        // Each edit stores the text, relabels that row's buttons, and re-evaluates whether Start
        // is enabled.
        connect(field, &QLineEdit::textChanged, this, [this, project](const QString &text) {
            m_names[project] = text;
            refreshMarkButtons(project);
            refreshNavigation();
        });
        m_nameFields.append(field);
        row->addWidget(field, 1);
        QList<OnboardingMarkButton *> buttons;
        for (int day = 0; day < dayCount; ++day) {
            auto *button = new OnboardingMarkButton(card);
            button->setObjectName(QStringLiteral("mark_%1_%2").arg(project).arg(day));
            // The toggle is stored in m_worked. refreshMarkButtons calls setChecked only when the
            // state differs, so this does not loop.
            connect(button, &QAbstractButton::toggled, this, [this, project, day](bool checked) {
                m_worked[project][day] = checked;
                refreshMarkButtons(project);
            });
            leaveReturnToTheSheet(button);
            buttons.append(button);
            row->addWidget(button);
        }
        // Stored as m_markButtons[project][day].
        m_markButtons.append(buttons);
        cardLayout->addLayout(row);
    }

    m_footnote = makeStyledLabel(QString(), TextStyle::caption, true, page);
    m_footnote->setWordWrap(true);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(18);
    layout->addStretch(1);
    layout->addLayout(heading);
    layout->addWidget(card);
    layout->addWidget(m_footnote);
    layout->addStretch(1);
    return page;
}

QWidget *TrevalinOnboardingView::buildNavigationBar()
{
    auto *bar = new QWidget(this);
    m_backButton = new QPushButton(bar);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setAutoDefault(false);
    leaveReturnToTheSheet(m_backButton);
    // The progress text stays in place when Back comes and goes.
    QSizePolicy keepSpace = m_backButton->sizePolicy();
    keepSpace.setRetainSizeWhenHidden(true);
    m_backButton->setSizePolicy(keepSpace);
    // Back is hidden on the first page, and setStep clamps anyway.
    connect(m_backButton, &QPushButton::clicked, this, [this] { setStep(m_step - 1); });

    m_progress = makeStyledLabel(QString(), TextStyle::caption, true, bar);
    m_progress->setObjectName(QStringLiteral("progressLabel"));

    m_forwardButton = new QPushButton(bar);
    m_forwardButton->setObjectName(QStringLiteral("forwardButton"));
    // Return is handled by the view, so a focused button never takes it over.
    m_forwardButton->setAutoDefault(false);
    // Marked default so it is drawn as the sheet's default button.
    m_forwardButton->setDefault(true);
    connect(m_forwardButton, &QPushButton::clicked, this, &TrevalinOnboardingView::goForward);

    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->addWidget(m_backButton);
    layout->addStretch(1);
    layout->addWidget(m_progress);
    layout->addStretch(1);
    layout->addWidget(m_forwardButton);
    return bar;
}

void TrevalinOnboardingView::setStep(int step)
{
    // Out-of-range steps are clamped: -1 gives 0, and pageCount gives the last page.
    m_step = qBound(0, step, pageCount - 1);
    m_pages->setCurrentIndex(m_step);
    refreshNavigation();
    if (m_step == pageCount - 1) {
        // Focus goes to the first blank name. If the first is blank, it gets focus. If only the
        // second is blank, the second does. If both are filled, the first does.
        const int firstBlank = m_names.at(0).trimmed().isEmpty() ? 0 : 1;
        m_nameFields.at(m_names.at(firstBlank).trimmed().isEmpty() ? firstBlank : 0)->setFocus();
    } else {
        m_forwardButton->setFocus();
    }
}

void TrevalinOnboardingView::goForward()
{
    // On the last page, forward means start.
    if (m_step < pageCount - 1)
        setStep(m_step + 1);
    else
        start();
}

void TrevalinOnboardingView::start()
{
    // A second click or Return before the sheet is gone must not create the
    // two projects again.
    if (m_completed)
        return;
    // Any name that is blank after trimming stops the start.
    for (const QString &name : std::as_const(m_names)) {
        if (name.trimmed().isEmpty())
            return;
    }
    // The store trims the names and re-checks them; on failure the sheet stays.
    m_completed = m_store->completeOnboarding(m_names, m_worked, m_store->now());
    refreshNavigation();
}

void TrevalinOnboardingView::leaveReturnToTheSheet(QWidget *button)
{
    button->installEventFilter(this);
}

bool TrevalinOnboardingView::eventFilter(QObject *watched, QEvent *event)
{
    // Where the platform presses a focused button with Return (GNOME does),
    // a focused mark or Back would take the key: it is passed up to the
    // sheet instead, whose default action is Continue or Start.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Returning true keeps the button from acting on the key. Leaving it unaccepted lets
            // Qt pass it up the parent chain to keyPressEvent.
            event->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TrevalinOnboardingView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // animateClick shows the press and emits clicked, the same path as a mouse click.
        if (m_forwardButton->isEnabled())
            m_forwardButton->animateClick();
        event->accept();
        return;
    case Qt::Key_Escape:
        // The sheet closes only once onboarding is complete.
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

QString TrevalinOnboardingView::dayLabel(int day) const
{
    // day must be 0 to dayCount - 1.
    return m_texts.text(QLatin1String(dayKeys[day]));
}

QString TrevalinOnboardingView::placeholder(int project) const
{
    // Numbered from 1, so project 0 gets number 1.
    return m_texts.text(QStringLiteral("onboarding.project.placeholder"),
        { { QStringLiteral("number"), QString::number(project + 1) } });
}

void TrevalinOnboardingView::refreshNavigation()
{
    m_backButton->setVisible(m_step >= 1);
    // On the second page, step 1, this shows current 2 of total pageCount.
    m_progress->setText(m_texts.text(QStringLiteral("onboarding.progress"),
        { { QStringLiteral("current"), QString::number(m_step + 1) },
            { QStringLiteral("total"), QString::number(pageCount) } }));
    const bool last = m_step >= pageCount - 1;
    m_forwardButton->setText(literalMnemonicText(
        m_texts.text(last ? QStringLiteral("button.start") : QStringLiteral("button.continue"))));
    bool namesReady = true;
    for (const QString &name : std::as_const(m_names))
        namesReady = namesReady && !name.trimmed().isEmpty();
    // Forward is always enabled on the explanation pages. On the last page it needs both names
    // non-blank and no completed start.
    m_forwardButton->setEnabled(!last || (namesReady && !m_completed));
}

void TrevalinOnboardingView::refreshMarkButtons(int project)
{
    // An empty name is replaced by the placeholder in the button's accessible label.
    const QString projectText = m_names.at(project).isEmpty() ? placeholder(project) : m_names.at(project);
    const QString hint = m_texts.text(QStringLiteral("mac.cell.mark.toggle.hint"));
    for (int day = 0; day < dayCount; ++day) {
        OnboardingMarkButton *button = m_markButtons.at(project).at(day);
        const bool worked = m_worked.at(project).at(day);
        // Changing the state only when it differs avoids emitting toggled again.
        if (button->isChecked() != worked)
            button->setChecked(worked);
        const QString markText = m_texts.text(
            worked ? QStringLiteral("mac.cell.mark.progress") : QStringLiteral("mac.cell.mark.zero"));
        button->setToolTip(plainToolTip(markText));
        button->setAccessibleTexts(
            m_texts.text(QStringLiteral("cell.accessibility"),
                { { QStringLiteral("project"), projectText }, { QStringLiteral("date"), dayLabel(day) } }),
            (worked ? QStringLiteral("1, ") : QStringLiteral("0, ")) + markText, hint);
        button->update();
    }
}

void TrevalinOnboardingView::refreshPicture()
{
    const TrevalinCopyCatalog &catalog = m_texts.catalog();
    // The catalog version goes into the image URL, so a new catalog refetches the picture.
    m_picture->setGraphic(onboardingGraphicFor(QStringLiteral("purpose"), catalog.onboardingGraphics),
        catalog.version);
}

void TrevalinOnboardingView::refreshTexts()
{
    // Shorthand for keys given as plain character literals.
    auto text = [this](const char *key) { return m_texts.text(QLatin1String(key)); };
    const QString purposeKey = QStringLiteral("onboarding.page.purpose");
    const QString markKey = QStringLiteral("mac.onboarding.page.binaryMark");
    m_purposeTitle->setText(m_texts.text(purposeKey + QStringLiteral(".title")));
    m_purposeBody->setText(m_texts.text(purposeKey + QStringLiteral(".body")));
    m_markTitle->setText(m_texts.text(markKey + QStringLiteral(".title")));
    m_markBody->setText(m_texts.text(markKey + QStringLiteral(".body")));
    m_setupTitle->setText(text("onboarding.setup.title"));
    m_setupBody->setText(text("onboarding.setup.body"));
    m_footnote->setText(text("onboarding.setup.footnote"));
    m_projectHeader->setText(text("onboarding.project"));
    for (int day = 0; day < dayCount; ++day)
        m_dayHeaders.at(day)->setText(dayLabel(day));
    for (int project = 0; project < projectCount; ++project) {
        m_nameFields.at(project)->setPlaceholderText(placeholder(project));
        m_nameFields.at(project)->setAccessibleName(placeholder(project));
        // The buttons are relabelled too, so new copy reaches their tooltips and accessible texts.
        refreshMarkButtons(project);
    }
    m_backButton->setText(literalMnemonicText(text("button.back")));
    refreshNavigation();
    // setGraphic skips reloading when the URL is unchanged, so running this on each copy change
    // does not refetch.
    refreshPicture();
}
