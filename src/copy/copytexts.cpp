/*
 * Holds the catalog in use behind a QObject. Text lookups go through copyText with the current
 * catalog. startRefresh fetches a remote catalog merged over the current one and takes the result
 * only when it differs, then emits copyChanged.
 */
#include "copy/copytexts.h"

#include "copy/remotecopyrefresh.h"

#include <QNetworkAccessManager>

CopyTexts::CopyTexts(TrevalinCopyCatalog catalog, QObject *parent)
    : QObject(parent), m_catalog(std::move(catalog))
{ }

QString CopyTexts::text(const QString &key, const CopyPlaceholders &placeholders) const
{
    return copyText(key, m_catalog, placeholders);
}

QString CopyTexts::text(const TrevalinError &error) const
{
    return copyText(error, m_catalog.strings);
}

void CopyTexts::startRefresh(const QUrl &endpoint, std::chrono::milliseconds timeout, TrevalinTimers &timers)
{
    // Created on the first refresh, owned by this object and reused by later ones.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    fetchRemoteCopyCatalog(
        m_catalog, endpoint, m_network, this,
        [this](const TrevalinCopyCatalog &catalog) {
            // An unchanged result emits nothing, so listeners do not redraw.
            if (catalog == m_catalog)
                return;
            m_catalog = catalog;
            Q_EMIT copyChanged();
        },
        timeout, timers);
}
