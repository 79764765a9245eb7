// Any bytes read as a data file: a clear error, or a document that survives a
// save and a reload unchanged.
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView text(reinterpret_cast<const char *>(data), qsizetype(size));
    const TrevalinResult<TrevalinDocument> parsed = parseDataMarkdown(text);
    // Bytes read from a file are the parser's own: their block is compacted
    // and parsed where it lies. Refused or read, it must be the same.
    QByteArray own;
    own.reserve(text.size() + 64);
    own.append(text);
    const TrevalinResult<TrevalinDocument> inPlace = parseDataMarkdownInPlace(std::move(own));
    FUZZ_CHECK(inPlace.ok() == parsed.ok(), "a file read in place is refused or read alike");
    if (inPlace && parsed)
        FUZZ_CHECK(inPlace.value() == parsed.value(), "a file read in place reads the same");
    if (!parsed) {
        FUZZ_CHECK(!parsed.error().inEnglish().isEmpty(), "a refused file says why");
        return 0;
    }

    const TrevalinDocument &document = parsed.value();
    const TrevalinResult<QByteArray> rendered
        = renderDataMarkdown(document.categories, document.projects, {});
    FUZZ_CHECK(rendered.ok(), "a document that was read can be written");
    const TrevalinResult<TrevalinDocument> reread = parseDataMarkdown(rendered.value());
    FUZZ_CHECK(reread.ok(), "a written document reads back");
    FUZZ_CHECK(reread.value() == document, "a written document reads back equal");
    FUZZ_CHECK(!parseConfigurationMarkdown(rendered.value()).ok(), "a data file is no configuration");
    return 0;
}
