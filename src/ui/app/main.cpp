#include "core/trevalinstore.h"
#include "ui/app/appearance.h"
#include "ui/app/filedialogsavepanel.h"
#include "ui/app/trevalinmainwindow.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // Before the first QSettings: per-device values live in ~/.config/Trevalin/.
    QApplication::setOrganizationName(QStringLiteral("Trevalin"));
    QApplication::setApplicationName(QStringLiteral("Trevalin"));
    // Matches the desktop entry, so Wayland shells find the launcher and icon.
    QApplication::setDesktopFileName(QStringLiteral("app.trevalin.Trevalin"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("app.trevalin.Trevalin"),
        QIcon(QStringLiteral(":/resources/icons/app.trevalin.Trevalin.svg"))));

    // Light or dark follows the desktop, also where only the settings portal says so.
    Appearance appearance;
    appearance.followDesktop();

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
