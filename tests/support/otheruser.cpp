/*
 * Runs this test executable again through setpriv as user 65534, in one of three parts: probe
 * prints the effective uid, squat listens on a local socket and answers each request, and knock
 * connects and asks once. On the parent side, start, squat and knock build the command line, and
 * runIfAsked reads it back in the child. Squat's mode travels as an integer and its answer as
 * base64. The child reports only through stdout lines, which nextLine reads one by one and finish
 * collects after killing the child.
 */
#include "support/otheruser.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const char *const otherUserArgument = "--other-user";

// Flushes after every line so the parent, polling the pipe in nextLine, sees each line as soon as
// it is said rather than when stdout's buffer fills.
void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray systemReason()
{
    return QByteArray(std::strerror(errno));
}

int squatAsOtherUser(OtherUser::Squat how, const QString &path, const QByteArray &answer)
{
    const QByteArray name = QFile::encodeName(path);
    // ENOENT is not an error for renameAway: with nothing at the name, nothing is moved and the
    // squat simply listens there.
    if (how == OtherUser::Squat::renameAway && ::rename(name.constData(), name + ".moved") != 0
        && errno != ENOENT) {
        say("FAILED rename: " + systemReason());
        return 1;
    }
    if (how == OtherUser::Squat::folder) {
        // mkdir's mode is reduced by the umask, so chmod sets 0777 afterwards; a folder that
        // already exists makes mkdir fail and the part reports FAILED folder.
        const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
        if (::mkdir(folder.constData(), 0777) != 0 || ::chmod(folder.constData(), 0777) != 0) {
            say("FAILED folder: " + systemReason());
            return 1;
        }
    }
    QLocalServer server;
    // WorldAccessOption removes the access restriction on the socket.
    server.setSocketOptions(QLocalServer::WorldAccessOption);
    if (!server.listen(path)) {
        say("FAILED listen: " + server.errorString().toUtf8());
        return 1;
    }
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&server, answer] {
        while (QLocalSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, answer] {
                QDataStream in(socket);
                // The transaction rolls back while the kind and payload have not both arrived, so
                // the handler returns and tries again on the next readyRead instead of reading
                // half a request.
                in.startTransaction();
                quint8 kind = 0;
                QByteArray payload;
                in >> kind >> payload;
                if (!in.commitTransaction())
                    return;
                // The payload is printed as base64 so bytes such as newlines cannot split the
                // one-line-per-message output the parent parses.
                say("REQUEST " + QByteArray::number(kind) + ' ' + payload.toBase64());
                QDataStream out(socket);
                out << answer;
                socket->flush();
            });
        }
    });
    say("LISTENING");
    // Serves connections until the process is ended, as finish and the destructor do by killing
    // it.
    return QCoreApplication::exec();
}

int knockAsOtherUser(const QString &path)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(5000)) {
        say("UNREACHABLE " + socket.errorString().toUtf8());
        return 1;
    }
    {
        QDataStream out(&socket);
        // Request kind 1 with an empty payload, framed as the squat side reads it: a quint8
        // followed by a QByteArray.
        out << quint8(1) << QByteArray();
    }
    socket.flush();
    QDataStream in(&socket);
    const QDeadlineTimer deadline(10'000);
    while (!deadline.hasExpired()) {
        in.startTransaction();
        QByteArray answer;
        in >> answer;
        if (in.commitTransaction()) {
            say("ANSWERED " + answer.toBase64());
            return 0;
        }
        // A connection closed before a whole answer arrived is reported as DROPPED with exit code
        // 0.
        if (socket.state() != QLocalSocket::ConnectedState) {
            say("DROPPED");
            return 0;
        }
        // Each wait takes at most the time left of the ten-second deadline, and at least 1 ms.
        socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    say("SILENT");
    return 1;
}

} // namespace

// Root is checked first because setpriv needs it to switch users; then a probe run must print
// exactly 65534, and otherwise its first line plus everything else it said becomes the reason.
std::optional<QString> OtherUser::unavailable()
{
    if (::geteuid() != 0)
        return u"not root: no process can be started as another user"_s;
    OtherUser probe;
    probe.start({ u"probe"_s });
    const QByteArray line = probe.nextLine();
    if (line != QByteArray::number(id))
        return u"this test cannot run as user %1 (setpriv, or the folders on the way to it): %2"_s.arg(id)
            .arg(QString::fromUtf8(line + probe.finish()));
    return std::nullopt;
}

std::optional<int> OtherUser::runIfAsked(int argc, char **argv)
{
    // argv[1] must be the marker and argv[2] the part, and argc must match that part exactly: 3
    // for probe, 6 for squat, 4 for knock. Anything else prints FAILED arguments and returns 2.
    if (argc < 3 || std::strcmp(argv[1], otherUserArgument) != 0)
        return std::nullopt;
    const QByteArray part = argv[2];
    if (part == "probe" && argc == 3) {
        say(QByteArray::number(::geteuid()));
        return 0;
    }
    // The mode arrives as the enum's integer written by squat(); an unreadable number gives 0,
    // which is Squat::name.
    if (part == "squat" && argc == 6)
        return squatAsOtherUser(Squat(QByteArray(argv[3]).toInt()), QString::fromLocal8Bit(argv[4]),
            QByteArray::fromBase64(argv[5]));
    if (part == "knock" && argc == 4)
        return knockAsOtherUser(QString::fromLocal8Bit(argv[3]));
    say("FAILED arguments");
    return 2;
}

OtherUser::~OtherUser()
{
    // Kills a child still running, so no squatting server outlives the test.
    finish();
}

void OtherUser::start(const QStringList &arguments)
{
    // setpriv sets the real and effective uid and gid to 65534 and clears supplementary groups,
    // then runs this same executable with the marker argument, which runIfAsked in main looks for.
    m_process.start(u"setpriv"_s,
        QStringList { u"--reuid=%1"_s.arg(id), u"--regid=%1"_s.arg(id), u"--clear-groups"_s, u"--"_s,
            QCoreApplication::applicationFilePath(), QString::fromLatin1(otherUserArgument) }
            + arguments);
}

void OtherUser::squat(Squat how, const QString &socket, const QByteArray &answer)
{
    // The answer goes on the command line as base64 so any bytes survive argv; runIfAsked decodes
    // it.
    start({ u"squat"_s, QString::number(int(how)), socket, QString::fromLatin1(answer.toBase64()) });
}

void OtherUser::knock(const QString &socket)
{
    start({ u"knock"_s, socket });
}

// Appends what the child has written to m_output and returns the text from m_read up to the next
// newline, moving m_read past it. Lines already returned stay in m_output for finish. It polls in
// 50 ms waits until the deadline passes or the child has stopped, then returns empty; a last line
// without a newline is never returned here.
QByteArray OtherUser::nextLine(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    for (;;) {
        m_output += m_process.readAllStandardOutput();
        const qsizetype end = m_output.indexOf('\n', m_read);
        if (end >= 0) {
            const QByteArray line = m_output.mid(m_read, end - m_read);
            m_read = end + 1;
            return line;
        }
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return {};
        m_process.waitForReadyRead(50);
    }
}

// Kills and waits for a running child, then returns all its output, including lines nextLine
// already returned; a second call finds the process stopped and returns the same text.
QByteArray OtherUser::finish()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
    m_output += m_process.readAllStandardOutput();
    return m_output;
}
