#include "Platform/LanguageNames.h"

#include <unicode/locdspnm.h>
#include <unicode/locid.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "Platform/Locale.h"

namespace tessal::locale {
namespace {

// The names `language` gives in a menu or a list, capitalised as its own usage there
// wants ("Англійська", where a sentence has "англійська"); one per language and thread.
const icu::LocaleDisplayNames& listNames(const std::string& locale) {
    thread_local std::map<std::string, std::unique_ptr<icu::LocaleDisplayNames>> names;
    auto& found = names[locale];
    if (!found) {
        UDisplayContext context[] = {UDISPCTX_CAPITALIZATION_FOR_UI_LIST_OR_MENU};
        found.reset(icu::LocaleDisplayNames::createInstance(icu::Locale(locale.c_str()), context, 1));
    }
    return *found;
}

// Languages of the speech engine's voices that ICU has no name for, in the interface
// languages' words (a constructed language keeps its own name where no other is usual).
struct UnnamedLanguage {
    std::string_view code;
    std::string_view english;
    std::string_view turkish;
    std::string_view ukrainian;
};
constexpr UnnamedLanguage unnamedLanguages[] = {
    {"hyw", "Western Armenian", "Batı Ermenicesi", "Західновірменська"},
    {"nci", "Classical Nahuatl", "Klasik Nahuatl", "Класична науатль"},
    {"py", "Pyash", "Pyash", "П’яш"},
    {"qdb", "Lang Belta", "Lang Belta", "Ланг Белта"},
    {"qya", "Quenya", "Quenya", "Квенья"},
    {"sjn", "Sindarin", "Sindarin", "Синдарин"},
};

std::optional<std::string> tableName(std::string_view code, std::string_view language) {
    for (const auto& entry : unnamedLanguages) {
        if (entry.code != code) continue;
        if (language.starts_with("tr")) return std::string(entry.turkish);
        if (language.starts_with("uk")) return std::string(entry.ukrainian);
        return std::string(entry.english);
    }
    return std::nullopt;
}

}  // namespace

std::string languageDisplayName(std::string_view identifier, std::string_view language) {
    std::string tag(identifier);
    std::replace(tag.begin(), tag.end(), '-', '_');
    const icu::Locale named(tag.c_str());
    if (named.isBogus() || std::string_view(named.getLanguage()).empty()) return std::string(identifier);
    const std::string locale = interfaceLocaleId(language);
    icu::UnicodeString name;
    named.getDisplayName(icu::Locale(locale.c_str()), name);
    std::string result;
    name.toUTF8String(result);
    // ICU echoes a code it cannot name; that is the identifier as given. (The list's
    // names capitalise even an echoed code, so the echo is told from the plain name.)
    if (result.empty() || result == tag || result == named.getLanguage()) {
        if (auto known = tableName(tag, language)) return *known;
        return std::string(identifier);
    }
    icu::UnicodeString listed;
    listNames(locale).localeDisplayName(named, listed);
    if (listed.isEmpty()) return result;
    result.clear();
    listed.toUTF8String(result);
    return result;
}

}  // namespace tessal::locale
