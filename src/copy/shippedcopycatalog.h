#pragma once

#include "copy/trevalincopycatalog.h"

#include <QUrl>

class TrevalinAppInfo;

// The catalog the program starts with: the shipped "DefaultTrevalinCopy.json" merged over the
// built-in catalog, or the built-in catalog when that file is missing or unusable.
TrevalinCopyCatalog loadShippedCopyCatalog(const TrevalinAppInfo &appInfo);

// Where the remote catalog lives: the "TrevalinCopyURL" information value when it is a
// non-empty valid URL, else "/copy/en.json" on the product's web host.
QUrl copyCatalogURL(const TrevalinAppInfo &appInfo);
