/*
 * Compares names by their normalised form, taking a shortcut when the bytes already match.
 */
#include "Development/FileOperations/FileOperationText.h"

#include "Platform/Text.h"

namespace tessal::file_operation_text {

bool equal(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return text::nfc(a) == text::nfc(b);
}

// Case folding can leave text that is no longer in NFC, so the folded form is normalised once more
// before comparing.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return text::nfc(text::caseFolded(text::nfc(a))) == text::nfc(text::caseFolded(text::nfc(b)));
}

}  // namespace tessal::file_operation_text
