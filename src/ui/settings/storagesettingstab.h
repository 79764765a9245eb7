#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class CopyTexts;
class PathLabel;
class QLabel;
class QPushButton;
class QToolButton;
class SettingsHeader;
class TrevalinFileReveal;
class TrevalinStore;

// The Storage tab: where the two files live, the sync status and the storage
// and sync commands. It shows the store's state and triggers its operations.
class StorageSettingsTab final : public QWidget
{
    Q_OBJECT

public:
    // Returns the chosen folder, or an empty text when the user cancelled.
    using FolderChooser
        = std::function<QString(QWidget *parent, const QString &title, const QString &startFolder)>;

    explicit StorageSettingsTab(TrevalinStore *store, QWidget *parent = nullptr);
    ~StorageSettingsTab() override;

    // Tests record the reveal and answer the folder dialog.
    void setFileReveal(std::shared_ptr<TrevalinFileReveal> reveal);
    void setFolderChooser(FolderChooser chooser);

    // The icon name shown for the store's current sync state.
    QString syncStatusSymbol() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void refreshTexts();
    void chooseSyncFolder();
    void revealConfiguration();
    QWidget *buildSyncRow(QWidget *parent);

    TrevalinStore *m_store;
    const CopyTexts &m_texts; // the store's, for the texts alone
    std::shared_ptr<TrevalinFileReveal> m_reveal;
    FolderChooser m_folderChooser;

    SettingsHeader *m_header = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_statusTitle = nullptr;
    QLabel *m_privateSync = nullptr;
    QLabel *m_statusDetail = nullptr;
    QLabel *m_syncFolderTitle = nullptr;
    PathLabel *m_syncFolderPath = nullptr;
    QPushButton *m_chooseSyncFolder = nullptr;
    QPushButton *m_stopSync = nullptr;
    QPushButton *m_syncNow = nullptr;
    QWidget *m_conflictButtons = nullptr;
    QPushButton *m_useSyncFolderCopy = nullptr;
    QPushButton *m_keepLocal = nullptr;
    QPushButton *m_mergeBoth = nullptr;
    QLabel *m_dataTitle = nullptr;
    PathLabel *m_dataPath = nullptr;
    QPushButton *m_chooseLocation = nullptr;
    QLabel *m_configurationTitle = nullptr;
    PathLabel *m_configurationPath = nullptr;
    QPushButton *m_showInFileManager = nullptr;
    QPushButton *m_reload = nullptr;
    QToolButton *m_privacyLink = nullptr;
    QToolButton *m_supportLink = nullptr;
};
