#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class TrevalinStore;

// Help → About: the version (the one `trevalin --version` prints), the
// licence, the data folder with a way to open it, and where help is.
class AboutDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(TrevalinStore *store, QWidget *parent = nullptr);

    // The folder holding the project file.
    QString dataFolder() const;

private:
    void refreshTexts();

    TrevalinStore *m_store;
    QLabel *m_name;
    QLabel *m_version;
    QLabel *m_licence;
    QLabel *m_folderTitle;
    QLabel *m_folder;
    QPushButton *m_openFolder;
    QPushButton *m_help;
    QDialogButtonBox *m_buttons;
};
