/*
 * Serialises a command and its outcome to compact JSON objects and reads them back, so a command
 * can travel to a running window and its printed output can return. Both decoders give nothing for
 * bytes that are not a JSON object. The kind travels as its name in kindNames, whose order must
 * match the Kind enum, because the enum value serves as the index in both directions.
 */
#include "cli/trevalincommand.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>

namespace {

constexpr std::array kindNames { "mark", "note", "list", "show", "export", "import" };

} // namespace

QByteArray TrevalinCommand::encode() const
{
    QJsonObject object {
        { QStringLiteral("kind"), QString::fromLatin1(kindNames.at(std::size_t(kind))) },
        { QStringLiteral("project"), project },
        { QStringLiteral("day"), day },
        { QStringLiteral("zero"), zero },
        { QStringLiteral("note"), note },
        { QStringLiteral("json"), json },
        { QStringLiteral("file"), file },
        { QStringLiteral("csv"), csv },
        { QStringLiteral("verbose"), verbose },
        { QStringLiteral("dryRun"), dryRun },
        { QStringLiteral("grid"), grid },
        { QStringLiteral("gridColors"), gridColors },
        { QStringLiteral("gridWidth"), gridWidth },
        { QStringLiteral("namesOnly"), namesOnly },
    };
    // from and to are written only when set, so decode can use contains to tell "not given" apart
    // from an empty string.
    if (from)
        object.insert(QStringLiteral("from"), *from);
    if (to)
        object.insert(QStringLiteral("to"), *to);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<TrevalinCommand> TrevalinCommand::decode(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    TrevalinCommand command;
    const QString kind = object.value(QStringLiteral("kind")).toString();
    std::size_t index = 0;
    // A linear search turns the kind name back into its index. A missing or unknown kind runs off
    // the end, and the whole command is refused.
    while (index < kindNames.size() && kind != QLatin1String(kindNames.at(index)))
        ++index;
    if (index == kindNames.size())
        return std::nullopt;
    command.kind = Kind(index);
    command.project = object.value(QStringLiteral("project")).toString();
    command.day = object.value(QStringLiteral("day")).toString();
    // Missing fields convert to false, empty text or 0, the same as the struct's defaults, so an
    // object holding only a kind decodes to that kind with every other member at its default.
    command.zero = object.value(QStringLiteral("zero")).toBool();
    command.note = object.value(QStringLiteral("note")).toString();
    command.json = object.value(QStringLiteral("json")).toBool();
    command.file = object.value(QStringLiteral("file")).toString();
    command.csv = object.value(QStringLiteral("csv")).toBool();
    command.verbose = object.value(QStringLiteral("verbose")).toBool();
    command.dryRun = object.value(QStringLiteral("dryRun")).toBool();
    command.grid = object.value(QStringLiteral("grid")).toBool();
    command.namesOnly = object.value(QStringLiteral("namesOnly")).toBool();
    // gridColors is clamped to the four ShowGridStyle colour levels, 0 to 3, and gridWidth to zero
    // or more, where 0 means no day is left out.
    command.gridColors = std::clamp(object.value(QStringLiteral("gridColors")).toInt(), 0, 3);
    command.gridWidth = std::max(0, object.value(QStringLiteral("gridWidth")).toInt());
    if (object.contains(QStringLiteral("from")))
        command.from = object.value(QStringLiteral("from")).toString();
    if (object.contains(QStringLiteral("to")))
        command.to = object.value(QStringLiteral("to")).toString();
    return command;
}

QByteArray TrevalinCommandOutcome::encode() const
{
    const QJsonObject object {
        { QStringLiteral("exit"), int(exit) },
        { QStringLiteral("stdout"), QString::fromUtf8(standardOutput) },
        { QStringLiteral("stderr"), QString::fromUtf8(standardError) },
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<TrevalinCommandOutcome> TrevalinCommandOutcome::decode(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // A missing or non-numeric exit reads as -1. It is rejected along with any value beyond the
    // three TrevalinExit codes 0, 1 and 2.
    const int exit = object.value(QStringLiteral("exit")).toInt(-1);
    if (exit < 0 || exit > 2)
        return std::nullopt;
    return TrevalinCommandOutcome { TrevalinExit(exit),
        object.value(QStringLiteral("stdout")).toString().toUtf8(),
        object.value(QStringLiteral("stderr")).toString().toUtf8() };
}

TrevalinCommandOutcome TrevalinCommandOutcome::failure(const QString &message)
{
    // A failure has empty standard output and the message as one newline-terminated line of
    // standard error.
    return TrevalinCommandOutcome { TrevalinExit::failed, {}, message.toUtf8() + '\n' };
}
