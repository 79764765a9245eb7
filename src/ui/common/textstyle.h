#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QLabel;
class QWidget;

// The handful of text styles the sheet and the settings use, scaled from the
// desktop's body font so they follow the user's font size.
enum class TextStyle { largeTitle, title2, title3, headline, body, caption, captionMonospaced };

QFont textStyleFont(TextStyle style, const QFont &base);

// A plain-text label in `style`; secondary labels use the palette's muted
// text colour, so they follow light and dark appearance live.
// The muted colour of secondary texts: the text colour at half strength.
QColor secondaryTextColor(const QPalette &palette);
// Keeps `widget`'s text role in the secondary colour, also when the
// appearance changes while it is shown.
void followSecondaryTextColor(QWidget *widget, QPalette::ColorRole role);

QLabel *makeStyledLabel(const QString &text, TextStyle style, bool secondary, QWidget *parent = nullptr);
void applyTextStyle(QLabel *label, TextStyle style, bool secondary);

// Buttons, tabs and group boxes read "&" as a shortcut marker; catalog texts
// are shown literally.
QString literalMnemonicText(const QString &text);
