/*
 * Serves the resources compiled into the program. Info values come from one JSON file, parsed on
 * the first call and kept for the rest of the run; resource bytes are read afresh on every call.
 */
#include "platform/trevalinappinfo.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

QVariant ResourceAppInfo::infoValue(const QString &key) const
{
    // If the file cannot be opened or its JSON does not parse, this holds an empty object, so
    // every key reads as absent.
    static const QJsonObject info = [] {
        QFile file(QStringLiteral(":/resources/TrevalinInfo.json"));
        if (!file.open(QIODevice::ReadOnly))
            return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    if (!info.contains(key))
        return {};
    return info.value(key).toVariant();
}

std::optional<QByteArray> ResourceAppInfo::resource(const QString &fileName) const
{
    QFile file(QStringLiteral(":/resources/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}
