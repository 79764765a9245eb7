// Block extraction on any bytes, valid UTF-8 or not: the result is the text
// between the first start marker and the first end marker after it, trimmed,
// and the UTF-8 check agrees with Qt's decoder.
#include "files/configurationmarkdowncodec.h"
#include "files/datamarkdowncodec.h"
#include "files/utf8text.h"
#include "fuzzcheck.h"

#include <QString>
#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the markers, so both files' markers get their turn.
    const bool configuration = (data[0] & 1) != 0;
    const QByteArrayView text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const std::string_view start = configuration ? configurationBlockStartMarker : dataBlockStartMarker;
    const std::string_view end = configuration ? configurationBlockEndMarker : dataBlockEndMarker;

    const TrevalinResult<QByteArrayView> block = extractJsonBlock(text,
        QByteArrayView(start.data(), qsizetype(start.size())),
        QByteArrayView(end.data(), qsizetype(end.size())));

    const std::string_view whole(text.data(), std::size_t(text.size()));
    const std::size_t startAt = whole.find(start);
    const std::size_t endAt
        = startAt == std::string_view::npos ? startAt : whole.find(end, startAt + start.size());
    FUZZ_CHECK(block.ok() == (endAt != std::string_view::npos), "found exactly when both markers are there");
    if (block.ok()) {
        const QByteArrayView inside = block.value();
        const qsizetype innerStart = qsizetype(startAt + start.size());
        FUZZ_CHECK(inside.data() >= text.data() + innerStart, "the block starts after the start marker");
        FUZZ_CHECK(inside.data() + inside.size() <= text.data() + qsizetype(endAt),
            "the block ends before the end marker");
        if (!inside.isEmpty()) {
            FUZZ_CHECK(!isAsciiSpace(inside.front()) && !isAsciiSpace(inside.back()), "the block is trimmed");
        }
        FUZZ_CHECK(trimmedUtf8(inside) == inside, "trimming twice changes nothing");
    }

    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    const bool qtAccepts = !decoder.hasError();
    FUZZ_CHECK(isValidUtf8(bytes) == qtAccepts, "the UTF-8 check agrees with Qt");
    return 0;
}
