#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <optional>

// Another local user attacking the socket through which Trevalin's window
// and its later launches meet: the test executable started again as the
// unprivileged user 65534 (setpriv, so only where the tests run as root).
// The test's main() hands it its part through runIfAsked().
class OtherUser final
{
    Q_DISABLE_COPY_MOVE(OtherUser)

public:
    static constexpr uint id = 65534;

    enum class Squat {
        name,       // listen at the socket's name before the window does
        renameAway, // move the socket found there away, then listen at its name
        folder,     // create the socket's folder first, open to all, and listen in it
    };

    // Why no process can run as another user here; nothing when one can.
    static std::optional<QString> unavailable();
    // The other user's part when the arguments ask for one, run to its end;
    // nothing otherwise. Needs the application object.
    static std::optional<int> runIfAsked(int argc, char **argv);

    OtherUser() = default;
    ~OtherUser(); // kills what it started

    // Listens at `socket` as the window would: says "LISTENING" (or "FAILED
    // <reason>"), then "REQUEST <kind> <payload in base64>" for every request,
    // each answered with `answer`.
    void squat(Squat how, const QString &socket, const QByteArray &answer);
    // Connects to `socket` as a later launch does and asks the window to come
    // forward: says "ANSWERED <answer in base64>", "DROPPED" or "UNREACHABLE".
    void knock(const QString &socket);

    // The next line it says; empty when it says none within `milliseconds`.
    QByteArray nextLine(int milliseconds = 10'000);
    // Stops it; everything it said.
    QByteArray finish();

private:
    void start(const QStringList &arguments);

    QProcess m_process;
    QByteArray m_output;
    qsizetype m_read = 0;
};
