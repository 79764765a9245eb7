#pragma once

#include "copy/trevalincopycatalog.h"
#include "platform/trevalintimer.h"

#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QObject;

// The body of a remote catalog is small; anything larger is refused unread.
inline constexpr qsizetype remoteCopyCatalogMaxBytes = 1024 * 1024;

// One GET of `endpoint` (plus a "refresh" query item) that bypasses every cache. `done` runs
// once on `context`'s thread with merge(base, fetched), or with `base` on any failure, and
// never runs when `context` was destroyed meanwhile. The reply lives on `network`; `timers`
// measure `timeout`, after which the request is abandoned.
void fetchRemoteCopyCatalog(const TrevalinCopyCatalog &base, const QUrl &endpoint,
    QNetworkAccessManager *network, QObject *context, std::function<void(const TrevalinCopyCatalog &)> done,
    std::chrono::milliseconds timeout = std::chrono::seconds(8), TrevalinTimers &timers = systemTimers());

// `endpoint` with the query item "refresh" set to `unixSeconds`, keeping the query items it had.
QUrl copyCatalogRefreshURL(const QUrl &endpoint, qint64 unixSeconds);
