#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The remote files as the sync engine found them; a missing file has no value.
struct TrevalinCloudSnapshot
{
    std::optional<QByteArray> dataMarkdown; // UTF-8 text
    std::optional<QByteArray> configurationMarkdown;
    std::optional<QString> revision;
    friend bool operator==(const TrevalinCloudSnapshot &, const TrevalinCloudSnapshot &) = default;
};
