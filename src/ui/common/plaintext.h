#pragma once

#include <QString>
#include <QTextDocument>

// Texts from files, the network or the user reach widgets that would
// otherwise interpret them. These keep them literal.

// Menu titles treat "&" as a mnemonic marker.
inline QString menuText(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Tool tips render anything that looks like markup as rich text.
inline QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped()
        + QStringLiteral("</p>");
}
