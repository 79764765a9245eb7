#pragma once

// Internal to the file codecs: categories appear in both files.

#include "model/trevalindocument.h"
#include "files/jsondecoder.h"
#include "files/jsonwriter.h"

void writeCategories(JsonWriter &writer, const QList<ProjectCategory> &categories);
bool decodeCategories(JsonDecoder &decoder, JsonDecoder::Element element, QList<ProjectCategory> &out);
