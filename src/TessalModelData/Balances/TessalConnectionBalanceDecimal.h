#pragma once

// Exact reading of the decimal numbers of balance answers: a number that could not be
// held without rounding, truncation or overflow is refused, never shown wrongly.

#include <string_view>

#include "Platform/Decimal.h"

namespace tessal {

struct TessalConnectionBalanceDecimal {
    static constexpr std::size_t maximumTextBytes = 128;

    // Plain decimal text ("-12.50", "1.5E+3") to its exact value. Throws
    // TessalConnectionBalanceError(invalidResponse) for anything else, for more than 38
    // significant digits, and for a value outside the decimal's range.
    static Decimal parse(std::string_view text);
};

// Checks every number written in a JSON document (outside strings) with
// TessalConnectionBalanceDecimal::parse, so that one over-precise or out-of-range number
// anywhere makes the whole answer unreadable.
struct TessalConnectionBalanceJSONNumbers {
    // Throws TessalConnectionBalanceError(invalidResponse).
    static void validate(std::string_view document);
};

}  // namespace tessal
