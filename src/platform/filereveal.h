#pragma once

#include <QString>

// Shows a file selected in the desktop's file manager.
class TrevalinFileReveal
{
public:
    virtual ~TrevalinFileReveal() = default;
    virtual void revealFile(const QString &path) = 0;
};

// org.freedesktop.FileManager1.ShowItems over D-Bus, falling back to opening the folder.
class DesktopFileReveal final : public TrevalinFileReveal
{
public:
    void revealFile(const QString &path) override;
};
