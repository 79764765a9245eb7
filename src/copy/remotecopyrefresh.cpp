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

// One request, a child of its reply, so it goes with the reply on this thread.
// It hears the reply through connections by name: a connected functor would
// be Qt's to free, and Qt frees a finished reply's connections on whichever
// thread lets go of them last, its network thread included.
class RemoteCopyFetch final : public QObject
{
    Q_OBJECT

public:
    RemoteCopyFetch(QNetworkReply *reply, const TrevalinCopyCatalog &base, QObject *context,
        std::function<void(const TrevalinCopyCatalog &)> done)
        : QObject(reply), m_reply(reply), m_base(base), m_context(context), m_done(std::move(done))
    {
        connect(reply, SIGNAL(downloadProgress(qint64, qint64)), this, SLOT(checkProgress(qint64, qint64)));
        connect(reply, SIGNAL(readyRead()), this, SLOT(readBody()));
        connect(reply, SIGNAL(finished()), this, SLOT(finish()));
    }
    // A manager destroyed mid-request takes the reply without a finished signal.
    ~RemoteCopyFetch() override
    {
        if (m_settled || !m_context)
            return;
        QTimer::singleShot(0, m_context.data(), [base = m_base, done = m_done] { done(base); });
    }
    Q_DISABLE_COPY_MOVE(RemoteCopyFetch)

    void startDeadline(std::chrono::milliseconds timeout, TrevalinTimers &timers)
    {
        // The timer goes with this fetch; the fetch is gone once the reply is.
        m_deadline = timers.create(timeout, TrevalinTimers::Repeat::once, [this] { refuse(); });
        m_deadline->start();
    }
    // Nothing is applied to an owner that is gone; the request is dropped with it.
    void dropForGoneOwner()
    {
        m_settled = true;
        m_reply->abort();
    }

private Q_SLOTS:
    void checkProgress(qint64 received, qint64 total)
    {
        if (received > remoteCopyCatalogMaxBytes || total > remoteCopyCatalogMaxBytes)
            refuse();
    }
    void readBody()
    {
        if (m_refused)
            return;
        m_body += m_reply->readAll();
        if (m_body.size() > remoteCopyCatalogMaxBytes)
            refuse();
    }
    void finish();

private:
    void refuse()
    {
        m_refused = true; // over the size cap or past the deadline
        m_reply->abort();
    }
    std::optional<TrevalinCopyCatalog> fetched();

    QNetworkReply *const m_reply;
    const TrevalinCopyCatalog m_base;
    const QPointer<QObject> m_context;
    const std::function<void(const TrevalinCopyCatalog &)> m_done;
    QByteArray m_body;
    bool m_refused = false;
    bool m_settled = false;
    std::unique_ptr<TrevalinTimer> m_deadline;
};

void RemoteCopyFetch::finish()
{
    m_reply->deleteLater();
    if (m_deadline)
        m_deadline->stop();
    const std::optional<TrevalinCopyCatalog> catalog = fetched();
    m_body.clear();
    if (m_settled)
        return;
    m_settled = true;
    if (m_context)
        m_done(catalog ? mergeCopyCatalogs(m_base, *catalog) : m_base);
}

std::optional<TrevalinCopyCatalog> RemoteCopyFetch::fetched()
{
    if (m_refused || m_reply->error() != QNetworkReply::NoError)
        return std::nullopt;
    // No status means the answer did not come over HTTP.
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() < 200 || status.toInt() > 299)
        return std::nullopt;
    m_body += m_reply->readAll();
    if (m_body.size() > remoteCopyCatalogMaxBytes)
        return std::nullopt;
    return decodeCopyCatalog(m_body);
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

    QNetworkRequest request(copyCatalogRefreshURL(endpoint, QDateTime::currentSecsSinceEpoch()));
    request.setRawHeader("Cache-Control", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply *reply = network->get(request);
    auto *fetch = new RemoteCopyFetch(reply, base, context, std::move(done));
    // setTransferTimeout only measures silence; this bounds the whole exchange.
    fetch->startDeadline(timeout, timers);
    QObject::connect(context, &QObject::destroyed, fetch, [fetch] { fetch->dropForGoneOwner(); });
}

#include "remotecopyrefresh.moc"
