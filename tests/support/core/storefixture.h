/*
 * Builds a TrevalinStore environment over a QTemporaryDir, with an app folder and a home folder
 * inside it, in-memory device settings, a settable clock and local files. Tests change the public
 * fields first, then call start(), which copies them into a TrevalinStoreEnvironment. The static
 * write and read helpers and the render helpers plant or inspect the Markdown files the store
 * keeps under the app folder.
 */
#pragma once

#include "core/trevalinstore.h"
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "platform/localfilesystem.h"
#include "platform/trevalinappinfo.h"
#include "platform/trevalinclock.h"
#include "platform/trevalindevicesettings.h"
#include "platform/trevalinsavedialog.h"
#include "platform/trevalintimer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A store environment in a temporary folder: real files, in-memory user
// defaults, a settable clock and a copy refresh that cannot reach the network.
// Timers are the real ones unless a test hands in its own.
struct StoreFixture
{
    QTemporaryDir root;
    std::shared_ptr<InMemoryDeviceSettings> defaults = std::make_shared<InMemoryDeviceSettings>();
    std::shared_ptr<StaticAppInfo> appInfo = std::make_shared<StaticAppInfo>();
    std::shared_ptr<SettableClock> clock
        = std::make_shared<SettableClock>(QDateTime(QDate(2026, 12, 14), QTime(10, 30))); // a Monday
    // A shared pointer, so a test can put another TrevalinFileSystem here before start() and keep
    // its own handle to inspect it afterwards.
    std::shared_ptr<TrevalinFileSystem> fileSystem = std::make_shared<LocalFileSystem>();
    std::shared_ptr<TrevalinTimers> timers; // empty: the real ones
    QStringList arguments;

    StoreFixture()
    {
        // Port 9 on loopback refuses at once: the refresh fails silently and fast.
        appInfo->info.insert(QStringLiteral("TrevalinCopyURL"),
            QStringLiteral("http://127.0.0.1:9/copy/en.json"));
    }

    QString appFolder() const { return root.path() + QStringLiteral("/app"); }
    QString home() const { return root.path() + QStringLiteral("/home"); }
    QString dataPath() const { return appFolder() + QStringLiteral("/Trevalin.md"); }
    QString configPath() const { return appFolder() + QStringLiteral("/TrevalinConfig.md"); }

    // Reads the fields at call time, so changes made before start() take effect; the 500 ms
    // copyRefreshTimeout keeps a store from waiting long on the refresh.
    TrevalinStoreEnvironment environment() const
    {
        TrevalinStoreEnvironment environment;
        environment.fileSystem = fileSystem;
        environment.deviceSettings = defaults;
        environment.appInfo = appInfo;
        environment.clock = clock;
        environment.timers = timers;
        environment.applicationFolder = appFolder();
        environment.homeFolder = home();
        environment.arguments = arguments;
        environment.copyRefreshTimeout = std::chrono::milliseconds(500);
        return environment;
    }

    // Each call makes a new store over the same folders, so a second start() sees whatever the
    // first one saved, as a relaunch would.
    std::unique_ptr<TrevalinStore> start(bool persistence = true) const
    {
        return std::make_unique<TrevalinStore>(std::nullopt, std::nullopt, persistence, environment());
    }

    static void write(const QString &path, const QByteArray &bytes)
    {
        // Creates missing parent folders, so a test can plant files under the app folder before
        // any store has made it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // On failure QVERIFY records it and returns from this void helper, so nothing is written.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        // A missing or unreadable file reads as empty bytes rather than an error.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TrevalinDocument documentOnDisk() const
    {
        const auto parsed = parseDataMarkdown(read(dataPath()));
        // When parsing fails the result is a default document, so a comparison against it fails
        // instead of the test stopping on an error.
        return parsed ? parsed.value() : TrevalinDocument {};
    }

    TrevalinConfig configOnDisk() const
    {
        const auto parsed = parseConfigurationMarkdown(read(configPath()));
        return parsed ? parsed.value() : TrevalinConfig {};
    }

    static QByteArray render(const TrevalinConfig &config)
    {
        // Gives the bytes the configuration codec renders, to write a config file in the store's
        // format or to compare with one on disk.
        return renderConfigurationMarkdown(config).value();
    }
    static QByteArray render(const TrevalinDocument &document, const TrevalinConfig &config)
    {
        // Rendering the data file needs the configuration's statuses along with the document's
        // categories and projects.
        return renderDataMarkdown(document.categories, document.projects, config.statuses).value();
    }
};
