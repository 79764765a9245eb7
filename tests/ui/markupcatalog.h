#pragma once

#include "copy/copycatalogcodec.h"
#include "copy/trevalincopycatalog.h"
#include "platform/trevalinappinfo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

// A copy catalog in which every text is markup, and what a tool tip makes
// of a text: a catalog from the network must read exactly as it was written.

inline QString catalogMarkup()
{
    return QStringLiteral("<b>x</b><br><font size=6>");
}

// The keys of the built-in catalog and of the catalog shipped beside it.
inline QSet<QString> catalogKeys()
{
    QSet<QString> keys;
    for (auto text = builtInCopyCatalog().strings.cbegin(); text != builtInCopyCatalog().strings.cend();
         ++text)
        keys.insert(text.key());
    if (const std::optional<QByteArray> shipped
        = ResourceAppInfo().resource(QStringLiteral("DefaultTrevalinCopy.json"))) {
        if (const std::optional<TrevalinCopyCatalog> catalog = decodeCopyCatalog(*shipped)) {
            for (auto text = catalog->strings.cbegin(); text != catalog->strings.cend(); ++text)
                keys.insert(text.key());
        }
    }
    return keys;
}

// Every key, mapped to the markup followed by the key.
inline QByteArray markedUpCatalogJson()
{
    QJsonObject strings;
    for (const QString &key : catalogKeys())
        strings.insert(key, catalogMarkup() + key);
    const QJsonObject catalog { { QStringLiteral("version"), 99 },
        { QStringLiteral("locale"), QStringLiteral("en") }, { QStringLiteral("strings"), strings },
        { QStringLiteral("onboardingGraphics"), QJsonObject {} } };
    return QJsonDocument(catalog).toJson();
}

// The text a tool tip shows: QToolTip renders whatever looks like markup.
inline QString shownToolTipText(const QString &toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText();
}

// Checks the tool tip of `root` and of every widget in it against the
// marked-up catalog: each must show a catalog text literally. Returns the
// widgets that do not; `keys` collects the copy keys that were shown.
inline QStringList toolTipsNotShownLiterally(QWidget *root, QSet<QString> *keys)
{
    const QSet<QString> known = catalogKeys();
    QStringList problems;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : std::as_const(widgets)) {
        const QString toolTip = widget->toolTip();
        if (toolTip.isEmpty())
            continue;
        const QString shown = shownToolTipText(toolTip);
        const QString key = shown.mid(catalogMarkup().size());
        if (shown.startsWith(catalogMarkup()) && known.contains(key)) {
            keys->insert(key);
            continue;
        }
        problems.append(
            QStringLiteral("%1 \"%2\" shows \"%3\"")
                .arg(QLatin1String(widget->metaObject()->className()), widget->objectName(), shown));
    }
    return problems;
}
