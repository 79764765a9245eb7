#pragma once

#include <simdjson.h>

#include <cstdint>
#include <optional>

// A JSON number that is an exact whole number within 64-bit range, however
// it is written: 14, 14.0, 1.4e1 and -0.0 all count; 14.5, 1e19 and
// anything that is not a number give nothing. Hand-edited files and other
// writers' JSON put whole numbers in every one of these forms.
std::optional<int64_t> jsonWholeNumber(simdjson::dom::element element);
