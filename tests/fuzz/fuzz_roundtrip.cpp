// Documents and configurations built from fuzz bytes, with marker texts, line
// breaks and control characters in every text: whatever renders must parse back
// equal, and neither file may be taken for the other. One renderer lives across
// inputs, so its copies of unchanged projects meet every kind of next document.
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "files/utf8text.h"
#include "fuzzcheck.h"
#include "fuzzinput.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput input(data, size);
    const TrevalinDocument document = fuzzDocument(input);
    const TrevalinConfig config = fuzzConfiguration(input);

    const TrevalinResult<QByteArray> dataText
        = renderDataMarkdown(document.categories, document.projects, config.statuses);
    if (dataText) {
        FUZZ_CHECK(isValidUtf8(dataText.value()), "the data file is UTF-8");
        FUZZ_CHECK(dataText.value().endsWith("TREVALIN_DATA_END -->\n"), "the data file ends with its block");
        const TrevalinResult<TrevalinDocument> parsed = parseDataMarkdown(dataText.value());
        FUZZ_CHECK(parsed.ok(), "a rendered document parses");
        FUZZ_CHECK(parsed.value() == document, "a rendered document parses back equal");
        FUZZ_CHECK(!parseConfigurationMarkdown(dataText.value()).ok(), "a data file is no configuration");

        QByteArray streamed;
        const bool whole = streamDataMarkdown(document.categories, document.projects, config.statuses,
            [&](QByteArrayView piece) {
                streamed += piece;
                return true;
            });
        FUZZ_CHECK(whole && streamed == dataText.value(), "the streamed file is the rendered text");
    }

    const TrevalinResult<QByteArray> configText = renderConfigurationMarkdown(config);
    if (configText) {
        FUZZ_CHECK(isValidUtf8(configText.value()), "the configuration file is UTF-8");
        const TrevalinResult<TrevalinConfig> parsed = parseConfigurationMarkdown(configText.value());
        FUZZ_CHECK(parsed.ok(), "a rendered configuration parses");
        FUZZ_CHECK(parsed.value() == config, "a rendered configuration parses back equal");
        FUZZ_CHECK(!parseDataMarkdown(configText.value()).ok(), "a configuration is no data file");
    }
    return 0;
}
