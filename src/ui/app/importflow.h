#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;
class TrevalinStore;

// File → Import…: choose a file, read it, show the user what would change,
// and import only after they agree. A file that cannot be read, or any
// malformed row in it, is reported and nothing is written.
class ImportFlow final
{
public:
    struct Prompts
    {
        std::function<std::optional<QString>()> chooseFile;
        // Whether the user agrees to the import the text describes.
        std::function<bool(const QString &title, const QString &text)> confirm;
        std::function<void(const QString &title, const QString &text)> inform;
        std::function<void(const QString &title, const QString &text)> warn;
    };

    // Real file and message dialogs over `parent`.
    static Prompts dialogs(QWidget *parent, TrevalinStore *store);
    static void run(TrevalinStore &store, const Prompts &prompts);

    ImportFlow() = delete;
};
