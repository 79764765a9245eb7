// Per-device settings on a folder that cannot be written: every write must
// report the failure instead of vanishing, and the value holds for the run.
// The superuser writes through permissions, so there the folder is made
// read-only by a read-only bind mount in a private mount namespace.
#include "platform/trevalindevicesettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Set by main when root got a private mount namespace; ReadOnlyFolder reads it.
bool privateMountNamespace = false;

// Makes a folder read-only for this process while it lives.
class ReadOnlyFolder
{
public:
    // A normal user drops the owner's write bit; root, whom permissions don't stop, bind-mounts
    // the folder onto itself and remounts it read-only. The comma operator sets m_mounted once the
    // bind has succeeded, so makeWritable still unmounts it if the read-only remount fails.
    explicit ReadOnlyFolder(const QString &path) : m_path(path), m_native(QFile::encodeName(path))
    {
        if (::geteuid() != 0) {
            m_ready = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        } else if (!privateMountNamespace) {
            m_problem = QStringLiteral("no private mount namespace for a read-only mount");
        } else if (::mount(m_native.constData(), m_native.constData(), nullptr, MS_BIND, nullptr) != 0
            || (m_mounted = true,
                ::mount(nullptr, m_native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)
                    != 0)) {
            // errno comes from whichever mount call failed.
            m_problem = QString::fromLocal8Bit(std::strerror(errno));
        } else {
            m_ready = true;
        }
        // Whatever the means, a file must now fail to appear there.
        if (m_ready) {
            QFile probe(path + QStringLiteral("/probe"));
            // Ready only if creating a file there fails; a probe that did get created is removed.
            m_ready = !probe.open(QIODevice::WriteOnly);
            if (!m_ready)
                m_problem = QStringLiteral("the folder is still writable");
            probe.remove();
        }
    }
    // Undoes the change if the test returns or skips first; makeWritable can run twice, since it
    // clears m_mounted.
    ~ReadOnlyFolder() { makeWritable(); }
    Q_DISABLE_COPY_MOVE(ReadOnlyFolder)

    bool ready() const { return m_ready; }
    QString problem() const { return m_problem; }
    // MNT_DETACH unmounts even while the folder is in use; owner permissions go back to read,
    // write and search whichever means was used.
    void makeWritable()
    {
        if (m_mounted)
            ::umount2(m_native.constData(), MNT_DETACH);
        m_mounted = false;
        QFile::setPermissions(m_path,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

private:
    QString m_path;
    QByteArray m_native;
    bool m_mounted = false;
    bool m_ready = false;
    QString m_problem;
};

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class DeviceSettingsTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void writesReachTheFile();
    void readOnlyFolderFailsEveryWrite_data();
    void readOnlyFolderFailsEveryWrite();

private:
    QTemporaryDir m_config;
    // Matches the organization and application names set in initTestCase, under the path QSettings
    // is pointed at.
    QString folder() const { return m_config.path() + QStringLiteral("/Trevalin"); }
    QString file() const { return folder() + QStringLiteral("/Trevalin.conf"); }
};

void DeviceSettingsTest::initTestCase()
{
    QVERIFY(m_config.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("Trevalin"));
    QCoreApplication::setApplicationName(QStringLiteral("Trevalin"));
    // Sends user-scope native settings into the temporary folder, so no real settings file is
    // touched.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
}

// Each test and data row starts with an empty, writable settings folder.
void DeviceSettingsTest::init()
{
    QDir(folder()).removeRecursively();
    QVERIFY(QDir().mkpath(folder()));
}

void DeviceSettingsTest::writesReachTheFile()
{
    SettingsFileDeviceSettings defaults;
    defaults.setValue(QStringLiteral("TrevalinHasUnsyncedChanges"), true);
    QVERIFY(defaults.lastWriteResult().ok());
    // A default QSettings resolves to the same file the checks read.
    QCOMPARE(QSettings().fileName(), file());
    QVERIFY(read(file()).contains("TrevalinHasUnsyncedChanges=true"));
    defaults.remove(QStringLiteral("TrevalinHasUnsyncedChanges"));
    QVERIFY(defaults.lastWriteResult().ok());
    QVERIFY(!read(file()).contains("TrevalinHasUnsyncedChanges"));
}

void DeviceSettingsTest::readOnlyFolderFailsEveryWrite_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("removing");
    QTest::newRow("first value, no file yet") << false << false;
    QTest::newRow("changed value, file present") << true << false;
    QTest::newRow("removed value, file present") << true << true;
}

// With the folder read-only, one set or remove must report an error naming the file, keep the new
// value in memory, leave the file untouched, and store it all once the folder is writable again.
void DeviceSettingsTest::readOnlyFolderFailsEveryWrite()
{
    QFETCH(bool, fileExists);
    QFETCH(bool, removing);
    const QString key = QStringLiteral("TrevalinHasUnsyncedChanges");
    const QString other = QStringLiteral("TrevalinLastSyncedRevision");
    SettingsFileDeviceSettings defaults;
    if (fileExists) {
        // Writes the key and a second value, so the file exists before the folder is locked.
        defaults.setValue(key, false);
        defaults.setValue(other, QStringLiteral("r1"));
        QVERIFY(defaults.lastWriteResult().ok());
    }
    const QByteArray before = read(file());

    ReadOnlyFolder readOnly(folder());
    // Skipped, for example as root without a private mount namespace, when the folder can't be
    // made read-only.
    if (!readOnly.ready())
        QSKIP(qPrintable(readOnly.problem()));
    if (removing)
        defaults.remove(key);
    else
        defaults.setValue(key, true);
    const TrevalinResult<void> written = defaults.lastWriteResult();
    QVERIFY(!written);
    QVERIFY2(written.error().inEnglish().contains(file()), qPrintable(written.error().inEnglish()));
    // Held for this run, and the file as it was.
    QCOMPARE(defaults.value(key), removing ? QVariant() : QVariant(true));
    QCOMPARE(read(file()), before);
    // With no file before, none may appear.
    QCOMPARE(QFile::exists(file()), fileExists);

    // Once the folder can be written again, the next write stores what was held.
    readOnly.makeWritable();
    // A write of an unrelated key, once the folder is writable, must also store the held key.
    defaults.setValue(QStringLiteral("TrevalinSyncFolder"), QString());
    QVERIFY(defaults.lastWriteResult().ok());
    // The file is read directly as INI, where values come back as strings, so true reads as
    // "true".
    QSettings onDisk(file(), QSettings::IniFormat);
    QCOMPARE(onDisk.value(key), removing ? QVariant() : QVariant(QStringLiteral("true")));
    if (fileExists)
        QCOMPARE(onDisk.value(other), QVariant(QStringLiteral("r1")));
}

// Only root tries the namespace; if unshare or making mounts private fails, the flag stays false
// and root's read-only rows are skipped. Private propagation keeps the bind mounts from reaching
// other namespaces.
int main(int argc, char **argv)
{
    // Before any thread starts, so the read-only mounts vanish with the process.
    if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0
        && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        privateMountNamespace = true;
    QCoreApplication application(argc, argv);
    DeviceSettingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicesettings.moc"
