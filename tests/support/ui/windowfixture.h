/*
 * Builds a main window for UI tests on a real store in a temporary folder, with a clock at 14
 * December 2026 10:30, a fault-injecting file system and a scripted save dialog. A test calls open
 * with a document, which creates the store from it and then the window; openWindow alone opens a
 * window on the store already there. The helpers then find rows, cells and projects, and read the
 * data file back as bytes or parsed.
 */
#pragma once

#include "config/trevalinconfig.h"
#include "core/trevalinstore.h"
#include "files/datamarkdowncodec.h"
#include "platform/trevalinappinfo.h"
#include "platform/trevalinclock.h"
#include "platform/trevalindevicesettings.h"
#include "support/faultyfilesystem.h"
#include "support/scriptedsavedialog.h"
#include "support/settle.h"
#include "ui/app/trevalinmainwindow.h"
#include "ui/matrix/daycell.h"
#include "ui/matrix/matrixrowsview.h"
#include "ui/matrix/trevalinview.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

// A day of December 2026, the month the window fixture's clock stands in.
inline QDateTime day(int dayOfMonth)
{
    // Midnight of the given December day in local time, the value cell() hands to
    // DayCell::identity.
    return QDateTime(QDate(2026, 12, dayOfMonth), QTime(0, 0));
}

// A main window on a store in a temporary folder (real files), with a
// settable clock on Monday 14 December 2026. The calendar shows 7 to 21
// December: column 7 is today.
struct WindowFixture
{
    QTemporaryDir root;
    std::shared_ptr<SettableClock> clock
        = std::make_shared<SettableClock>(QDateTime(QDate(2026, 12, 14), QTime(10, 30)));
    std::shared_ptr<StaticAppInfo> appInfo = std::make_shared<StaticAppInfo>();
    std::shared_ptr<FaultyFileSystem> fileSystem = std::make_shared<FaultyFileSystem>();
    ScriptedSaveDialog saveDialog;
    std::unique_ptr<TrevalinStore> store;
    std::unique_ptr<TrevalinMainWindow> window;
    // New ids for each fixture; sampleDocument uses them for its projects and category, so tests
    // name rows through these fields.
    QUuid alpha = QUuid::createUuid();
    QUuid beta = QUuid::createUuid();
    QUuid bold = QUuid::createUuid();
    QUuid work = QUuid::createUuid();

    WindowFixture()
    {
        // Port 9 on loopback refuses at once: the copy refresh fails fast and silently.
        appInfo->info.insert(QStringLiteral("TrevalinCopyURL"),
            QStringLiteral("http://127.0.0.1:9/copy/en.json"));
    }

    // Inside the application folder that environment() sets, and the path the configuration in
    // open() is built from, so bytesOnDisk and documentOnDisk read what the store saves.
    QString dataPath() const { return root.path() + QStringLiteral("/app/Trevalin.md"); }

    TrevalinStoreEnvironment environment(const QStringList &arguments = {}) const
    {
        TrevalinStoreEnvironment environment;
        environment.fileSystem = fileSystem;
        // A new device settings object on every call, so each store built from environment()
        // starts with none saved.
        environment.deviceSettings = std::make_shared<InMemoryDeviceSettings>();
        environment.appInfo = appInfo;
        environment.clock = clock;
        environment.applicationFolder = root.path() + QStringLiteral("/app");
        environment.homeFolder = root.path();
        environment.arguments = arguments;
        // Bounds the copy refresh aimed at the refusing port in the constructor to 300 ms.
        environment.copyRefreshTimeout = std::chrono::milliseconds(300);
        return environment;
    }

    // Alpha (category Work) with progress on the 13th and a note; Beta and
    // a project whose name looks like markup, both without category.
    TrevalinDocument sampleDocument() const
    {
        TrevalinDocument document;
        document.categories = { { work, QStringLiteral("Work"), { QStringLiteral("blue") } } };
        TrackedProject first { alpha, QStringLiteral("Alpha"), work, {} };
        first.entries.insert(QStringLiteral("2026-12-13"),
            { { QStringLiteral("in-progress") }, QStringLiteral("Met the team") });
        document.projects = { first, { beta, QStringLiteral("Beta"), std::nullopt, {} },
            { bold, QStringLiteral("<b>bold</b>"), std::nullopt, {} } };
        return document;
    }

    void open(const TrevalinDocument &document, bool show = true)
    {
        // The document's categories are copied into the configuration and onboarding is marked
        // completed before the store is built from both.
        TrevalinConfig config = defaultConfiguration(dataPath());
        config.categories = document.categories;
        config.onboardingCompleted = true;
        store = std::make_unique<TrevalinStore>(document, config, true, environment());
        openWindow(show);
    }

    void openWindow(bool show = true)
    {
        // The dialog is set before the window exists, so every save location the store's files ask
        // for comes from saveDialog.
        store->files().setSaveDialog(&saveDialog);
        window = std::make_unique<TrevalinMainWindow>(store.get());
        window->move(40, 40);
        if (show) {
            window->show();
            window->activateWindow();
            // QVERIFY returns from openWindow on failure, so settle is skipped and the caller goes
            // on with the failure recorded.
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
        }
        // Runs pending layouts so cellRect and cellCenter give laid-out positions straight after
        // opening.
        settle();
    }

    TrevalinView *view() const { return window->view(); }
    MatrixRowsView *rows() const { return view()->rowsView(); }
    QPoint cellCenter(int row, int column) const { return rows()->cellRect(row, column).center(); }
    CellSelection cell(const QUuid &project, int dayOfMonth) const
    {
        return DayCell::identity(project, day(dayOfMonth));
    }
    const TrackedProject *project(const QUuid &id) const
    {
        // Linear search by id; nullptr when no project has it.
        for (const TrackedProject &candidate : store->document().projects) {
            if (candidate.id == id)
                return &candidate;
        }
        return nullptr;
    }
    QByteArray bytesOnDisk() const
    {
        QFile file(dataPath());
        // A missing or unreadable file gives empty bytes, the same as an empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    TrevalinDocument documentOnDisk() const
    {
        QFile file(dataPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // A missing file and one that does not parse both give an empty document, so here they
        // cannot be told from an empty one.
        const auto parsed = parseDataMarkdown(file.readAll());
        return parsed ? parsed.value() : TrevalinDocument {};
    }
};
