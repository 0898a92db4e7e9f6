/*
 * Gives each rejection its sentence in a chosen language and finds the rejection again from the
 * English one. The English sentence serves as the key: errors carry it as plain text, and
 * byEnglishDetail() maps it back so that it can be shown in the user's language. The reverse map
 * is filled from allCases() through englishDetail(), so both directions draw on the same wording.
 */
#include "ModelDomain/Planning/TessalControlProposalRejection.h"

#include <map>

#include "ModelDomain/Planning/TessalControlProposalLimits.h"
#include "Platform/Immortal.h"
#include "Platform/Locale.h"
#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {

namespace {

namespace Text = TessalModelDomainText;

// The limits come from the constants the check itself uses, so the sentence, now naming 5 and 60,
// follows when they change. The digits are formatted for the same language as the text.
std::string invalidWaitDetail(TessalResourceLanguage language) {
    const std::string locale(toRaw(resolved(language)));
    return Text::controlRejectInvalidWait(
        locale::formatInteger(TessalControlProposalLimits::waitSeconds.lowerBound, locale),
        locale::formatInteger(TessalControlProposalLimits::waitSeconds.upperBound, locale), language);
}

}  // namespace

const std::vector<TessalControlProposalRejection>& TessalControlProposalRejections::allCases() {
    using R = TessalControlProposalRejection;
    // Kept by hand: a rejection missing here would still get its sentence from detail(), but
    // byEnglishDetail() would not know it, and the user would see it in English.
    static const auto& cases = immortal<std::vector<R>>({
        R::unsupportedFields,
        R::applicationRequired,
        R::unexpectedApplication,
        R::explanationRequired,
        R::elementOutsideSnapshot,
        R::elementMissingFromSnapshot,
        R::applicationOnly,
        R::invalidWait,
        R::invalidWebURL,
        R::elementRequired,
        R::invalidTypedText,
        R::unsupportedNavigationKey,
        R::browserRequired,
    });
    return cases;
}

std::string TessalControlProposalRejections::detail(TessalControlProposalRejection rejection,
                                                    TessalResourceLanguage language) {
    using R = TessalControlProposalRejection;
    switch (rejection) {
        case R::unsupportedFields:
            return Text::controlRejectUnsupportedFields(language);
        case R::applicationRequired:
            return Text::controlRejectApplicationRequired(language);
        case R::unexpectedApplication:
            return Text::controlRejectUnexpectedApplication(language);
        case R::explanationRequired:
            return Text::controlRejectExplanationRequired(language);
        case R::elementOutsideSnapshot:
            return Text::controlRejectElementOutsideSnapshot(language);
        case R::elementMissingFromSnapshot:
            return Text::controlRejectElementMissingFromSnapshot(language);
        case R::applicationOnly:
            return Text::controlRejectApplicationOnly(language);
        case R::invalidWait:
            return invalidWaitDetail(language);
        case R::invalidWebURL:
            return Text::controlRejectInvalidWebURL(language);
        case R::elementRequired:
            return Text::controlRejectElementRequired(language);
        case R::invalidTypedText:
            return Text::controlRejectInvalidTypedText(language);
        case R::unsupportedNavigationKey:
            return Text::controlRejectUnsupportedNavigationKey(language);
        case R::browserRequired:
            return Text::controlRejectBrowserRequired(language);
    }
    // Reached only for a value outside the enum; each listed case returns above.
    return {};
}

std::string TessalControlProposalRejections::englishDetail(TessalControlProposalRejection rejection) {
    return detail(rejection, TessalResourceLanguage::english);
}

// Compares the full text exactly, so a sentence with other punctuation or added words yields
// nullopt.
std::optional<TessalControlProposalRejection> TessalControlProposalRejections::byEnglishDetail(
    std::string_view englishDetailText) {
    // Built once: the English sentences come from the English table or the fallbacks,
    // neither of which changes while the program runs.
    static const auto& map = immortal<std::map<std::string, TessalControlProposalRejection, std::less<>>>([] {
        std::map<std::string, TessalControlProposalRejection, std::less<>> result;
        for (const auto rejection : allCases()) {
            // emplace keeps the first entry for a key, so if two rejections shared an English
            // sentence, the earlier one in allCases() would be found for both.
            result.emplace(englishDetail(rejection), rejection);
        }
        return result;
    }());
    // The transparent comparator std::less<> lets the string_view be looked up without building a
    // std::string.
    const auto found = map.find(englishDetailText);
    if (found == map.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace tessal
