#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class CopyTexts;
class DocumentFiles;

// Help → About: the version (the one `trevalin --version` prints), the
// licence, the data folder with a way to open it, and where help is.
class AboutDialog final : public QDialog
{
    Q_OBJECT

public:
    AboutDialog(const CopyTexts *texts, const DocumentFiles *files, QWidget *parent = nullptr);

    // The folder holding the project file.
    QString dataFolder() const;

private:
    void refreshTexts();

    const CopyTexts *m_texts;
    const DocumentFiles *m_files;
    QLabel *m_name;
    QLabel *m_version;
    QLabel *m_licence;
    QLabel *m_folderTitle;
    QLabel *m_folder;
    QPushButton *m_openFolder;
    QPushButton *m_help;
    QDialogButtonBox *m_buttons;
};
