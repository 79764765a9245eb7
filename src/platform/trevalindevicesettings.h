#pragma once

#include "platform/trevalinerror.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

// Values that belong to this computer, not to the data files: sync
// bookkeeping, the chosen data file, the sync folder (keys in storednames.h).
class TrevalinDeviceSettings
{
public:
    virtual ~TrevalinDeviceSettings() = default;
    virtual QVariant value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
    // Whether the last setValue or remove reached the settings store. A
    // failed write keeps the value for this run only, so callers ask.
    virtual TrevalinResult<void> lastWriteResult() const = 0;
};

// Per-user settings file (~/.config/Trevalin/Trevalin.conf). Writes the
// file refused are held here, read back from here and written again with
// the next change.
class SettingsFileDeviceSettings final : public TrevalinDeviceSettings
{
public:
    QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    TrevalinResult<void> lastWriteResult() const override;

private:
    void writeHeld();

    QHash<QString, QVariant> m_held; // an invalid value is a removal
    std::optional<TrevalinError> m_lastWriteError;
};

// Kept in memory only: tests and previews.
class InMemoryDeviceSettings final : public TrevalinDeviceSettings
{
public:
    QVariant value(const QString &key) const override { return m_values.value(key); }
    void setValue(const QString &key, const QVariant &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }
    TrevalinResult<void> lastWriteResult() const override { return {}; }

private:
    QHash<QString, QVariant> m_values;
};
