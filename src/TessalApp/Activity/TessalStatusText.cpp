/*
 * Fills the localized status-line formats and writes the task-prompt limits as numbers. The limit
 * functions without parameters fetch the current language selection and the preferred languages,
 * then call the overloads that take both, so the formatting is written once.
 */
#include "TessalApp/Activity/TessalStatusText.h"

#include "ModelDomain/Development/TessalTaskPromptLimits.h"
#include "Platform/Locale.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal::TessalStatusText {
namespace {

// The resolved language's raw value serves as the locale id, so digits are grouped as the
// interface language does it.
std::string localeOf(TessalResourceLanguage selection, const std::vector<std::string>& preferredLanguages) {
    return std::string(toRaw(resolved(selection, preferredLanguages)));
}

}  // namespace

std::string requestContext(const std::string& mode, const std::string& connection, const std::string& location) {
    return TessalAppText::bundle().format("statusRequestContext", "%@ mode · %@ · %@", {mode, connection, location});
}

std::string developmentSummary(const std::string& outcome, const std::string& changedFiles, const std::string& check) {
    return TessalAppText::bundle().format("statusDevelopmentSummary", "%@ · %@ · %@", {outcome, changedFiles, check});
}

std::string localizedMaximumCharacters(TessalResourceLanguage selection,
                                       const std::vector<std::string>& preferredLanguages) {
    return locale::formatInteger(static_cast<long long>(TessalTaskPromptLimits::maximumCharacters),
                                 localeOf(selection, preferredLanguages), true);
}

std::string localizedMaximumKilobytes(TessalResourceLanguage selection,
                                      const std::vector<std::string>& preferredLanguages) {
    // A kilobyte is 1000 bytes; the limit is a whole number of them, so no fraction shows.
    constexpr auto bytes = TessalTaskPromptLimits::maximumUTF8Bytes;
    const std::string localeId = localeOf(selection, preferredLanguages);
    // A limit of 12,000 bytes leaves no remainder and is written as the integer 12. A limit of
    // 12,500 would take the branch below as 12.5 instead of being cut to 12, so the limit can
    // change without touching this function.
    if (bytes % 1000 == 0) return locale::formatInteger(static_cast<long long>(bytes / 1000), localeId, true);
    return locale::formatDouble(static_cast<double>(bytes) / 1000.0, 3, localeId, true);
}

std::string localizedMaximumCharacters() {
    return localizedMaximumCharacters(tessalResourceLanguageSelection(), locale::preferredLanguages());
}

std::string localizedMaximumKilobytes() {
    return localizedMaximumKilobytes(tessalResourceLanguageSelection(), locale::preferredLanguages());
}

}  // namespace tessal::TessalStatusText
