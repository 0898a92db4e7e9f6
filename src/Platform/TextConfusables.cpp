#include "Platform/Text.h"

// The look-alike test of Platform/Text.h, apart from the rest because ICU's spoof checker
// is in its i18n library, which a program that links only the rest (TessalChromeHost)
// then never loads.

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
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

// A mark drawn through or around the letter before it (U+0338, a long solidus overlay,
// strikes it like "/"; U+20DD rings it): overlays by their combining class, enclosing
// marks by their category, and the block of marks made for symbols (arrows and lines over
// a letter).
bool marksLikeASymbol(UChar32 character) {
    if (u_getCombiningClass(character) == 1) return true;
    if (u_charType(character) == U_ENCLOSING_MARK) return true;
    return ublock_getCode(character) == UBLOCK_COMBINING_MARKS_FOR_SYMBOLS;
}

bool mapsToAsciiSymbol(const char* name, UNormalization2Mode mode, const icu::UnicodeString& character) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getInstance(nullptr, name, mode, status);
    if (U_FAILURE(status)) return false;
    const icu::UnicodeString mapped = normalizer->normalize(character, status);
    return U_SUCCESS(status) && holdsAsciiSymbol(mapped);
}

}  // namespace

bool looksLikeAsciiSymbol(char32_t scalar) {
    if (scalar < 0x80) return false;
    const auto code = static_cast<UChar32>(scalar);
    if (marksLikeASymbol(code)) return true;
    const icu::UnicodeString character(code);
    // Compatibility forms ("／"), and what addresses themselves read as ASCII: the
    // ideographic and half-width full stops are dots between a host's labels.
    if (mapsToAsciiSymbol("nfkc", UNORM2_COMPOSE, character)) return true;
    if (mapsToAsciiSymbol("uts46", UNORM2_COMPOSE, character)) return true;
    // One checker for the process: its skeletons are read-only once it is open.
    static USpoofChecker* const checker = [] {
        UErrorCode opened = U_ZERO_ERROR;
        USpoofChecker* made = uspoof_open(&opened);
        return U_SUCCESS(opened) ? made : nullptr;
    }();
    if (!checker) return false;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString skeleton;
    uspoof_getSkeletonUnicodeString(checker, 0, character, skeleton, &status);
    return U_SUCCESS(status) && holdsAsciiSymbol(skeleton);
}

}  // namespace tessal::text
