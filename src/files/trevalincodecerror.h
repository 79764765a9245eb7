#pragma once

#include "platform/trevalinerror.h"

// Failures of the Markdown file codecs other than JSON decoding errors.
enum class TrevalinCodecError { missingDataBlock };

// The error with its user-visible description, always the built-in English
// text ("error.codec.missingDataBlock").
TrevalinError codecError(TrevalinCodecError error);
