#pragma once

#include "config/trevalinconfig.h"
#include "platform/trevalinerror.h"

#include <QByteArray>
#include <QByteArrayView>

// The configuration file (TrevalinConfig.md): a short Markdown summary and the
// whole configuration as a JSON block inside an HTML comment, the only part
// read back. Texts are UTF-8 bytes.

inline constexpr char configurationBlockStartMarker[] = "<!-- TREVALIN_CONFIG_START";
inline constexpr char configurationBlockEndMarker[] = "TREVALIN_CONFIG_END -->";

TrevalinResult<QByteArray> renderConfigurationMarkdown(const TrevalinConfig &config);
// Fails on text that is not UTF-8, a missing block (missingDataBlock) or a
// block that does not decode. The calendar is returned as stored, unrepaired.
TrevalinResult<TrevalinConfig> parseConfigurationMarkdown(QByteArrayView text);
