#pragma once

#include "platform/trevalinsavedialog.h"

#include <QStringList>

#include <optional>

// A save dialog that answers every question with `answer` (nothing: cancelled)
// and records what it was asked.
class ScriptedSaveDialog final : public TrevalinSaveDialog
{
public:
    std::optional<QString> answer;
    QStringList titles;
    QStringList proposedNames;

    std::optional<QString> chooseSaveLocation(const QString &title, const QString &proposedName) override
    {
        titles.append(title);
        proposedNames.append(proposedName);
        return answer;
    }
};
