#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessal {

// The interface language the user chose; `system` follows the system's preferred
// languages. Listed in the order the settings page shows them.
enum class TessalResourceLanguage { system, english, turkish, ukrainian };

inline constexpr std::array<TessalResourceLanguage, 4> allTessalResourceLanguages{
    TessalResourceLanguage::system, TessalResourceLanguage::english, TessalResourceLanguage::turkish,
    TessalResourceLanguage::ukrainian};

// "system", "en", "tr" or "uk" (also the language's identifier).
std::string_view toRaw(TessalResourceLanguage language);
// Exactly one of the four raw values (case-sensitive); anything else gives nullopt.
std::optional<TessalResourceLanguage> tessalResourceLanguageFromRaw(std::string_view rawValue);

// The user-defaults keys of the localization layer.
enum class TessalLocalizationDefaultsKey { language };
std::string_view toRaw(TessalLocalizationDefaultsKey key);  // "TessalLanguage"

// The saved choice: the text under "TessalLanguage" in the standard user defaults,
// `system` when absent or not one of the raw values. Read anew at every call.
TessalResourceLanguage tessalResourceLanguageSelection();

// Never `system`: a fixed language resolves to itself; `system` takes the first
// identifier whose primary subtag is "en", "tr" or "uk", else English.
TessalResourceLanguage resolved(TessalResourceLanguage language, const std::vector<std::string>& preferredLanguages);
// Resolved against the system's preferred languages of this moment.
TessalResourceLanguage resolved(TessalResourceLanguage language);

}  // namespace tessal
