/*
 * Holds the English wording of every error kind and turns a TrevalinError into text by filling the
 * template's {name} placeholders from its named arguments. renderTrevalinError gets the template
 * through a lookup the caller supplies. It copies the literal text between placeholders and puts
 * in each argument's text. An argument that is itself an error is rendered recursively with the
 * same lookup. inEnglish supplies the built-in table as that lookup, so the same rendering can
 * also run over other wordings.
 */
#include "platform/trevalinerror.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// Builds the table once, on the first call, as a function-local static, and hands every caller
// that same object for the rest of the run. Keys are error kinds; a {name} in a value is a
// placeholder that renderTrevalinError fills from the argument of that name.
const QHash<QString, QString> &trevalinErrorEnglishTexts()
{
    // The copy catalog's English for every error kind; a catalog may word them anew.
    static const QHash<QString, QString> texts = {
        // A file or folder that could not be used, and why.
        { u"error.file.open"_s, u"Could not open “{path}”: {reason}"_s },
        { u"error.file.createFolder"_s, u"Could not create the folder “{path}”: {reason}"_s },
        { u"error.file.use"_s, u"Could not use “{path}”: {reason}"_s },
        { u"error.file.read"_s, u"Could not read “{path}”: {reason}"_s },
        { u"error.file.write"_s, u"Could not write “{path}”: {reason}"_s },
        { u"error.file.appendTo"_s, u"Could not append to “{path}”: {reason}"_s },
        { u"error.file.list"_s, u"Could not list “{path}”: {reason}"_s },
        { u"error.file.remove"_s, u"Could not remove “{path}”: {reason}"_s },
        { u"error.file.move"_s, u"Could not move “{path}”: {reason}"_s },
        { u"error.file.link"_s, u"Could not link “{path}”: {reason}"_s },
        { u"error.file.tidy"_s, u"Could not tidy “{path}”: {reason}"_s },
        { u"error.file.noHardLinks"_s, u"Could not link “{path}”: hard links are not available."_s },
        { u"error.file.notUtf8"_s, u"Could not read “{path}”: the file is not UTF-8 text."_s },
        { u"error.folder.create"_s, u"Could not create the folder “{path}”."_s },
        { u"error.folder.open"_s, u"Could not open the folder “{path}”: {reason}"_s },
        { u"error.reason.symbolicLink"_s, u"it is a symbolic link"_s },
        { u"error.reason.folder"_s, u"it is a folder"_s },
        { u"error.reason.pipe"_s, u"it is a pipe (FIFO)"_s },
        { u"error.reason.socket"_s, u"it is a socket"_s },
        { u"error.reason.device"_s, u"it is a device"_s },
        { u"error.reason.notRegularFile"_s, u"it is not a regular file"_s },
        { u"error.reason.namesFolder"_s, u"it names a folder, not a file"_s },
        { u"error.reason.linkOnTheWay"_s, u"a folder on the way is a symbolic link"_s },
        { u"error.reason.notAFolder"_s, u"it is not a folder"_s },
        { u"error.reason.otherOwner"_s, u"it belongs to another user (user ID {user})"_s },
        { u"error.reason.notPrivate"_s, u"other users have access to it (mode {mode} instead of 0700)"_s },
        { u"error.reason.notFolderOnTheWay"_s, u"a name on the way is not a folder"_s },
        { u"error.reason.outsideFolder"_s, u"the name leads outside the folder"_s },
        { u"error.reason.exists"_s, u"“{path}” already exists"_s },
        { u"error.reason.otherFolder"_s, u"“{path}” is in another folder"_s },
        { u"error.reason.shorter"_s, u"the file is shorter than expected"_s },
        { u"error.reason.tooLarge"_s, u"the file is larger than {size} MiB, far more than any history"_s },
        { u"error.reason.changed"_s, u"the file changed"_s },
        { u"error.reason.folderNotMade"_s, u"permission denied or not a folder"_s },
        { u"error.reason.replacedNotFlushed"_s,
            u"the file was replaced, but the folder could not be flushed to disk ({reason})"_s },
        { u"error.reason.movedNotFlushed"_s,
            u"the file was moved, but the folder could not be flushed to disk ({reason})"_s },
        { u"error.reason.itMovedNotFlushed"_s,
            u"it was moved, but the folder could not be flushed to disk ({reason})"_s },
        { u"error.settings.write"_s,
            u"Trevalin could not write its settings file “{path}”. The change holds until Trevalin quits."_s },
        { u"error.lock.create"_s, u"Could not create “{path}”."_s },
        { u"error.lock.permission"_s, u"Could not create “{path}”: permission denied."_s },
        { u"error.channel.create"_s, u"Could not create “{path}”: {reason}"_s },
        { u"error.channel.folder"_s,
            u"The folder “{path}”, where commands meet Trevalin's window, cannot be used: {reason}."_s },
        { u"error.channel.foreignListener"_s,
            u"“{path}” is answered by a process of another user (user ID {user}), not by Trevalin's window."_s },
        { u"error.channel.uncheckedListener"_s, u"Could not check who answers at “{path}”: {reason}."_s },

        // The data and configuration files, their recovery and their JSON block.
        { u"error.codec.missingDataBlock"_s,
            u"The Markdown file does not contain a complete Trevalin JSON block."_s },
        { u"error.codec.notUtf8"_s, u"The Markdown file is not valid UTF-8 text."_s },
        { u"error.codec.tooManyValues"_s,
            u"The Trevalin JSON block holds more values than a file of its size can: reading it would take "
            u"more than {multiple} times the file's size in memory."_s },
        { u"error.recovery.notAFile"_s,
            u"Trevalin did not open “{path}”: it is {kind}, not a file. Nothing was changed on disk and "
            u"nothing will be saved there. Choose a file as the location, or move that item away, then "
            u"start Trevalin again."_s },
        { u"error.recovery.entry.symbolicLink"_s, u"a symbolic link"_s },
        { u"error.recovery.entry.folder"_s, u"a folder"_s },
        { u"error.recovery.entry.special"_s, u"a device, pipe or socket"_s },
        { u"error.recovery.entry.other"_s, u"not a regular file"_s },
        { u"error.recovery.unread"_s,
            u"{problem}\n\nTrevalin left “{path}” as it is and will not save over it or its backup until it "
            u"has been read. Check the file's permissions and the disk, then start Trevalin again."_s },
        { u"error.recovery.noBackup"_s,
            u"{problem}\n\nTrevalin could not keep the previous version of “{path}” as its backup. Nothing "
            u"was changed; the next change is saved without a backup until “{backup}” can be written."_s },
        { u"error.recovery.notPutBack"_s,
            u"{problem}\n\nThe previous file could not be put back and is kept as “{archive}”: {reason}"_s },
        { u"error.json.block"_s, u"The Trevalin JSON block could not be read: {problem}."_s },
        { u"error.json.blockAt"_s,
            u"The Trevalin JSON block could not be read: {problem} (at {location})."_s },
        { u"error.json.empty"_s, u"the JSON is empty"_s },
        { u"error.json.malformed"_s, u"the JSON is malformed ({reason})"_s },
        { u"error.json.expectedObject"_s, u"expected an object"_s },
        { u"error.json.expectedList"_s, u"expected a list"_s },
        { u"error.json.expectedText"_s, u"expected a text"_s },
        { u"error.json.expectedWholeNumber"_s, u"expected a whole number"_s },
        { u"error.json.expectedBoolean"_s, u"expected true or false"_s },
        { u"error.json.expectedIdentifier"_s, u"expected an identifier text"_s },
        { u"error.json.badIdentifier"_s, u"“{value}” is not a valid identifier"_s },
        { u"error.json.missingKey"_s, u"the key “{key}” is missing"_s },
        { u"error.json.badDayRepresentation"_s, u"“{value}” is not a day representation"_s },
        { u"error.json.badSymbolSource"_s, u"“{value}” is not a symbol source"_s },

        // Files to import.
        { u"import.error.file"_s, u"{file}: {problem}"_s },
        { u"import.error.archive"_s, u"The zip archive cannot be read: {problem}"_s },
        { u"import.error.archiveTooLarge"_s,
            u"The zip archive unpacks to more than {megabytes} MB; unpack it and choose its Habits.csv."_s },
        { u"import.error.noHabits"_s,
            u"{file} holds no Habits.csv: choose a Trevalin CSV export or Loop Habit Tracker’s export."_s },
        { u"import.error.unclosedQuote"_s, u"Line {line}: a quoted field is never closed."_s },
        { u"import.error.strayQuote"_s,
            u"Line {line}: a quote stands inside a field that does not begin with one."_s },
        { u"import.error.textAfterQuote"_s,
            u"Line {line}: text follows a closing quote before the next comma."_s },
        { u"import.error.noHeader"_s,
            u"This file is neither a Trevalin CSV export (a header with “project” and “date”) nor Loop Habit "
            u"Tracker's Habits.csv."_s },
        { u"import.error.fieldCount"_s, u"Line {line}: {count} fields where the header has {expected}."_s },
        { u"import.error.emptyProject"_s, u"Line {line}: the project name is empty."_s },
        { u"import.error.badDate"_s, u"Line {line}: “{value}” is not a date (YYYY-MM-DD)."_s },
        { u"import.error.badMark"_s, u"Line {line}: the mark “{value}” is not 1, 0 or empty."_s },
        { u"import.error.badLoopValue"_s,
            u"Line {line}: “{value}” is not a Loop Habit Tracker check mark."_s },
        { u"import.error.backup"_s,
            u"Nothing was imported, because the backup of both files could not be taken: {problem}"_s },

        // The sync folder.
        { u"error.sync.unreadableLog"_s, u"“{path}” is not a file that can be read."_s },
        { u"error.sync.missingLog"_s,
            u"The change log “{path}” is missing from the sync folder; Trevalin waits a minute for it to "
            u"come "
            u"back before it counts as deleted."_s },

        // The change journal at start-up.
        { u"error.journal.unread"_s, u"The change journal at {folder} could not be read: {reason}"_s },
        { u"error.journal.damaged"_s,
            u"Trevalin applied the changes it could read from its change journal and kept the rest, which "
            u"does not read ({reason}), in {folder}."_s },
        { u"error.journal.unfinishedRecord"_s, u"a record without its line end at byte {byte} of {file}"_s },
        { u"error.journal.unreadableRecord"_s, u"a record that does not read at byte {byte} of {file}"_s },
        { u"error.journal.outOfSequence"_s, u"record {record} follows record {previous} in {file}"_s },
        { u"error.journal.longRecord"_s,
            u"a record longer than {limit} MiB, more than any save writes, at byte {byte} of {file}"_s },
        { u"error.journal.recordTooLong"_s,
            u"The change is longer than a change journal line may be ({limit} MiB)."_s },
        { u"error.journal.unapplied"_s, u"The change journal at {folder} could not be applied: {reason}"_s },
        { u"error.location.unremembered"_s, u"Could not remember the location “{path}”."_s },

        // Talking to the running window.
        { u"error.cli.windowSilent"_s,
            u"Trevalin's window for these files did not answer within {seconds} s; it may still carry out "
            u"the "
            u"command when it does."_s },
        { u"error.cli.windowNotTrusted"_s,
            u"{problem} The command was not handed on, and nothing was changed."_s },
        { u"error.cli.lockHeld"_s,
            u"{lock} is held by {owner}. If Trevalin no longer runs there, repeat the command with "
            u"--force-unlock."_s },
        { u"error.cli.lockTakenOver"_s, u"{lock} is held by {owner}. Taken over (--force-unlock)."_s },
        { u"error.cli.folderBusy"_s,
            u"The data folder is in use by {owner} and did not come free within {seconds} s; nothing was "
            u"changed."_s },
        { u"error.cli.owner"_s, u"process {process} ({program}) on the computer “{host}” since {since}"_s },
        { u"error.cli.ownerUnknownProgram"_s,
            u"process {process} (unknown program) on the computer “{host}” since {since}"_s },
        { u"error.cli.ownerUnknown"_s, u"another process"_s },
        { u"error.cli.notUnderstood"_s, u"The command was not understood."_s },
        { u"error.cli.answerNotUnderstood"_s, u"Trevalin's window gave an answer that is not understood."_s },
        { u"error.cli.sampleData"_s, u"This build starts on sample data; commands need the real files."_s },
        { u"error.cli.notSynced"_s, u"Saved, but not synced: {status}"_s },
        { u"error.cli.notSyncedDetail"_s, u"Saved, but not synced: {status} – {detail}"_s },
        { u"error.cli.partlyMerged"_s,
            u"Shown without some changes from other computers: {status} – {detail}"_s },

        // The command line's arguments.
        { u"error.cli.notADay"_s,
            u"“{value}” is not a day: use YYYY-MM-DD, today, yesterday, tomorrow or -N (N days ago)."_s },
        { u"error.cli.notACommand"_s, u"“{name}” is not a command: use {commands}."_s },
        { u"error.cli.notACommandClosest"_s, u"“{name}” is not a command. Did you mean “{command}”?"_s },
        { u"error.cli.unknownProjectClosest"_s,
            u"No project is named “{name}”. Closest: {names}. (--verbose lists every project.)"_s },
        { u"error.cli.noteTooLong"_s, u"The note is longer than {count} characters."_s },
        { u"error.cli.inputNotText"_s, u"Standard input is not UTF-8 text; the note was not set."_s },
        { u"error.cli.ambiguousProject"_s,
            u"“{name}” names {count} projects: {names}. Give the UUID instead."_s },
        { u"error.cli.noProjects"_s, u"No project is named “{name}”: there are no projects yet."_s },
        { u"error.cli.unknownProject"_s, u"No project is named “{name}”. Projects: {names}."_s },
        { u"error.cli.unknownCommand"_s, u"Unknown command."_s },
        { u"error.cli.rangeReversed"_s, u"--from {from} comes after --to {to}."_s },
        { u"error.cli.rangeTooLong"_s,
            u"From {from} to {to} is more than {count} days: show a shorter range."_s },
    };
    // A reference to the static, not a copy, so each lookup avoids duplicating the table; it stays
    // valid until the program ends.
    return texts;
}

// Returns the template for error.kind with each placeholder replaced. The recursion depth follows
// how deeply errors nest inside arguments.
QString renderTrevalinError(const TrevalinError &error, const std::function<QString(const QString &)> &textOf)
{
    // The template is whatever textOf answers; with inEnglish's lookup, an unknown kind comes back
    // as the kind string itself.
    const QString text = textOf(error.kind);
    QString rendered;
    // The template's length is a first estimate only; substituted values may grow the result past
    // it.
    rendered.reserve(text.size());
    qsizetype from = 0;
    // from always marks the first character of text not yet copied into rendered.
    while (from < text.size()) {
        // open is the next '{' at or after from, and close is the first '}' after that open brace.
        const qsizetype open = text.indexOf(u'{', from);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'}', open + 1);
        // With no complete placeholder left, the loop ends and the remainder is copied unchanged
        // below. For example, in "a {b", everything from from onward is kept as written.
        if (close < 0)
            break;
        // The name is the text strictly between the braces. In "{a{b}", open is the first brace,
        // so the name is "a{b"; no argument matches it, and the whole "{a{b}" is kept as written.
        // "{}" gives an empty name.
        const QStringView name = QStringView(text).mid(open + 1, close - open - 1);
        // Names are compared exactly, including case. When two arguments share a name, the first
        // in the list is used.
        const auto argument = std::find_if(error.arguments.cbegin(), error.arguments.cend(),
            [&](const TrevalinErrorArgument &candidate) { return candidate.name == name; });
        // Copies the literal text between the previous placeholder and this one.
        rendered += QStringView(text).mid(from, open - from);
        // A placeholder without a matching argument stays in the output with its braces, so a
        // missing value shows as "{path}" instead of vanishing. For example, take error.file.open
        // with path "/data" and reason set to an error of kind error.reason.folder. Through
        // inEnglish this renders as "Could not open “/data”: it is a folder".
        if (argument == error.arguments.cend())
            rendered += QStringView(text).mid(open, close - open + 1);
        else
            rendered += argument->error ? renderTrevalinError(*argument->error, textOf) : argument->text;
        // Scanning resumes after the closing brace and never looks back at the substituted text,
        // so braces inside a value are not taken as placeholders.
        from = close + 1;
    }
    // Adds the text after the last placeholder, or everything from an unmatched brace onward; when
    // from equals the size, this adds nothing.
    rendered += QStringView(text).mid(from);
    return rendered;
}

// Renders with the built-in English table, ignoring any catalog's wording.
QString TrevalinError::inEnglish() const
{
    return renderTrevalinError(*this, [](const QString &kind) {
        // value(kind, kind) makes an unknown kind render as its own name, such as "error.x", with
        // no placeholders to fill.
        return trevalinErrorEnglishTexts().value(kind, kind);
    });
}
