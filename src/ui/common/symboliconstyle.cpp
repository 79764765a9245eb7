/*
 * Proxies the desktop style and intercepts only standard icons and one style hint. symbolFor
 * answers in three ways: a bundled icon name, an empty string meaning no icon, or nullopt meaning
 * the wrapped style decides. standardIcon turns these answers into a symbol icon, a null icon, or
 * a call through to QProxyStyle.
 */
#include "ui/common/symboliconstyle.h"

#include "ui/common/symbolicon.h"

SymbolIconStyle::SymbolIconStyle() : QProxyStyle() { }

std::optional<QString> SymbolIconStyle::symbolFor(StandardPixmap standardIcon)
{
    switch (standardIcon) {
    // Message-box pixmaps map to the one-colour drawings in the table's dialog group.
    case SP_MessageBoxInformation:
        return QStringLiteral("info.circle");
    case SP_MessageBoxWarning:
        return QStringLiteral("exclamationmark.triangle");
    case SP_MessageBoxCritical:
        return QStringLiteral("xmark.octagon");
    case SP_MessageBoxQuestion:
        return QStringLiteral("questionmark.circle");
    // Several standard pixmaps can share one drawing; back and left both become chevron.left.
    case SP_ArrowBack:
    case SP_ArrowLeft:
    case SP_FileDialogBack:
        return QStringLiteral("chevron.left");
    case SP_ArrowForward:
    case SP_ArrowRight:
        return QStringLiteral("chevron.right");
    case SP_FileDialogToParent:
    case SP_ArrowUp:
        return QStringLiteral("arrow.up");
    case SP_FileDialogNewFolder:
        return QStringLiteral("folder.badge.plus");
    case SP_FileDialogDetailedView:
        return QStringLiteral("list.bullet");
    case SP_FileDialogListView:
        return QStringLiteral("square.grid.2x2");
    case SP_DirIcon:
    case SP_DirOpenIcon:
    case SP_DirClosedIcon:
    case SP_DirLinkIcon:
    case SP_DirLinkOpenIcon:
        return QStringLiteral("folder");
    case SP_DirHomeIcon:
        return QStringLiteral("house");
    case SP_FileIcon:
    case SP_FileLinkIcon:
        return QStringLiteral("doc");
    case SP_DriveHDIcon:
    case SP_DriveFDIcon:
    case SP_DriveCDIcon:
    case SP_DriveDVDIcon:
    case SP_DriveNetIcon:
        return QStringLiteral("externaldrive");
    case SP_ComputerIcon:
    case SP_DesktopIcon:
        return QStringLiteral("desktopcomputer");
    // Trash and every dialog-button pixmap give an empty name, so they are drawn with no icon at
    // all.
    case SP_TrashIcon:
    case SP_DialogOkButton:
    case SP_DialogCancelButton:
    case SP_DialogHelpButton:
    case SP_DialogOpenButton:
    case SP_DialogSaveButton:
    case SP_DialogCloseButton:
    case SP_DialogApplyButton:
    case SP_DialogResetButton:
    case SP_DialogDiscardButton:
    case SP_DialogYesButton:
    case SP_DialogNoButton:
    case SP_DialogYesToAllButton:
    case SP_DialogNoToAllButton:
    case SP_DialogSaveAllButton:
    case SP_DialogAbortButton:
    case SP_DialogRetryButton:
    case SP_DialogIgnoreButton:
        return QString();
    // Any other pixmap falls through to the desktop style.
    default:
        return std::nullopt;
    }
}

QIcon SymbolIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
    const QWidget *widget) const
{
    // The optional is tested first; an engaged but empty name yields a null icon instead of the
    // desktop's own icon.
    if (const std::optional<QString> name = symbolFor(standardIcon))
        return name->isEmpty() ? QIcon() : symbolIcon(*name);
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

int SymbolIconStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
    QStyleHintReturn *returnData) const
{
    // Zero turns off icons on dialog button boxes; every other hint is answered by the desktop
    // style.
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
