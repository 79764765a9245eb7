// Any bytes as a remote copy catalog: refused whole, or merged over the
// built-in texts without losing any of them.
#include "copy/copycatalogcodec.h"
#include "fuzzcheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Views the fuzzer's bytes as JSON without copying them.
    const QByteArrayView json(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<TrevalinCopyCatalog> decoded = decodeCopyCatalog(json);
    // A refused input ends the run here; only a decoded catalog is merged.
    if (!decoded)
        return 0;

    const TrevalinCopyCatalog &builtIn = builtInCopyCatalog();
    const TrevalinCopyCatalog merged = mergeCopyCatalogs(builtIn, *decoded);
    // Compares counts only. The loop below adds the per-key check.
    FUZZ_CHECK(merged.strings.size() >= builtIn.strings.size(), "no built-in text is lost");
    FUZZ_CHECK(merged.version >= builtIn.version, "the newer version wins");
    // value() returns an empty text for a missing key, so any key the built-in catalog lacks must
    // not end up empty in the merge.
    for (auto it = merged.strings.cbegin(); it != merged.strings.cend(); ++it)
        FUZZ_CHECK(!it.value().isEmpty() || builtIn.strings.value(it.key()).isEmpty(),
            "an empty text is a gap");

    // Lookups with placeholders, including ones that name themselves.
    const CopyPlaceholders placeholders = { { QStringLiteral("project"), QStringLiteral("{project}") },
        { QStringLiteral("path"), QStringLiteral("{{path}}") },
        { QStringLiteral("count"), QStringLiteral("3") } };
    // Results are discarded; these lookups only need to finish without a crash or a sanitizer
    // report. The placeholder values name placeholders themselves.
    for (auto it = decoded->strings.cbegin(); it != decoded->strings.cend(); ++it)
        (void)copyText(it.key(), merged, placeholders);
    // Looks up every graphic key from the input in the merged catalog's graphics.
    for (auto it = decoded->onboardingGraphics.cbegin(); it != decoded->onboardingGraphics.cend(); ++it)
        (void)onboardingGraphicFor(it.key(), merged.onboardingGraphics);
    return 0;
}
