/*
 * Maps the language choice to and from its stored text, and reduces it to a concrete language. The
 * saved choice is read from user defaults and parsed, with anything unusable becoming the system
 * choice. The resolved functions then replace that choice with the first supported preferred
 * language, or English.
 */
#include "TessalLocalization/TessalResourceLanguage.h"

#include "Platform/Locale.h"
#include "Platform/Text.h"
#include "Platform/UserDefaults.h"

namespace tessal {

std::string_view toRaw(TessalResourceLanguage language) {
    switch (language) {
        case TessalResourceLanguage::system:
            return "system";
        case TessalResourceLanguage::english:
            return "en";
        case TessalResourceLanguage::turkish:
            return "tr";
        case TessalResourceLanguage::ukrainian:
            return "uk";
    }
    // Reached only for a value outside the enumerators, for instance one made by a cast. The
    // switch has no default, so compilers can warn when a new language is not handled.
    return "system";
}

// Compares against toRaw, so the two directions cannot drift apart. A new language must also be in
// allTessalResourceLanguages, or its saved text would read back as nullopt.
std::optional<TessalResourceLanguage> tessalResourceLanguageFromRaw(std::string_view rawValue) {
    for (TessalResourceLanguage language : allTessalResourceLanguages) {
        if (toRaw(language) == rawValue) {
            return language;
        }
    }
    return std::nullopt;
}

std::string_view toRaw(TessalLocalizationDefaultsKey key) {
    switch (key) {
        case TessalLocalizationDefaultsKey::language:
            return "TessalLanguage";
    }
    return "TessalLanguage";
}

TessalResourceLanguage tessalResourceLanguageSelection() {
    const auto stored = UserDefaults::standard()->stringForKey(toRaw(TessalLocalizationDefaultsKey::language));
    if (!stored) {
        return TessalResourceLanguage::system;
    }
    // A stored "EN" or "de" matches no raw value and so acts like no choice at all. The stored
    // text itself is left untouched.
    return tessalResourceLanguageFromRaw(*stored).value_or(TessalResourceLanguage::system);
}

namespace {

// The primary subtag of an identifier: "_" read as "-", lower-cased, first non-empty
// piece between hyphens.
std::string primarySubtag(std::string_view identifier) {
    const std::string lowered = text::lowercased(text::replacingAll(identifier, "_", "-"));
    // Empty pieces are skipped, so a leading separator does no harm: "_TR" becomes "-tr" and
    // yields "tr", while "en_US" yields "en". An empty identifier yields an empty string, which
    // matches no language.
    for (const std::string& piece : text::split(lowered, "-")) {
        if (!piece.empty()) {
            return piece;
        }
    }
    return {};
}

}  // namespace

TessalResourceLanguage resolved(TessalResourceLanguage language, const std::vector<std::string>& preferredLanguages) {
    if (language != TessalResourceLanguage::system) {
        return language;
    }
    // The order of the list decides, not the order of the tests below. For "de-DE", "uk-UA",
    // "en-US" the first is passed over and the second gives Ukrainian.
    for (const std::string& identifier : preferredLanguages) {
        const std::string subtag = primarySubtag(identifier);
        if (subtag == "en") {
            return TessalResourceLanguage::english;
        }
        if (subtag == "tr") {
            return TessalResourceLanguage::turkish;
        }
        if (subtag == "uk") {
            return TessalResourceLanguage::ukrainian;
        }
    }
    return TessalResourceLanguage::english;
}

TessalResourceLanguage resolved(TessalResourceLanguage language) {
    // Returns early so that the system's language list is queried only when it is needed.
    if (language != TessalResourceLanguage::system) {
        return language;
    }
    return resolved(language, locale::preferredLanguages());
}

}  // namespace tessal
