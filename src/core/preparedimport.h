#pragma once

#include "core/importplan.h"
#include "platform/trevalinerror.h"

#include <QString>

class CopyTexts;
class TrevalinFileSystem;
class TrevalinStore;

// A file to import, read and planned against the store's data, with the
// summary a person reads before anything is written. File → Import… and
// `trevalin import` both start here and finish with TrevalinStore::importDays.
struct PreparedImport
{
    QString fileName; // the file's name, without its folder
    ImportPlan plan;

    static TrevalinResult<PreparedImport>
    read(const QString &path, const TrevalinStore &store, const TrevalinFileSystem &fileSystem);

    // Whether importing would write anything.
    bool changesSomething() const;
    QString title(const CopyTexts &texts) const;
    QString summaryText(const CopyTexts &texts) const;
};
