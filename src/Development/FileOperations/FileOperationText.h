#pragma once

// How the records of reviewed file operations compare text: canonically equivalent
// spellings (a precomposed accent and base letter plus combining mark) are equal, and
// on a volume that ignores letter case, so is a name in another case. File access
// itself always uses the exact bytes.

#include <string_view>

namespace tessal::file_operation_text {

// Equal under canonical equivalence (both sides in NFC).
bool equal(std::string_view a, std::string_view b);
// Equal ignoring letter case (full case folding of both sides in NFC).
bool equalIgnoringCase(std::string_view a, std::string_view b);

}  // namespace tessal::file_operation_text
