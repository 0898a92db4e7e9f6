#pragma once

// Reads an HTTP "Retry-After" value: a delay in seconds or an HTTP date.

#include <optional>
#include <string_view>

#include "Platform/Date.h"

namespace tessal {

struct TessalConnectionBalanceRetryAdvice {
    // Digits only: `now` plus that many seconds. Otherwise an HTTP date in exactly the
    // form "Wed, 21 Oct 2015 07:28:00 GMT" (a wrong weekday, a one-digit day or extra
    // spaces are refused); the date itself, even when it lies in the past. Surrounding
    // spaces and tabs are ignored. nullopt for anything else.
    static std::optional<Date> deadline(const std::optional<std::string_view>& value, Date now);
};

}  // namespace tessal
