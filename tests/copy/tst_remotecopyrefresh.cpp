/*
 * Tests fetchRemoteCopyCatalog against a local HTTP server that either answers with fixed bytes or
 * holds its answer. Each test checks that the done callback fires once, with the fetched catalog
 * merged over the base or with the base unchanged. Every test builds a server, a
 * QNetworkAccessManager, a context QObject and an Outcome recorder. Tests that pass ManualTimers
 * move the deadline only when they call advance. The cases cover status codes, bad or oversized
 * bodies, the cache-busting query and header, timeouts, refused connections, and destroying the
 * context or the manager while a request is open.
 */
#include "copy/copycatalogcodec.h"
#include "copy/remotecopyrefresh.h"
#include "copy/trevalincopycatalog.h"
#include "support/manualtimers.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A plain HTTP/1.1 server on 127.0.0.1 that records each request head and answers with fixed
// bytes, or holds every answer until released.
class LocalHttpServer final : public QObject
{
public:
    // The exact bytes written to every connection once its request head is complete; tests set it
    // before start.
    QByteArray response;
    // While true, a socket whose head is complete is queued in m_waiting instead of answered, so
    // the request stays open until releaseAnswers.
    bool holdAnswers = false;
    // One entry per complete request head, without its closing blank line, in arrival order.
    QList<QByteArray> requests;
    // Counts disconnected signals from either side, so a test can see that a timed-out or
    // cancelled request really closed its connection.
    int closedConnections = 0;

    bool start()
    {
        // acceptConnections drains every pending connection on each signal, so a burst of
        // connections is not left waiting.
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { acceptConnections(); });
        // Listening without a port lets the system pick a free one; url reads it back through
        // serverPort.
        return m_server.listen(QHostAddress::LocalHost);
    }

    QUrl url(const QString &pathAndQuery) const
    {
        // pathAndQuery must start with a slash and is appended as written, so percent escapes in a
        // query reach the server unchanged.
        return QUrl(u"http://127.0.0.1:%1"_s.arg(m_server.serverPort()) + pathAndQuery);
    }

    void releaseAnswers()
    {
        // Clearing the flag first means requests that arrive from now on are answered at once.
        holdAnswers = false;
        // std::exchange empties m_waiting before answering, so the list is not changed while it is
        // iterated. A QPointer that is null because its socket was deleted on disconnect is
        // skipped, and so is a socket that is no longer connected.
        for (const QPointer<QTcpSocket> &socket : std::exchange(m_waiting, {})) {
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                answer(socket);
        }
    }

private:
    void acceptConnections()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // Shared by the lambda so partial reads pile up across readyRead calls until the head
            // is complete.
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
                *received += socket->readAll();
                // A head ends at the first blank line. Until it arrives the lambda keeps
                // buffering, and request bodies are never looked for.
                const qsizetype end = received->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                requests << received->left(end);
                // Cleared so a later request on the same socket starts from nothing; any bytes
                // read past the head are dropped.
                received->clear();
                if (holdAnswers)
                    m_waiting << socket;
                else
                    answer(socket);
            });
            // deleteLater rather than delete, because the signal is emitted by the socket being
            // destroyed.
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                ++closedConnections;
                socket->deleteLater();
            });
        }
    }

    // disconnectFromHost waits for the written bytes to go out before closing. The close is what
    // ends the body when a response carries no Content-Length.
    void answer(QTcpSocket *socket)
    {
        socket->write(response);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_waiting;
};

// Builds a status line, a JSON content type and Connection: close. With withLength false,
// Content-Length is left out and the client learns where the body ends only when the connection
// closes.
QByteArray httpResponse(int status, const QByteArray &reason, const QByteArray &body, bool withLength = true)
{
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
        + "\r\n"
          "Content-Type: application/json\r\nConnection: close\r\n";
    if (withLength)
        text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

// Besides the fields it expects, this catalog carries an unknown key "extra", an empty string
// "sync.failed", and an sfSymbol graphic with an empty value. goodCatalogMergedOverBuiltIn shows
// that none of these leave a trace.
const QByteArray goodCatalog = R"({
    "version": 3, "locale": "en-GB", "extra": 1,
    "strings": {"sync.synced": "In step", "sync.failed": "", "new.key": "New"},
    "onboardingGraphics": {"setup": {"kind": "remoteImage", "value": "http://127.0.0.1/setup.png"},
                           "mark": {"kind": "sfSymbol", "value": ""}}
})";

// A valid catalog padded with trailing white space to exactly `size` bytes.
QByteArray paddedCatalog(qsizetype size)
{
    QByteArray body = goodCatalog;
    // Requires size to be at least goodCatalog's size. Trailing spaces keep the JSON valid while
    // growing the body, so remoteCopyCatalogMaxBytes + 1 is exactly one byte over the cap.
    body.append(size - body.size(), ' ');
    return body;
}

TrevalinCopyCatalog goodCatalogMergedOverBuiltIn()
{
    // Built-in catalog plus version, locale, two strings and the "setup" graphic; "sync.failed",
    // "mark" and "extra" add nothing.
    TrevalinCopyCatalog expected = builtInCopyCatalog();
    expected.version = 3;
    expected.locale = u"en-GB"_s;
    expected.strings.insert(u"sync.synced"_s, u"In step"_s);
    expected.strings.insert(u"new.key"_s, u"New"_s);
    expected.onboardingGraphics.insert(u"setup"_s,
        { TrevalinOnboardingGraphicKind::remoteImage, u"http://127.0.0.1/setup.png"_s });
    return expected;
}

// Records every call of `done`.
struct Outcome
{
    int calls = 0;
    TrevalinCopyCatalog catalog;

    // The lambda captures this, so the Outcome must outlive the fetch. Every call counts and keeps
    // the last catalog it received.
    std::function<void(const TrevalinCopyCatalog &)> recorder()
    {
        return [this](const TrevalinCopyCatalog &catalog) {
            ++calls;
            this->catalog = catalog;
        };
    }
};

// No reply is left on `network`: nothing more can reach the fetch.
bool exchangeOver(const QNetworkAccessManager &network)
{
    // Replies are children of the manager that created them, so an empty list means every reply
    // has been deleted.
    return network.findChildren<QNetworkReply *>().isEmpty();
}

} // namespace

class TestRemoteCopyRefresh final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answer_data();
    void answer();
    void requestBypassesCaches();
    void unansweredRequestTimesOut();
    void refusedConnectionKeepsBase();
    void destroyedContextGetsNothing();
    void destroyedManagerStillAnswers();
};

void TestRemoteCopyRefresh::answer_data()
{
    // merged true means done must receive goodCatalog merged over the built-in catalog; false
    // means it must receive the built-in catalog unchanged.
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("merged");

    QTest::newRow("200 good catalog") << httpResponse(200, "OK", goodCatalog) << true;
    // Any 2xx status counts as success, not only 200.
    QTest::newRow("299 good catalog") << httpResponse(299, "Fine", goodCatalog) << true;
    QTest::newRow("200 without length") << httpResponse(200, "OK", goodCatalog, false) << true;
    QTest::newRow("200 exactly at the cap")
        << httpResponse(200, "OK", paddedCatalog(remoteCopyCatalogMaxBytes)) << true;

    // 304, and 500 even with a valid catalog body, are both rejected: only the status decides
    // before the body is read.
    QTest::newRow("304") << httpResponse(304, "Not Modified", QByteArray()) << false;
    QTest::newRow("500 with a catalog") << httpResponse(500, "Internal Server Error", goodCatalog) << false;
    QTest::newRow("404") << httpResponse(404, "Not Found", "missing") << false;
    QTest::newRow("204 no content") << httpResponse(204, "No Content", QByteArray()) << false;
    QTest::newRow("200 not JSON") << httpResponse(200, "OK", "<html>busy</html>") << false;
    // A catalog without onboardingGraphics is rejected as a whole, not merged in part.
    QTest::newRow("200 without graphics")
        << httpResponse(200, "OK", R"({"version": 3, "locale": "en", "strings": {"sync.synced": "x"}})")
        << false;
    QTest::newRow("200 unknown graphic kind")
        << httpResponse(200, "OK", R"({"version": 3, "locale": "en", "strings": {},
                                       "onboardingGraphics": {"a": {"kind": "file", "value": "/etc/passwd"}}})")
        << false;
    QTest::newRow("200 one byte over the cap")
        << httpResponse(200, "OK", paddedCatalog(remoteCopyCatalogMaxBytes + 1)) << false;
    // Without Content-Length the size is known only while reading, so three times the cap must
    // still be refused.
    QTest::newRow("200 over the cap without length")
        << httpResponse(200, "OK", paddedCatalog(3 * remoteCopyCatalogMaxBytes), false) << false;
    // Bytes that are not HTTP at all must also fall back to the base.
    QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << false;
}

void TestRemoteCopyRefresh::answer()
{
    QFETCH(QByteArray, response);
    QFETCH(bool, merged);

    LocalHttpServer server;
    server.response = response;
    QVERIFY(server.start());
    QNetworkAccessManager network;
    QObject context;
    Outcome outcome;
    ManualTimers timers;
    // The 8s deadline runs on manual timers, so it can only fire when the test calls advance.
    fetchRemoteCopyCatalog(builtInCopyCatalog(), server.url(u"/copy/en.json"_s), &network, &context,
        outcome.recorder(), 8s, timers);
    // Every answer ends the exchange by itself, long before the deadline.
    QTRY_COMPARE_WITH_TIMEOUT(outcome.calls, 1, 10000);
    QCOMPARE(outcome.catalog, merged ? goodCatalogMergedOverBuiltIn() : builtInCopyCatalog());
    // Qt's HTTP layer itself retries a connection that answers with garbage.
    if (response.startsWith("HTTP/"))
        QCOMPARE(server.requests.size(), 1);
    // QTRY because a reply may be deleted later than the callback runs.
    QTRY_VERIFY(exchangeOver(network));
    // No timer is left running once the answer has ended the exchange.
    QCOMPARE(timers.activeCount(), 0);
    // Moving past the deadline afterwards must not call done a second time.
    timers.advance(8s);
    QCOMPARE(outcome.calls, 1);
}

void TestRemoteCopyRefresh::requestBypassesCaches()
{
    LocalHttpServer server;
    server.response = httpResponse(200, "OK", goodCatalog);
    QVERIFY(server.start());
    QNetworkAccessManager network;
    QObject context;
    Outcome outcome;
    // before and after bracket the time of the fetch, so the refresh parameter can be checked
    // against them.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    fetchRemoteCopyCatalog(builtInCopyCatalog(), server.url(u"/copy/en.json?lang=en&v=a%20b"_s), &network,
        &context, outcome.recorder());
    QTRY_COMPARE(outcome.calls, 1);
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    QCOMPARE(server.requests.size(), 1);
    const QList<QByteArray> lines = server.requests.first().split('\n');
    // The existing query is kept verbatim and refresh is appended last, in whole seconds since the
    // epoch. The trailing \r remains because the head was split on \n only.
    const QRegularExpression requestLine(
        u"^GET /copy/en\\.json\\?lang=en&v=a%20b&refresh=(\\d+) HTTP/1\\.1\\r$"_s);
    const QRegularExpressionMatch match = requestLine.match(QString::fromLatin1(lines.first()));
    QVERIFY2(match.hasMatch(), lines.first().constData());
    const qint64 refresh = match.captured(1).toLongLong();
    QVERIFY(refresh >= before && refresh <= after);
    QVERIFY2(lines.contains("Cache-Control: no-cache\r"), server.requests.first().constData());
    QCOMPARE(outcome.catalog, goodCatalogMergedOverBuiltIn());
}

void TestRemoteCopyRefresh::unansweredRequestTimesOut()
{
    LocalHttpServer server;
    server.response = httpResponse(200, "OK", goodCatalog);
    server.holdAnswers = true;
    QVERIFY(server.start());
    QNetworkAccessManager network;
    QObject context;
    Outcome outcome;
    ManualTimers timers;
    fetchRemoteCopyCatalog(builtInCopyCatalog(), server.url(u"/copy/en.json"_s), &network, &context,
        outcome.recorder(), 300ms, timers);
    QTRY_COMPARE(server.requests.size(), 1);
    // The server holds its answer: only the deadline can end the exchange.
    timers.advance(299ms);
    // Lets any queued network or timer work run before the checks.
    QCoreApplication::processEvents();
    QCOMPARE(outcome.calls, 0);
    QCOMPARE(server.closedConnections, 0);
    QVERIFY(!exchangeOver(network));

    // The last millisecond reaches the deadline.
    timers.advance(1ms);
    QTRY_COMPARE(outcome.calls, 1);
    QCOMPARE(outcome.catalog, builtInCopyCatalog());
    QCOMPARE(server.requests.size(), 1);
    // The request is dropped, not left open.
    QTRY_COMPARE(server.closedConnections, 1);
    QTRY_VERIFY(exchangeOver(network));

    // A late answer changes nothing.
    server.releaseAnswers();
    QCoreApplication::processEvents();
    QCOMPARE(outcome.calls, 1);
    QCOMPARE(outcome.catalog, builtInCopyCatalog());
}

void TestRemoteCopyRefresh::refusedConnectionKeepsBase()
{
    quint16 port = 0;
    {
        // Nothing listens on this port once closed leaves scope, so the fetch's connection is
        // expected to fail.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        port = closed.serverPort();
    }
    QNetworkAccessManager network;
    QObject context;
    Outcome outcome;
    // A base that differs from the built-in catalog shows that a failure hands back the given
    // base, not the built-in one.
    const TrevalinCopyCatalog base = mergeCopyCatalogs(builtInCopyCatalog(), goodCatalogMergedOverBuiltIn());
    fetchRemoteCopyCatalog(base, QUrl(u"http://127.0.0.1:%1/copy/en.json"_s.arg(port)), &network, &context,
        outcome.recorder());
    QTRY_COMPARE(outcome.calls, 1);
    QCOMPARE(outcome.catalog, base);
}

void TestRemoteCopyRefresh::destroyedContextGetsNothing()
{
    LocalHttpServer server;
    server.response = httpResponse(200, "OK", goodCatalog);
    server.holdAnswers = true;
    QVERIFY(server.start());
    QNetworkAccessManager network;
    auto context = std::make_unique<QObject>();
    Outcome outcome;
    ManualTimers timers;
    fetchRemoteCopyCatalog(builtInCopyCatalog(), server.url(u"/copy/en.json"_s), &network, context.get(),
        outcome.recorder(), 8s, timers);
    QTRY_COMPARE(server.requests.size(), 1);

    // Destroying the context must abort the request: the server sees the connection close, and
    // neither a late answer nor the deadline produces a call.
    context.reset();
    QTRY_COMPARE(server.closedConnections, 1);
    QTRY_VERIFY(exchangeOver(network));
    server.releaseAnswers();
    timers.advance(8s);
    QCoreApplication::processEvents();
    QCOMPARE(outcome.calls, 0);
}

void TestRemoteCopyRefresh::destroyedManagerStillAnswers()
{
    LocalHttpServer server;
    server.response = httpResponse(200, "OK", goodCatalog);
    server.holdAnswers = true;
    QVERIFY(server.start());
    auto network = std::make_unique<QNetworkAccessManager>();
    QObject context;
    Outcome outcome;
    ManualTimers timers;
    fetchRemoteCopyCatalog(builtInCopyCatalog(), server.url(u"/copy/en.json"_s), network.get(), &context,
        outcome.recorder(), 8s, timers);
    QTRY_COMPARE(server.requests.size(), 1);

    // Destroying the manager while the answer is held still yields exactly one call, with the
    // base.
    network.reset();
    QTRY_COMPARE(outcome.calls, 1);
    QCOMPARE(outcome.catalog, builtInCopyCatalog());
    // The reply went with its manager: neither the late answer nor the deadline reaches the fetch.
    server.releaseAnswers();
    timers.advance(8s);
    QCoreApplication::processEvents();
    QCOMPARE(outcome.calls, 1);
}

QTEST_GUILESS_MAIN(TestRemoteCopyRefresh)
#include "tst_remotecopyrefresh.moc"
