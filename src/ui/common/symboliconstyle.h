#pragma once

#include <QProxyStyle>

#include <optional>

// The application's style: the desktop's own, with the bundled one-colour
// icons in place of its full-colour ones in message boxes and the file
// dialog, and no icons on dialog buttons, so every dialog matches the
// matrix. Owned by the application once set with QApplication::setStyle.
class SymbolIconStyle final : public QProxyStyle
{
    Q_OBJECT

public:
    SymbolIconStyle();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
        QStyleHintReturn *returnData = nullptr) const override;

    // The bundled icon's name for a standard pixmap; empty for those drawn
    // as no icon at all (dialog buttons), nothing for those left to the style.
    static std::optional<QString> symbolFor(StandardPixmap standardIcon);
};
