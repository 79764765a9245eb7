#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

// Application information values ("TrevalinCopyURL", "TrevalinDemoProjectCount")
// and shipped resources ("DefaultTrevalinConfig.md", "DefaultTrevalinCopy.json").
class TrevalinAppInfo
{
public:
    virtual ~TrevalinAppInfo() = default;
    // An invalid QVariant when the key is absent.
    virtual QVariant infoValue(const QString &key) const = 0;
    // The bytes of a shipped resource, by file name; nothing when absent or unreadable.
    virtual std::optional<QByteArray> resource(const QString &fileName) const = 0;
};

// Reads the resources compiled into the program (":/resources/...") and the
// information values of ":/resources/TrevalinInfo.json".
class ResourceAppInfo final : public TrevalinAppInfo
{
public:
    QVariant infoValue(const QString &key) const override;
    std::optional<QByteArray> resource(const QString &fileName) const override;
};

// Values given directly: tests.
class StaticAppInfo final : public TrevalinAppInfo
{
public:
    QHash<QString, QVariant> info;
    QHash<QString, QByteArray> resources;

    QVariant infoValue(const QString &key) const override { return info.value(key); }
    std::optional<QByteArray> resource(const QString &fileName) const override
    {
        const auto found = resources.constFind(fileName);
        if (found == resources.cend())
            return std::nullopt;
        return *found;
    }
};
