#pragma once

#include "copy/trevalincopycatalog.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>

// Reading catalog JSON and combining catalogs.

// Strict: the four top-level keys are required (extra keys are ignored), every text must be
// a string and every graphic kind a known name; "plurals" may be left out, but where present every
// entry must be whole; anything else makes the whole catalog unusable.
std::optional<TrevalinCopyCatalog> decodeCopyCatalog(QByteArrayView json);

// `overlay` over `base`: the larger version, a non-empty locale, every non-empty text or
// graphic value of the overlay, and each of its plural entries whole (a reworded text without
// forms drops the base's forms).
TrevalinCopyCatalog mergeCopyCatalogs(const TrevalinCopyCatalog &base, const TrevalinCopyCatalog &overlay);

// The picture of an onboarding page: the catalog's entry, else the built-in one, else a grid symbol.
TrevalinOnboardingGraphic
onboardingGraphicFor(const QString &key, const QHash<QString, TrevalinOnboardingGraphic> &graphics);
