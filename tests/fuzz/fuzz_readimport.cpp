// Any bytes chosen as a file to import: a CSV of ours or Loop Habit Tracker's,
// or a zip of Loop's export. A clear error or days that name real dates; CSV
// records that are written back read back the same.
#include "files/csvtable.h"
#include "files/loophabitscsv.h"
#include "files/progresscsv.h"
#include "files/ziparchive.h"
#include "fuzzcheck.h"
#include "model/daykeys.h"

#include <cstddef>
#include <cstdint>

namespace {

// Checks each import result in the same way. A refusal must carry a description. An accepted list
// may only hold days whose key parses as a real date and whose line number is at least 2.
void checkDays(const TrevalinResult<QList<ImportedDay>> &days)
{
    if (!days) {
        FUZZ_CHECK(!days.error().description.isEmpty(), "a refused file says why");
        return;
    }
    for (const ImportedDay &day : days.value()) {
        FUZZ_CHECK(parseDayKeyDate(day.day).has_value(), "an imported day names a date");
        FUZZ_CHECK(day.line >= 2, "a day comes from a line after the header");
    }
}

// Runs one byte text through every CSV reader. The generic table parse must survive this: write
// each record back with renderCsvRecord, concatenate them, and parse again field for field. Only
// then are the progress, habit list and checkmark readers tried on the same bytes.
void checkCsv(QByteArrayView text)
{
    const TrevalinResult<QList<CsvRecord>> records = parseCsv(text);
    if (!records) {
        FUZZ_CHECK(!records.error().description.isEmpty(), "a refused table says why");
        return;
    }
    QByteArray written;
    for (const CsvRecord &record : records.value())
        written += renderCsvRecord(record.fields);
    const TrevalinResult<QList<CsvRecord>> reread = parseCsv(written);
    FUZZ_CHECK(reread.ok(), "written records read back");
    FUZZ_CHECK(reread.value().size() == records.value().size(), "as many records read back");
    for (qsizetype i = 0; i < records.value().size(); ++i)
        FUZZ_CHECK(reread.value().at(i).fields == records.value().at(i).fields,
            "each record reads back equal");

    checkDays(parseProgressCsv(text));
    const TrevalinResult<QList<LoopHabit>> habits = parseLoopHabits(text);
    if (!habits)
        FUZZ_CHECK(!habits.error().description.isEmpty(), "a refused habit list says why");
    else
        for (const LoopHabit &habit : habits.value()) {
            // The folder derived from a habit must hold no path separator. A non-empty name must
            // also contain at least one character that is not a dot, which rules out names such as
            // "." and "..".
            const QString folder = loopHabitFolderName(habit);
            FUZZ_CHECK(!folder.contains(u'/') && !folder.contains(u'\\'), "a habit's folder is one name");
            FUZZ_CHECK(folder.isEmpty() || folder.count(u'.') < folder.size(),
                "a habit's folder leads nowhere else");
        }
    // The checkmark reader needs a habit to attach days to. A fixed one is passed so that the same
    // bytes can be read as a checkmark file.
    checkDays(
        parseLoopCheckmarks(text, LoopHabit { 2, QStringLiteral("001"), QStringLiteral("Read"), false }));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Only bytes that look like a zip are unpacked. Everything else goes straight to the CSV
    // checks.
    if (!ZipArchive::looksLikeZip(bytes)) {
        checkCsv(bytes);
        return 0;
    }
    // The cap is 4 × 1024 × 1024 = 4 194 304 bytes. The loop below sums the sizes of the returned
    // files and checks that the total stays within it.
    constexpr qint64 limit = 4 * 1024 * 1024;
    const TrevalinResult<QHash<QString, QByteArray>> files = ZipArchive::readFiles(
        bytes, [](const QString &) { return true; }, limit);
    if (!files) {
        FUZZ_CHECK(!files.error().description.isEmpty(), "a refused archive says why");
        return 0;
    }
    qint64 unpacked = 0;
    for (const QByteArray &content : files.value()) {
        unpacked += content.size();
        checkCsv(content);
    }
    FUZZ_CHECK(unpacked <= limit, "no more unpacks than the cap");
    return 0;
}
