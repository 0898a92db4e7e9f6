#include "Platform/LanguageNames.h"

#include <unicode/locid.h>

#include <algorithm>

#include "Platform/Locale.h"

namespace tessal::locale {

std::string languageDisplayName(std::string_view identifier, std::string_view language) {
    std::string tag(identifier);
    std::replace(tag.begin(), tag.end(), '-', '_');
    const icu::Locale named(tag.c_str());
    if (named.isBogus() || std::string_view(named.getLanguage()).empty()) return std::string(identifier);
    icu::UnicodeString name;
    named.getDisplayName(icu::Locale(interfaceLocaleId(language).c_str()), name);
    std::string result;
    name.toUTF8String(result);
    // ICU echoes a code it cannot name; that is the identifier as given.
    if (result.empty() || result == tag || result == named.getLanguage()) return std::string(identifier);
    return result;
}

}  // namespace tessal::locale
