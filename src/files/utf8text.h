#pragma once

// Internal to the file codecs: checks on raw UTF-8 file text.

#include "platform/trevalinerror.h"

#include <QByteArrayView>

bool isValidUtf8(QByteArrayView text);
// The failure of a file whose bytes are not UTF-8, treated like a damaged block.
TrevalinError notUtf8Error();
// The text without leading and trailing Unicode white space and line breaks.
QByteArrayView trimmedUtf8(QByteArrayView text);
