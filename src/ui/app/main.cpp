#include "core/trevalinstore.h"
#include "ui/app/filedialogsavepanel.h"
#include "ui/app/trevalinmainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Before the first QSettings: per-device values live in ~/.config/Trevalin/.
    QApplication::setOrganizationName(QStringLiteral("Trevalin"));
    QApplication::setApplicationName(QStringLiteral("Trevalin"));
    QApplication::setDesktopFileName(QStringLiteral("trevalin"));

    // One store for the whole run; it outlives every window.
    TrevalinStore store(std::nullopt, std::nullopt, true,
        TrevalinStoreEnvironment::system(QCoreApplication::arguments()));
    FileDialogSavePanel savePanel;
    store.setSavePanel(&savePanel);

    TrevalinMainWindow window(&store);
    savePanel.setParentWidget(&window);
    window.show();
    return QApplication::exec();
}
