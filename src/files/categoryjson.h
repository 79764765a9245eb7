#pragma once

// Internal to the file codecs: categories appear in both files.

#include "files/jsondecoder.h"
#include "files/jsonwriter.h"
#include "model/trevalindocument.h"

void writeCategories(JsonWriter &writer, const QList<ProjectCategory> &categories);
bool decodeCategories(JsonDecoder &decoder, JsonDecoder::Element element, QList<ProjectCategory> &out);
