#pragma once

// Sizes written for people ("1.5 MB", "1,5 MB", "1,5 МБ") in the interface language, in
// the two count styles the views use. For a plain number use Locale.h's formatInteger.

#include <cstdint>
#include <string>
#include <string_view>

namespace tessal::locale {

enum class ByteCountStyle {
    file,    // units of 1000 bytes: file sizes, model sizes, free storage
    memory,  // units of 1024 bytes: physical and free memory
};

// Below one unit the count is written in full ("0 bytes", "1 byte", "999 bytes"); above, in
// the largest unit (kB, MB, GB, TB, PB; the memory style writes "KB") that leaves at least 1, with no fraction digits
// for kB, one for MB and two from GB on, trailing zeros dropped and halves rounded up
// ("1 MB", "1.5 MB", "1.23 GB"). A count that rounds up to a whole next unit moves to it
// (999,999 bytes is "1 MB"). Negative counts keep their sign. Callers with an unsigned count
// clamp it to INT64_MAX first.
std::string formatByteCount(std::int64_t bytes, ByteCountStyle style, std::string_view language);

}  // namespace tessal::locale
