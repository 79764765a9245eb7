/*
 * Declares the device-local key-value store as a three-call interface with two implementations:
 * one on the per-user QSettings file, and one on an in-memory hash that starts empty and is lost
 * with the object.
 */
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

// Device-local values: "TrevalinLastSyncedRevision", "TrevalinHasUnsyncedChanges",
// "TrevalinDataFileSecurityBookmark", "TrevalinSyncFolder".
class TrevalinUserDefaults
{
public:
    virtual ~TrevalinUserDefaults() = default;
    virtual QVariant value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
};

// Per-user settings file (~/.config/Trevalin/Trevalin.conf).
class SettingsUserDefaults final : public TrevalinUserDefaults
{
public:
    QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
};

// Kept in memory only: tests and previews.
class InMemoryUserDefaults final : public TrevalinUserDefaults
{
public:
    // A key that was never set, or was removed, gives an invalid QVariant.
    QVariant value(const QString &key) const override { return m_values.value(key); }
    // Setting a key again replaces its value.
    void setValue(const QString &key, const QVariant &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }

private:
    QHash<QString, QVariant> m_values;
};
