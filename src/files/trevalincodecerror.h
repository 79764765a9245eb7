#pragma once

#include "platform/trevalinerror.h"

// Failures of the Markdown file codecs other than JSON decoding errors.
enum class TrevalinCodecError { missingDataBlock };

// The error of its kind ("error.codec.missingDataBlock").
TrevalinError codecError(TrevalinCodecError error);
