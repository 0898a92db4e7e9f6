/*
 * Formats the character limit with digit grouping, resolving the language first so that its locale
 * can be looked up.
 */
#include "ModelDomain/Development/TessalTaskPromptLimits.h"

#include "Platform/Locale.h"

namespace tessal::TessalTaskPromptLimits {

std::string formattedMaximumCharacters(TessalResourceLanguage language) {
    return locale::formatInteger(static_cast<long long>(maximumCharacters), toRaw(resolved(language)), true);
}

}  // namespace tessal::TessalTaskPromptLimits
