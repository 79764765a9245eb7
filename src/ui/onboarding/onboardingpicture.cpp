/*
 * Shows the first page's picture, either a named symbol or a remote image.
 * onboardingRemoteImageURL turns a catalog value into a versioned URL. setGraphic either shows the
 * value as a symbol or starts a download. While it loads, the fallback symbol is shown. load
 * fetches over HTTP(S) with a timeout, a redirect policy and a size limit. finishLoad keeps only
 * the current reply's result and emits loadFinished. cancelLoad detaches and aborts any reply in
 * flight, so at most one load is tracked at a time.
 */
#include "ui/onboarding/onboardingpicture.h"

#include "ui/common/colorcontrast.h"
#include "ui/common/symbolicon.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QTimer>

namespace {

const QString fallbackSymbol = QStringLiteral("square.grid.2x2.fill");
constexpr int loadTimeoutMilliseconds = 15000;

} // namespace

std::optional<QUrl> onboardingRemoteImageURL(const QString &value, qint64 catalogVersion)
{
    // Strict parsing rejects malformed text. A relative result such as a bare symbol name gives no
    // URL.
    QUrl url(value, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    const QString version = QStringLiteral("onboardingVersion=") + QString::number(catalogVersion);
    // Set through the query, not appended to the text, so a fragment stays last.
    const QString query = url.query(QUrl::FullyEncoded);
    // An existing query "s=1" with version 7 becomes "s=1&onboardingVersion=7"; without a query it
    // is just "onboardingVersion=7".
    url.setQuery(url.hasQuery() ? query + QLatin1Char('&') + version : version, QUrl::StrictMode);
    // Setting the query in strict mode can leave the URL invalid, and that is also treated as not
    // a URL.
    if (!url.isValid())
        return std::nullopt;
    return url;
}

OnboardingPicture::OnboardingPicture(QWidget *parent) : QWidget(parent), m_symbol(fallbackSymbol)
{
    setFixedSize(boxSide, boxSide);
}

OnboardingPicture::~OnboardingPicture()
{
    cancelLoad();
}

QSize OnboardingPicture::sizeHint() const
{
    return { boxSide, boxSide };
}

QSize OnboardingPicture::minimumSizeHint() const
{
    return sizeHint();
}

QString OnboardingPicture::shownSymbol() const
{
    // Empty while an image is shown, since the symbol is then not drawn.
    return m_image.isNull() ? m_symbol : QString();
}

void OnboardingPicture::setGraphic(const TrevalinOnboardingGraphic &graphic, qint64 catalogVersion)
{
    // A named icon ends any load and drops any image or requested URL.
    if (graphic.kind == TrevalinOnboardingGraphicKind::namedIcon) {
        cancelLoad();
        m_requestedURL.clear();
        m_image = QImage();
        m_symbol = graphic.value;
        update();
        return;
    }

    const std::optional<QUrl> url = onboardingRemoteImageURL(graphic.value, catalogVersion);
    // Text that is not a URL is tried as a symbol name; paintEvent falls back when no such symbol
    // exists.
    if (!url) {
        cancelLoad();
        m_requestedURL.clear();
        m_image = QImage();
        m_symbol = graphic.value;
        update();
        return;
    }
    // The same URL, version included, keeps the running load or the loaded image instead of
    // fetching again.
    if (*url == m_requestedURL)
        return;
    cancelLoad();
    m_requestedURL = *url;
    m_image = QImage();
    // Until the new image arrives, the fallback symbol is drawn.
    m_symbol = fallbackSymbol;
    update();
    load(*url);
}

void OnboardingPicture::load(const QUrl &url)
{
    // The address comes from a downloaded catalog: only web addresses are
    // fetched, never local files or other schemes.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
        // Emitted from the event loop, so a refused scheme reports after setGraphic returns, as a
        // network result would.
        QTimer::singleShot(0, this, [this] { Q_EMIT loadFinished(false); });
        return;
    }
    // The manager is created on first use and owned by the widget.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(loadTimeoutMilliseconds);
    // This policy refuses redirects from HTTPS down to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    // Either the bytes received or the advertised total going over the limit aborts the reply. It
    // then finishes with an error and gives no image.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > maximumImageBytes || total > maximumImageBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishLoad(reply); });
}

void OnboardingPicture::cancelLoad()
{
    if (QNetworkReply *reply = m_reply.data()) {
        m_reply.clear();
        // Disconnecting first keeps the aborted reply's finished signal from reaching finishLoad.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void OnboardingPicture::finishLoad(QNetworkReply *reply)
{
    // Each reply is freed once done. One that is no longer m_reply leaves the picture as it is.
    reply->deleteLater();
    if (reply != m_reply.data())
        return;
    m_reply.clear();
    QImage image;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
        // Reading one byte past the limit is how an oversized body is told apart from one exactly
        // at the limit.
        const QByteArray bytes = reply->read(maximumImageBytes + 1);
        if (bytes.size() <= maximumImageBytes)
            image = QImage::fromData(bytes);
    }
    m_image = image;
    update();
    // Also emitted on failure; the fallback symbol then stays.
    Q_EMIT loadFinished(!m_image.isNull());
}

void OnboardingPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_image.isNull()) {
        QSizeF size = m_image.size();
        // The image is fitted into the box keeping its proportions, so 200×100 becomes 92×46 and
        // is then centred.
        size.scale(QSizeF(boxSide, boxSide), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(QRectF(rect()).center());
        painter.drawImage(target, m_image);
        return;
    }

    // The theme's accent, made lighter or darker where it would fade into
    // the sheet (the dark GTK-like palette's blue reaches only 1.6:1).
    const QColor accent
        = standingOut(palette().color(QPalette::Highlight), { palette().color(QPalette::Window) });
    QIcon icon = symbolIcon(m_symbol, accent);
    // An unknown symbol name is drawn as the fallback symbol instead.
    if (icon.isNull())
        icon = symbolIcon(fallbackSymbol, accent);
    QRect symbolRect(0, 0, symbolSide, symbolSide);
    symbolRect.moveCenter(rect().center());
    icon.paint(&painter, symbolRect);
}
