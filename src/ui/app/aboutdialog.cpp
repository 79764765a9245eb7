/*
 * Builds the About dialog's labels and buttons once, then fills their texts in refreshTexts. That
 * runs at construction and again whenever the copy catalog changes, so a language switch updates
 * an open dialog. The data folder is derived from the project file's path each time it is shown or
 * opened, not stored.
 */
#include "ui/app/aboutdialog.h"

#include "copy/copytexts.h"
#include "copy/trevalinwebsite.h"
#include "core/documentfiles.h"
#include "platform/trevalinversion.h"
#include "ui/common/plaintext.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

AboutDialog::AboutDialog(const CopyTexts *texts, const DocumentFiles *files, QWidget *parent)
    : QDialog(parent), m_texts(texts), m_files(files)
{
    setObjectName(QStringLiteral("aboutDialog"));
    // Each label is selectable, so the version and the folder path can be copied.
    auto plainLabel = [this](const char *name) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        // Paths and catalog texts are shown as written.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return label;
    };
    m_name = plainLabel("aboutName");
    QFont big = m_name->font();
    // The product name is drawn at one and a half times the default size, so 10 pt becomes 15 pt.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    m_name->setFont(big);
    m_version = plainLabel("aboutVersion");
    m_licence = plainLabel("aboutLicence");
    m_folderTitle = plainLabel("aboutFolderTitle");
    QFont bold = m_folderTitle->font();
    bold.setBold(true);
    m_folderTitle->setFont(bold);
    m_folder = plainLabel("aboutFolder");

    m_openFolder = new QPushButton(this);
    m_openFolder->setObjectName(QStringLiteral("aboutOpenFolder"));
    // The folder is worked out at click time, so it follows the project file's current location.
    connect(m_openFolder, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(dataFolder()));
    });
    m_help = new QPushButton(this);
    m_help->setObjectName(QStringLiteral("aboutHelp"));
    connect(m_help, &QPushButton::clicked, this, [] {
        QDesktopServices::openUrl(trevalinWebsiteURL(QStringLiteral("/help/")));
    });

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The style's full-colour picture would sit beside one-colour icons.
    m_buttons->button(QDialogButtonBox::Close)->setIcon(QIcon());
    // Close has the reject role, so it closes the dialog the same way Escape does.
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *actions = new QHBoxLayout;
    actions->addWidget(m_openFolder);
    actions->addWidget(m_help);
    // The stretch keeps both buttons at the left edge.
    actions->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->addWidget(m_name);
    layout->addWidget(m_version);
    layout->addWidget(m_licence);
    layout->addSpacing(12);
    layout->addWidget(m_folderTitle);
    layout->addWidget(m_folder);
    layout->addLayout(actions);
    layout->addSpacing(8);
    layout->addWidget(m_buttons);
    setMinimumWidth(420);

    connect(m_texts, &CopyTexts::copyChanged, this, &AboutDialog::refreshTexts);
    refreshTexts();
}

QString AboutDialog::dataFolder() const
{
    // absolutePath drops the file name, so "/home/x/data.md" gives "/home/x".
    return QFileInfo(m_files->dataFilePath()).absolutePath();
}

void AboutDialog::refreshTexts()
{
    const QString version = trevalinVersion();
    setWindowTitle(m_texts->text(QStringLiteral("about.title")));
    // The product name is not translated.
    m_name->setText(QStringLiteral("Trevalin"));
    m_version->setText(
        m_texts->text(QStringLiteral("about.version"), { { QStringLiteral("version"), version } }));
    m_licence->setText(m_texts->text(QStringLiteral("about.licence")));
    m_folderTitle->setText(m_texts->text(QStringLiteral("about.dataFolder")));
    // Native separators show backslashes on Windows.
    m_folder->setText(QDir::toNativeSeparators(dataFolder()));
    m_openFolder->setText(menuText(m_texts->text(QStringLiteral("about.openDataFolder"))));
    m_help->setText(menuText(m_texts->text(QStringLiteral("about.help"))));
}
