/*
 * Builds the Storage settings tab: one card with the sync status and sync-folder controls, the
 * data file path with a button to choose its location, the configuration file path with reveal and
 * reload buttons, and links to the privacy and support pages. Nothing is cached: refresh rereads
 * the sync state, the sync folder and both file paths from the store and sets every status label,
 * path and button state from them. It runs on sync-state, config and document changes, directly
 * after the actions that change a location, and at the end of refreshTexts, which the constructor
 * calls once. The folder chooser and file reveal can be replaced.
 */
#include "ui/settings/storagesettingstab.h"

#include "copy/trevalinwebsite.h"
#include "core/trevalinstore.h"
#include "platform/filereveal.h"
#include "sync/trevalinsyncstate.h"
#include "ui/common/plaintext.h"
#include "ui/common/roundedcard.h"
#include "ui/common/symbolicon.h"
#include "ui/common/textstyle.h"
#include "ui/settings/pathlabel.h"
#include "ui/settings/settingsheader.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Side in logical pixels of the status icon, used both for the label size and for the pixmap drawn
// into it.
constexpr int statusIconSize = 16;

// A sunken horizontal line separating the sections of the card.
QFrame *makeDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Builds a headline label above a PathLabel; both are handed back through the reference parameters
// so the caller keeps them as members, and the object name goes on the path label.
QWidget *makePathRow(QLabel *&title, PathLabel *&path, const QString &objectName, QWidget *parent)
{
    auto *row = new QWidget(parent);
    title = makeStyledLabel(QString(), TextStyle::headline, false, row);
    path = new PathLabel(row);
    path->setObjectName(objectName);
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(title);
    layout->addWidget(path);
    return row;
}

// A flat tool button with its symbol beside the text, in the palette's link colour and with a
// pointing-hand cursor, used for the web links.
QToolButton *makeLink(const QString &symbol, const QString &objectName, QWidget *parent)
{
    auto *link = new QToolButton(parent);
    link->setObjectName(objectName);
    link->setAutoRaise(true);
    link->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    link->setIcon(symbolIcon(symbol));
    link->setCursor(Qt::PointingHandCursor);
    link->setForegroundRole(QPalette::Link);
    return link;
}

} // namespace

StorageSettingsTab::StorageSettingsTab(TrevalinStore *store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_texts(store->texts())
    , m_reveal(std::make_shared<DesktopFileReveal>())
{
    m_header = new SettingsHeader(this);

    auto *card = new RoundedCard(10, this);
    // buildSyncRow stores the sync widgets in members; they must exist before refreshTexts and
    // refresh touch them at the end of the constructor.
    QWidget *syncRow = buildSyncRow(card);

    QWidget *dataRow = makePathRow(m_dataTitle, m_dataPath, QStringLiteral("dataPath"), card);
    m_chooseLocation = new QPushButton(card);
    m_chooseLocation->setObjectName(QStringLiteral("chooseLocationButton"));
    connect(m_chooseLocation, &QPushButton::clicked, this, [this] {
        m_store->chooseDataLocation();
        // Refreshed directly, so the shown data path follows the new location as soon as the call
        // returns.
        refresh();
    });

    QWidget *configurationRow
        = makePathRow(m_configurationTitle, m_configurationPath, QStringLiteral("configurationPath"), card);
    m_showInFileManager = new QPushButton(card);
    m_showInFileManager->setObjectName(QStringLiteral("showInFileManagerButton"));
    connect(m_showInFileManager, &QPushButton::clicked, this, &StorageSettingsTab::revealConfiguration);
    m_reload = new QPushButton(card);
    m_reload->setObjectName(QStringLiteral("reloadConfigurationButton"));
    connect(m_reload, &QPushButton::clicked, this, [this] { m_store->reloadConfiguration(); });
    auto *configurationButtons = new QHBoxLayout;
    configurationButtons->setContentsMargins(0, 0, 0, 0);
    configurationButtons->addWidget(m_showInFileManager);
    configurationButtons->addWidget(m_reload);
    configurationButtons->addStretch(1);

    m_privacyLink = makeLink(QStringLiteral("hand.raised"), QStringLiteral("privacyLink"), card);
    connect(m_privacyLink, &QToolButton::clicked, this, [] {
        // The page opens with the system's handler for the URL.
        QDesktopServices::openUrl(trevalinWebsiteURL(QStringLiteral("/privacy/")));
    });
    m_supportLink = makeLink(QStringLiteral("questionmark.circle"), QStringLiteral("supportLink"), card);
    connect(m_supportLink, &QToolButton::clicked, this, [] {
        QDesktopServices::openUrl(trevalinWebsiteURL(QStringLiteral("/support/")));
    });
    auto *links = new QHBoxLayout;
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(16);
    // Stretches on both sides centre the two links.
    links->addStretch(1);
    links->addWidget(m_privacyLink);
    links->addWidget(m_supportLink);
    links->addStretch(1);

    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(14, 14, 14, 14);
    cardLayout->setSpacing(14);
    // Sections in order: sync, data file, configuration file, links, each pair separated by a
    // divider.
    cardLayout->addWidget(syncRow);
    cardLayout->addWidget(makeDivider(card));
    cardLayout->addWidget(dataRow);
    cardLayout->addWidget(m_chooseLocation, 0, Qt::AlignLeft);
    cardLayout->addWidget(makeDivider(card));
    cardLayout->addWidget(configurationRow);
    cardLayout->addLayout(configurationButtons);
    cardLayout->addWidget(makeDivider(card));
    cardLayout->addLayout(links);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20 + 36, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(m_header);
    layout->addWidget(card);
    layout->addStretch(1);

    // These connections keep the tab current; every update goes through refresh or refreshTexts,
    // which read everything afresh.
    connect(&m_store->sync(), &SyncLink::syncStateChanged, this, &StorageSettingsTab::refresh);
    connect(m_store, &TrevalinStore::configChanged, this, &StorageSettingsTab::refresh);
    connect(m_store, &TrevalinStore::documentChanged, this, &StorageSettingsTab::refresh);
    connect(&m_texts, &CopyTexts::copyChanged, this, &StorageSettingsTab::refreshTexts);
    // Fills every text and, through its last line, performs the first refresh.
    refreshTexts();
}

StorageSettingsTab::~StorageSettingsTab() = default;

QWidget *StorageSettingsTab::buildSyncRow(QWidget *parent)
{
    auto *row = new QWidget(parent);

    m_statusIcon = new QLabel(row);
    m_statusIcon->setObjectName(QStringLiteral("syncStatusIcon"));
    m_statusIcon->setFixedSize(statusIconSize, statusIconSize);
    m_statusTitle = makeStyledLabel(QString(), TextStyle::headline, false, row);
    m_statusTitle->setObjectName(QStringLiteral("syncStatusTitle"));
    auto *statusLabel = new QHBoxLayout;
    statusLabel->setContentsMargins(0, 0, 0, 0);
    statusLabel->setSpacing(6);
    statusLabel->addWidget(m_statusIcon);
    statusLabel->addWidget(m_statusTitle);
    statusLabel->addStretch(1);

    // The private-sync note and the detail both wrap, so long explanations or errors stay within
    // the left column.
    m_privateSync = makeStyledLabel(QString(), TextStyle::caption, true, row);
    m_privateSync->setWordWrap(true);
    m_statusDetail = makeStyledLabel(QString(), TextStyle::caption, true, row);
    m_statusDetail->setObjectName(QStringLiteral("syncStatusDetail"));
    m_statusDetail->setWordWrap(true);
    // The detail can be selected with the mouse, so a shown message can be copied.
    m_statusDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_syncFolderTitle = makeStyledLabel(QString(), TextStyle::caption, false, row);
    // The lambda runs at once: it copies the label's styled font and only raises the weight to
    // DemiBold.
    m_syncFolderTitle->setFont([&] {
        QFont font = m_syncFolderTitle->font();
        font.setWeight(QFont::DemiBold);
        return font;
    }());
    m_syncFolderPath = new PathLabel(row);
    m_syncFolderPath->setObjectName(QStringLiteral("syncFolderPath"));

    auto *left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(4);
    left->addLayout(statusLabel);
    left->addWidget(m_privateSync);
    left->addWidget(m_statusDetail);
    left->addWidget(m_syncFolderTitle);
    left->addWidget(m_syncFolderPath);

    m_chooseSyncFolder = new QPushButton(row);
    m_chooseSyncFolder->setObjectName(QStringLiteral("chooseSyncFolderButton"));
    connect(m_chooseSyncFolder, &QPushButton::clicked, this, &StorageSettingsTab::chooseSyncFolder);
    m_stopSync = new QPushButton(row);
    m_stopSync->setObjectName(QStringLiteral("stopSyncButton"));
    connect(m_stopSync, &QPushButton::clicked, this, [this] {
        // An empty folder passed to setSyncFolder stops syncing; refresh then hides the folder row
        // and disables this button.
        m_store->sync().setSyncFolder(QString());
        refresh();
    });
    m_syncNow = new QPushButton(row);
    m_syncNow->setObjectName(QStringLiteral("syncNowButton"));
    connect(m_syncNow, &QPushButton::clicked, this, [this] { m_store->sync().requestSyncNow(); });
    auto *syncButtons = new QHBoxLayout;
    syncButtons->setContentsMargins(0, 0, 0, 0);
    syncButtons->setSpacing(6);
    syncButtons->addWidget(m_chooseSyncFolder);
    syncButtons->addWidget(m_stopSync);
    syncButtons->addWidget(m_syncNow);

    // Holds the three conflict choices; refresh shows it only while the sync state is a conflict.
    m_conflictButtons = new QWidget(row);
    m_conflictButtons->setObjectName(QStringLiteral("conflictButtons"));
    m_useSyncFolderCopy = new QPushButton(m_conflictButtons);
    m_useSyncFolderCopy->setObjectName(QStringLiteral("useSyncFolderCopyButton"));
    connect(m_useSyncFolderCopy, &QPushButton::clicked, this, [this] {
        m_store->sync().useSyncFolderCopy();
    });
    m_keepLocal = new QPushButton(m_conflictButtons);
    m_keepLocal->setObjectName(QStringLiteral("keepLocalButton"));
    connect(m_keepLocal, &QPushButton::clicked, this, [this] { m_store->sync().keepLocalVersion(); });
    m_mergeBoth = new QPushButton(m_conflictButtons);
    m_mergeBoth->setObjectName(QStringLiteral("mergeBothButton"));
    // Keeping both loses nothing: the prominent choice.
    m_mergeBoth->setDefault(true);
    connect(m_mergeBoth, &QPushButton::clicked, this, [this] { m_store->sync().mergeSyncHistories(); });
    auto *conflictLayout = new QHBoxLayout(m_conflictButtons);
    conflictLayout->setContentsMargins(0, 0, 0, 0);
    conflictLayout->setSpacing(6);
    conflictLayout->addWidget(m_useSyncFolderCopy);
    conflictLayout->addWidget(m_keepLocal);
    conflictLayout->addWidget(m_mergeBoth);

    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(8);
    right->addLayout(syncButtons);
    // The conflict choices sit right-aligned under the regular sync buttons.
    right->addWidget(m_conflictButtons, 0, Qt::AlignRight);
    right->addStretch(1);

    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The status column takes the spare width, leaving the buttons at their natural size.
    layout->addLayout(left, 1);
    layout->addLayout(right);
    return row;
}

void StorageSettingsTab::setFileReveal(std::shared_ptr<TrevalinFileReveal> reveal)
{
    // A null pointer is ignored, so m_reveal is never null and revealConfiguration calls it
    // without a check.
    if (reveal)
        m_reveal = std::move(reveal);
}

void StorageSettingsTab::setFolderChooser(FolderChooser chooser)
{
    // An empty function brings back the standard folder dialog in chooseSyncFolder.
    m_folderChooser = std::move(chooser);
}

QString StorageSettingsTab::syncStatusSymbol() const
{
    // Synced, local-only and connecting each get their own symbol; unavailable, failed and
    // conflict fall through to the warning symbol after the switch.
    switch (m_store->sync().state().kind()) {
    case TrevalinSyncState::Case::synced:
        return QStringLiteral("checkmark.syncfolder");
    case TrevalinSyncState::Case::localOnly:
        return QStringLiteral("externaldrive");
    case TrevalinSyncState::Case::connecting:
        return QStringLiteral("syncfolder");
    case TrevalinSyncState::Case::unavailable:
    case TrevalinSyncState::Case::failed:
    case TrevalinSyncState::Case::conflict:
        break;
    }
    return QStringLiteral("exclamationmark.syncfolder");
}

void StorageSettingsTab::refresh()
{
    const TrevalinSyncState &state = m_store->sync().state();
    m_statusIcon->setPixmap(
        symbolIcon(syncStatusSymbol()).pixmap(QSize(statusIconSize, statusIconSize), devicePixelRatioF()));
    // The symbol name is also kept as the dynamic property "symbol", so the shown symbol can be
    // read back by name.
    m_statusIcon->setProperty("symbol", syncStatusSymbol());
    m_statusTitle->setText(syncStatusTitle(state, m_texts.catalog()));
    const std::optional<QString> detail = syncStatusDetail(state, m_texts.catalog());
    m_statusDetail->setText(detail.value_or(QString()));
    // The text is cleared even when hidden, so an old message never shows up again; an empty
    // detail hides the label like a missing one.
    m_statusDetail->setVisible(detail.has_value() && !detail->isEmpty());

    const QString folder = m_store->sync().syncFolder();
    // An empty folder means no sync folder is set: its title and path are hidden and Stop is
    // disabled.
    m_syncFolderTitle->setVisible(!folder.isEmpty());
    m_syncFolderPath->setVisible(!folder.isEmpty());
    // Native separators for display: on Windows "C:/data/sync" shows as "C:\data\sync".
    m_syncFolderPath->setPath(QDir::toNativeSeparators(folder));
    m_stopSync->setEnabled(!folder.isEmpty());

    m_conflictButtons->setVisible(state.kind() == TrevalinSyncState::Case::conflict);

    // Both file paths are set on every refresh; setPath skips unchanged text, so this costs
    // little.
    m_dataPath->setPath(QDir::toNativeSeparators(m_store->files().dataFilePath()));
    m_configurationPath->setPath(QDir::toNativeSeparators(m_store->files().configurationFilePath()));
}

void StorageSettingsTab::refreshTexts()
{
    auto text = [this](const char *key) { return m_texts.text(QLatin1String(key)); };
    // Button texts go through literalMnemonicText; plain labels and tooltips take the text
    // unchanged.
    auto buttonText = [&](const char *key) { return literalMnemonicText(text(key)); };
    m_header->setTexts(text("settings.storage"), text("settings.storage.explanation"));
    m_privateSync->setText(text("settings.storage.privateSync"));
    m_syncFolderTitle->setText(text("settings.storage.syncFolder"));
    m_chooseSyncFolder->setText(buttonText("settings.storage.chooseSyncFolder"));
    m_chooseSyncFolder->setToolTip(plainToolTip(text("settings.storage.syncFolderExplanation")));
    m_stopSync->setText(buttonText("settings.storage.stopSync"));
    m_syncNow->setText(buttonText("settings.storage.syncNow"));
    m_useSyncFolderCopy->setText(buttonText("sync.conflict.useCloud"));
    m_keepLocal->setText(buttonText("sync.conflict.keepLocal"));
    m_mergeBoth->setText(buttonText("sync.conflict.mergeBoth"));
    m_dataTitle->setText(text("settings.storage.projectData"));
    m_chooseLocation->setText(buttonText("settings.storage.chooseLocation"));
    m_configurationTitle->setText(text("settings.storage.configuration"));
    m_showInFileManager->setText(buttonText("settings.storage.showFinder"));
    m_reload->setText(buttonText("settings.storage.reload"));
    m_privacyLink->setText(buttonText("settings.privacy"));
    m_supportLink->setText(buttonText("settings.support"));
    // The status title and detail come from the catalog inside refresh, so they follow a text
    // change only through this call.
    refresh();
}

void StorageSettingsTab::chooseSyncFolder()
{
    const QString title = m_texts.text(QStringLiteral("settings.storage.syncFolderPanelTitle"));
    const QString current = m_store->sync().syncFolder();
    // The dialog opens at the current sync folder, or at the home folder when none is set.
    const QString start = current.isEmpty() ? QDir::homePath() : current;
    const QString chosen = m_folderChooser
        ? m_folderChooser(this, title, start)
        : QFileDialog::getExistingDirectory(this, title, start, QFileDialog::ShowDirsOnly);
    // An empty result, from the dialog or a custom chooser, counts as cancel and changes nothing.
    if (chosen.isEmpty())
        return;
    m_store->sync().setSyncFolder(chosen);
    // Refreshed at once, so the new folder and the enabled Stop button show without waiting for a
    // signal.
    refresh();
}

void StorageSettingsTab::revealConfiguration()
{
    // The configuration path is read from the store at click time, so a path changed since the
    // last refresh is still the one revealed.
    m_reveal->revealFile(m_store->files().configurationFilePath());
}

void StorageSettingsTab::changeEvent(QEvent *event)
{
    // The status symbol is drawn in the text colour of the appearance.
    if (event->type() == QEvent::PaletteChange && m_statusIcon)
        refresh();
    QWidget::changeEvent(event);
}
