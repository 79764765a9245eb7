/*
 * Stores device-local values in the application's QSettings. It opens a fresh QSettings for each
 * call and syncs after every change, so the change reaches storage at once.
 */
#include "platform/trevalinuserdefaults.h"

#include <QSettings>

QVariant SettingsUserDefaults::value(const QString &key) const
{
    return QSettings().value(key);
}

void SettingsUserDefaults::setValue(const QString &key, const QVariant &value)
{
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
}

void SettingsUserDefaults::remove(const QString &key)
{
    QSettings settings;
    settings.remove(key);
    settings.sync();
}
