// Any bytes read as a configuration file: a clear error, or a configuration
// that survives a save and a reload unchanged, and whose calendar window stays
// small and shows at least one day once repaired, whatever numbers it holds.
#include "calendar/calendarwindow.h"
#include "config/trevalinconfig.h"
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "fuzzcheck.h"

#include <QDateTime>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char *>(data), qsizetype(size));
    const TrevalinResult<TrevalinConfig> parsed = parseConfigurationMarkdown(text);
    if (!parsed) {
        FUZZ_CHECK(!parsed.error().inEnglish().isEmpty(), "a refused file says why");
        return 0;
    }

    const TrevalinConfig &config = parsed.value();
    const TrevalinResult<QByteArray> rendered = renderConfigurationMarkdown(config);
    FUZZ_CHECK(rendered.ok(), "a configuration that was read can be written");
    const TrevalinResult<TrevalinConfig> reread = parseConfigurationMarkdown(rendered.value());
    FUZZ_CHECK(reread.ok(), "a written configuration reads back");
    FUZZ_CHECK(reread.value() == config, "a written configuration reads back equal");
    FUZZ_CHECK(!parseDataMarkdown(rendered.value()).ok(), "a configuration is no data file");

    // What start-up does with it next.
    TrevalinConfig repaired = config;
    const QDateTime now(QDate(2026, 12, 14), QTime(10, 30));
    normalizeCalendar(repaired.calendar, now);
    FUZZ_CHECK(!normalizeCalendar(repaired.calendar, now), "a repaired calendar needs no second repair");
    upgradeTodayColor(repaired);
    FUZZ_CHECK(!upgradeTodayColor(repaired), "the colour upgrade happens once");
    const QList<QDateTime> dates = visibleDates(now, repaired.calendar);
    FUZZ_CHECK(!dates.isEmpty(), "a repaired calendar shows a day");
    FUZZ_CHECK(dates.size() <= 2 * maximumCalendarWindowDays + 1, "the window stays bounded");
    for (const TrevalinStatusDefinition &status : config.statuses)
        (void)countsAsProgress(status.id, config.statuses);
    return 0;
}
