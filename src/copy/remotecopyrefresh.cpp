#include "copy/remotecopyrefresh.h"

#include "copy/copycatalogcodec.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct RemoteCopyFetch
{
    TrevalinCopyCatalog base;
    std::function<void(const TrevalinCopyCatalog &)> done;
    QPointer<QObject> context;
    QByteArray body;
    bool refused = false; // over the size cap or past the deadline
    bool settled = false;
    std::unique_ptr<TrevalinTimer> deadline; // gone with the reply

    void settle(const TrevalinCopyCatalog &result)
    {
        if (settled)
            return;
        settled = true;
        if (context)
            done(result);
    }
};

std::optional<TrevalinCopyCatalog> fetchedCatalog(QNetworkReply *reply, RemoteCopyFetch &fetch)
{
    if (fetch.refused || reply->error() != QNetworkReply::NoError)
        return std::nullopt;
    // No status means the answer did not come over HTTP.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() < 200 || status.toInt() > 299)
        return std::nullopt;
    fetch.body += reply->readAll();
    if (fetch.body.size() > remoteCopyCatalogMaxBytes)
        return std::nullopt;
    return decodeCopyCatalog(fetch.body);
}

} // namespace

QUrl copyCatalogRefreshURL(const QUrl &endpoint, qint64 unixSeconds)
{
    if (!endpoint.isValid())
        return endpoint;
    // Append to the encoded query so the items already there keep their exact spelling.
    QUrl url = endpoint;
    QString query = url.query(QUrl::FullyEncoded);
    if (!query.isEmpty())
        query += u'&';
    query += u"refresh="_s + QString::number(unixSeconds);
    url.setQuery(query, QUrl::StrictMode);
    return url.isValid() ? url : endpoint;
}

void fetchRemoteCopyCatalog(const TrevalinCopyCatalog &base, const QUrl &endpoint,
    QNetworkAccessManager *network, QObject *context, std::function<void(const TrevalinCopyCatalog &)> done,
    std::chrono::milliseconds timeout, TrevalinTimers &timers)
{
    if (!context || !done)
        return;
    if (!network) {
        QTimer::singleShot(0, context, [base, done] { done(base); });
        return;
    }

    auto fetch = std::make_shared<RemoteCopyFetch>();
    fetch->base = base;
    fetch->done = std::move(done);
    fetch->context = context;

    QNetworkRequest request(copyCatalogRefreshURL(endpoint, QDateTime::currentSecsSinceEpoch()));
    request.setRawHeader("Cache-Control", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply *reply = network->get(request);

    const auto refuse = [fetch, reply] {
        fetch->refused = true;
        reply->abort();
    };

    // setTransferTimeout only measures silence; this bounds the whole exchange.
    // The timer holds the fetch weakly: the fetch owns it.
    fetch->deadline = timers.create(timeout, TrevalinTimers::Repeat::once,
        [weak = std::weak_ptr<RemoteCopyFetch>(fetch), reply = QPointer<QNetworkReply>(reply)] {
            const std::shared_ptr<RemoteCopyFetch> fetch = weak.lock();
            if (!fetch || !reply)
                return;
            fetch->refused = true;
            reply->abort();
        });
    fetch->deadline->start();

    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [refuse](qint64 received, qint64 total) {
        if (received > remoteCopyCatalogMaxBytes || total > remoteCopyCatalogMaxBytes)
            refuse();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [fetch, reply, refuse] {
        if (fetch->refused)
            return;
        fetch->body += reply->readAll();
        if (fetch->body.size() > remoteCopyCatalogMaxBytes)
            refuse();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [fetch, reply] {
        reply->deleteLater();
        fetch->deadline->stop();
        const std::optional<TrevalinCopyCatalog> fetched = fetchedCatalog(reply, *fetch);
        fetch->body.clear();
        fetch->settle(fetched ? mergeCopyCatalogs(fetch->base, *fetched) : fetch->base);
    });

    // Nothing is applied to an owner that is gone; the request is dropped with it.
    QObject::connect(context, &QObject::destroyed, reply, [fetch, reply] {
        fetch->settled = true;
        reply->abort();
    });
    // A manager destroyed mid-request takes the reply without a finished signal.
    QObject::connect(reply, &QObject::destroyed, context, [fetch] {
        if (fetch->settled || !fetch->context)
            return;
        QTimer::singleShot(0, fetch->context.data(), [fetch] { fetch->settle(fetch->base); });
    });
}
