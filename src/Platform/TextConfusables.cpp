#include "Platform/Text.h"

// The look-alike test of Platform/Text.h, apart from the rest because ICU's spoof checker
// is in its i18n library, which a program that links only the rest (TessalChromeHost)
// then never loads.

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/uspoof.h>

namespace tessal::text {
namespace {

bool holdsAsciiSymbol(const icu::UnicodeString& form) {
    for (int32_t index = 0; index < form.length(); ++index) {
        const char16_t unit = form.charAt(index);
        const bool letterOrDigit =
            (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9');
        if (unit < 0x80 && !letterOrDigit) return true;
    }
    return false;
}

}  // namespace

bool looksLikeAsciiSymbol(char32_t scalar) {
    if (scalar < 0x80) return false;
    const icu::UnicodeString character(static_cast<UChar32>(scalar));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
    if (U_SUCCESS(status)) {
        const icu::UnicodeString compatible = nfkc->normalize(character, status);
        if (U_SUCCESS(status) && holdsAsciiSymbol(compatible)) return true;
    }
    // One checker for the process: its skeletons are read-only once it is open.
    static USpoofChecker* const checker = [] {
        UErrorCode opened = U_ZERO_ERROR;
        USpoofChecker* made = uspoof_open(&opened);
        return U_SUCCESS(opened) ? made : nullptr;
    }();
    if (!checker) return false;
    status = U_ZERO_ERROR;
    icu::UnicodeString skeleton;
    uspoof_getSkeletonUnicodeString(checker, 0, character, skeleton, &status);
    return U_SUCCESS(status) && holdsAsciiSymbol(skeleton);
}

}  // namespace tessal::text
