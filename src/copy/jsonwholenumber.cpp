#include "copy/jsonwholenumber.h"

#include <cmath>

std::optional<int64_t> jsonWholeNumber(simdjson::dom::element element)
{
    int64_t whole = 0;
    if (element.get_int64().get(whole) == simdjson::SUCCESS)
        return whole;
    double number = 0;
    if (element.get_double().get(number) != simdjson::SUCCESS)
        return std::nullopt;
    // 2^63 is the first double above the range; every double below it in
    // magnitude converts exactly once it has no fraction.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(number) || number != std::trunc(number) || number >= limit || number < -limit)
        return std::nullopt;
    return int64_t(number);
}
