#pragma once

#include <QString>

#include <optional>

// Asks the user for a file to write (export, data location). The user
// interface fills it with a real file dialog; tests with a scripted answer.
class TrevalinSaveDialog
{
public:
    virtual ~TrevalinSaveDialog() = default;
    // Absolute path chosen, or nothing when the user cancelled.
    virtual std::optional<QString> chooseSaveLocation(const QString &title, const QString &proposedName) = 0;
};
