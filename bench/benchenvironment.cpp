/*
 * Assembles the store environments the benchmark runs on. benchStoreEnvironment points one folder
 * at the real file system, in-memory settings, the system clock and a fixed copy address.
 * useSettingsFileIn then replaces the settings with the file-backed kind, so it must be called
 * after the environment is built and before a store is made from it.
 */
#include "benchenvironment.h"

#include "platform/localfilesystem.h"
#include "platform/trevalinappinfo.h"
#include "platform/trevalinclock.h"
#include "platform/trevalindevicesettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

TrevalinStoreEnvironment benchStoreEnvironment(const QString &folder)
{
    auto appInfo = std::make_shared<StaticAppInfo>();
    // Port 9 on loopback refuses at once: the start-up copy refresh never leaves the machine.
    appInfo->info.insert(QStringLiteral("TrevalinCopyURL"), QStringLiteral("http://127.0.0.1:9/copy/en.json"));
    TrevalinStoreEnvironment environment;
    environment.fileSystem = std::make_shared<LocalFileSystem>();
    environment.deviceSettings = std::make_shared<InMemoryDeviceSettings>();
    environment.appInfo = appInfo;
    environment.clock = std::make_shared<SystemClock>();
    environment.applicationFolder = folder;
    environment.homeFolder = folder;
    // Saves as the application saves: journalled, the files rewritten off the click.
    environment.saveDelay = TrevalinStoreEnvironment::applicationSaveDelay;
    return environment;
}

void useSettingsFileIn(TrevalinStoreEnvironment &environment, const QString &folder)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Trevalin"));
    QCoreApplication::setApplicationName(QStringLiteral("Trevalin"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder + QStringLiteral("/config"));
    // QSettings() with no arguments now resolves to the names set above under the new path.
    // Removing that file gives each run empty settings.
    QFile::remove(QSettings().fileName());
    environment.deviceSettings = std::make_shared<SettingsFileDeviceSettings>();
}
