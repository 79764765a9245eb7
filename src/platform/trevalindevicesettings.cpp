#include "platform/trevalindevicesettings.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

// QSettings keeps a failed write in memory and says so only through its
// status, and a file it may not create is skipped without any status at all.
std::optional<TrevalinError> writeFailure(QSettings &settings)
{
    settings.sync();
    if (settings.status() == QSettings::NoError && settings.isWritable())
        return std::nullopt;
    return TrevalinError(u"error.settings.write"_s, { { u"path"_s, settings.fileName() } });
}

} // namespace

QVariant SettingsFileDeviceSettings::value(const QString &key) const
{
    if (const auto held = m_held.constFind(key); held != m_held.cend())
        return *held;
    return QSettings().value(key);
}

void SettingsFileDeviceSettings::setValue(const QString &key, const QVariant &value)
{
    m_held.insert(key, value);
    writeHeld();
}

void SettingsFileDeviceSettings::remove(const QString &key)
{
    m_held.insert(key, QVariant());
    writeHeld();
}

void SettingsFileDeviceSettings::writeHeld()
{
    QSettings settings;
    for (auto it = m_held.cbegin(); it != m_held.cend(); ++it) {
        if (it.value().isValid())
            settings.setValue(it.key(), it.value());
        else
            settings.remove(it.key());
    }
    m_lastWriteError = writeFailure(settings);
    if (!m_lastWriteError)
        m_held.clear();
}

TrevalinResult<void> SettingsFileDeviceSettings::lastWriteResult() const
{
    if (m_lastWriteError)
        return *m_lastWriteError;
    return {};
}
