// A SIGKILL keeps the page cache, so the crash test cannot see a missing
// flush. This one records the system calls of real saves (the crash
// test's driver under strace) and checks their order: the new text written,
// then flushed, then renamed over the file, then the folder flushed, all
// before the edit returns.
#include "crashworkload.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// One save of a file, as the calls on its temporary name and its folder show it.
struct Save
{
    QString target;
    bool written = false;
    bool flushedAfterWrite = false;
    bool renamed = false;
    bool folderFlushedAfterRename = false;
};

} // namespace

class DurabilityTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savesFlushDataThenRenameThenFolderBeforeTheEditReturns();
};

void DurabilityTest::savesFlushDataThenRenameThenFolderBeforeTheEditReturns()
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed (./dev installs it)");

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.path() + QStringLiteral("/app");
    const QString dataPath = folder + QStringLiteral("/Trevalin.md");
    const QString configPath = folder + QStringLiteral("/TrevalinConfig.md");
    QVERIFY(CrashWorkload::writeInitialFiles(folder));

    // -y names each descriptor's file, so the calls can be matched by path.
    const QString log = root.path() + QStringLiteral("/calls.log");
    QProcess traced;
    traced.start(strace,
        { QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-y"), QStringLiteral("-s"),
            QStringLiteral("32"), QStringLiteral("-o"), log, QStringLiteral("-e"),
            QStringLiteral("trace=write,fdatasync,fsync,rename,renameat,renameat2"),
            QStringLiteral(TREVALIN_CRASH_DRIVER), folder, QStringLiteral("7") });
    QVERIFY2(traced.waitForStarted(), qPrintable(traced.errorString()));
    constexpr int wantedEdits = 40;
    // Wait for one edit more than is counted: the last write seen in the pipe
    // may still be unfinished in strace's log when the driver is killed.
    const QByteArray lastAcknowledgement = "ACK " + QByteArray::number(wantedEdits) + '\n';
    QByteArray output;
    QElapsedTimer wait;
    wait.start();
    while (!output.contains(lastAcknowledgement) && wait.elapsed() < 60'000
        && traced.state() == QProcess::Running) {
        traced.waitForReadyRead(100);
        output += traced.readAllStandardOutput();
    }
    const QByteArray errors = traced.readAllStandardError();
    // The driver is strace's child: ending it ends strace.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(traced.processId()));
    if (children.open(QIODevice::ReadOnly)) {
        for (const QByteArray &child : children.readAll().split(' ')) {
            if (const qint64 pid = child.trimmed().toLongLong(); pid > 0)
                ::kill(pid_t(pid), SIGKILL);
        }
    }
    if (!traced.waitForFinished(20'000)) {
        traced.kill();
        traced.waitForFinished();
    }
    if (errors.contains("ptrace") || errors.contains("Operation not permitted"))
        QSKIP(
            qPrintable(QStringLiteral("strace may not trace here: %1").arg(QString::fromLocal8Bit(errors))));
    QVERIFY2(output.contains(lastAcknowledgement), (output + errors).right(2000).constData());

    QFile calls(log);
    QVERIFY(calls.open(QIODevice::ReadOnly));
    // Each line: "<pid> <call>(<arguments>) = <result>".
    const QRegularExpression line(QStringLiteral("^\\d+\\s+(\\w+)\\((.*)\\)\\s+=\\s+(-?\\d+)"));
    const QRegularExpression temporary(QStringLiteral("<([^>]*\\.save-[0-9a-f]{16})>"));
    const QRegularExpression renameArguments(
        QStringLiteral("^\\d+<([^>]*)>, \"([^\"]+)\", \\d+<([^>]*)>, \"([^\"]+)\""));
    QHash<QString, Save> open; // by temporary path
    QList<Save> pending;       // renamed, waiting for the folder flush
    QList<Save> done;          // complete before their edit returned
    int editsAcknowledged = 0;
    QStringList faults;
    // A call another thread interrupts is split in two lines: "<pid> name(args <unfinished ...>"
    // and later "<pid> <... name resumed>rest".
    const QRegularExpression resumed(QStringLiteral("^(\\d+)\\s+<\\.\\.\\. \\w+ resumed>(.*)$"));
    QHash<QString, QString> unfinished;
    for (const QByteArray &raw : calls.readAll().split('\n')) {
        QString text = QString::fromUtf8(raw);
        if (text.endsWith(QStringLiteral(" <unfinished ...>"))) {
            unfinished.insert(text.section(u' ', 0, 0), text.chopped(17));
            continue;
        }
        if (const QRegularExpressionMatch rest = resumed.match(text); rest.hasMatch())
            text = unfinished.take(rest.captured(1)) + rest.captured(2);
        const QRegularExpressionMatch call = line.match(text);
        if (!call.hasMatch())
            continue;
        const QString name = call.captured(1);
        const QString arguments = call.captured(2);
        const bool succeeded = call.captured(3).toLongLong() >= 0;
        if (name == u"write" && arguments.contains(QStringLiteral("\"ACK "))) {
            ++editsAcknowledged;
            for (const Save &save : std::as_const(pending))
                faults << QStringLiteral("edit %1 returned before the folder of %2 was flushed")
                              .arg(editsAcknowledged - 1)
                              .arg(save.target);
            pending.clear();
            continue;
        }
        if (name == u"write" || name == u"fdatasync") {
            const QRegularExpressionMatch file = temporary.match(arguments);
            if (!file.hasMatch() || !succeeded)
                continue;
            Save &save = open[file.captured(1)];
            if (name == u"write") {
                save.written = true;
                save.flushedAfterWrite = false;
            } else {
                save.flushedAfterWrite = save.written;
            }
            continue;
        }
        if (name.startsWith(u"rename")) {
            const QRegularExpressionMatch rename = renameArguments.match(arguments);
            if (!rename.hasMatch() || !succeeded)
                continue;
            const QString from = rename.captured(1) + u'/' + rename.captured(2);
            if (!open.contains(from))
                continue; // a backup link's name, not a written file
            Save save = open.take(from);
            save.target = rename.captured(3) + u'/' + rename.captured(4);
            save.renamed = true;
            if (!save.flushedAfterWrite)
                faults << QStringLiteral("%1 was renamed before its data was flushed").arg(save.target);
            pending << save;
            continue;
        }
        if (name == u"fsync" && succeeded) {
            for (qsizetype index = pending.size() - 1; index >= 0; --index) {
                if (arguments.contains(u'<' + QFileInfo(pending.at(index).target).absolutePath() + u'>')) {
                    Save save = pending.takeAt(index);
                    save.folderFlushedAfterRename = true;
                    done << save;
                }
            }
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QVERIFY(editsAcknowledged >= wantedEdits);
    const auto savesOf = [&](const QString &path) {
        return std::count_if(done.cbegin(), done.cend(), [&](const Save &save) {
            return save.target == path;
        });
    };
    qInfo("%d edits acknowledged: %lld saves of the data file, %lld of the configuration, each written, "
          "flushed, "
          "renamed and its folder flushed before the edit returned",
        editsAcknowledged, qint64(savesOf(dataPath)), qint64(savesOf(configPath)));
    // An edit that changes nothing saves nothing; most edits save one file or both.
    QVERIFY(savesOf(dataPath) >= wantedEdits / 2);
    QVERIFY(savesOf(configPath) >= 1);
}

QTEST_GUILESS_MAIN(DurabilityTest)
#include "tst_durability.moc"
