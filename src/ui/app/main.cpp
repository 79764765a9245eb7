#include "core/trevalinstore.h"
#include "platform/singleinstance.h"
#include "ui/app/appearance.h"
#include "ui/app/filedialogsavepanel.h"
#include "ui/app/trevalinmainwindow.h"

#include "copy/shippedcopycatalog.h"
#include "platform/trevalinappinfo.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

namespace {

bool isDemoLaunch(const QStringList &arguments)
{
    return arguments.contains(QStringLiteral("--demo")) || arguments.contains(QStringLiteral("--demo-large"));
}

} // namespace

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

    TrevalinStoreEnvironment environment = TrevalinStoreEnvironment::system(QCoreApplication::arguments());

    // Two processes saving the same files would lose each other's changes:
    // a second launch brings the first window forward instead. Demo mode
    // writes nothing and may run beside the real one.
    SingleInstance instance(environment.applicationFolder);
    if (!isDemoLaunch(environment.arguments)) {
        const TrevalinResult<SingleInstance::Role> role = instance.claim();
        if (role && role.value() == SingleInstance::Role::secondary) {
            if (instance.activateFirstInstance())
                return 0;
            const TrevalinCopyCatalog copy = loadShippedCopyCatalog(*environment.appInfo);
            QMessageBox message(QMessageBox::Warning, copyText(QStringLiteral("app.alreadyRunning.title"), copy),
                copyText(QStringLiteral("app.alreadyRunning.message"), copy), QMessageBox::Ok);
            message.setTextFormat(Qt::PlainText);
            message.exec();
            return 1;
        }
    }

    // One store for the whole run; it outlives every window.
    TrevalinStore store(std::nullopt, std::nullopt, true, std::move(environment));
    FileDialogSavePanel savePanel;
    store.setSavePanel(&savePanel);

    TrevalinMainWindow window(&store);
    savePanel.setParentWidget(&window);
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.show();
    return QApplication::exec();
}
