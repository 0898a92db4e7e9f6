/*
 * Compares and searches text by ICU's root collation rules instead of byte values. The comparison
 * keeps one configured collator per thread and falls back to byte order when ICU fails; the search
 * builds its state anew in each call and then reports no match.
 */
#include "Platform/Text.h"

// The collation helpers of Platform/Text.h, apart from the rest because they alone need
// ICU's i18n library, which a program that links only the rest (TessalChromeHost) then
// never loads.

#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/unistr.h>

#include <memory>

namespace tessal::text {

int compareNumeric(std::string_view a, std::string_view b) {
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> created(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (created) {
            created->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
            // Secondary strength ignores case but keeps accents apart, so "a" equals "A" but not
            // "á". A result of 0 therefore does not mean equal bytes. With numeric collation
            // "file2" sorts before "File10".
            created->setStrength(icu::Collator::SECONDARY);
        }
        return created;
    }();
    if (!collator) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    auto result = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                        icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) return a.compare(b);
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

bool containsIgnoringCaseAndAccents(std::string_view text, std::string_view needle) {
    if (needle.empty()) return true;
    if (text.empty()) return false;
    UErrorCode status = U_ZERO_ERROR;
    auto pattern = icu::UnicodeString::fromUTF8(icu::StringPiece(needle.data(), static_cast<int32_t>(needle.size())));
    auto subject = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::StringSearch search(pattern, subject, icu::Locale::getRoot(), nullptr, status);
    if (U_FAILURE(status)) return false;
    search.getCollator()->setStrength(icu::Collator::PRIMARY);
    // The search was prepared at the collator's former strength; reset() makes it take up the new
    // one.
    search.reset();
    auto found = search.first(status);
    return U_SUCCESS(status) && found != USEARCH_DONE;
}

}  // namespace tessal::text
