#include "TessalApp/Voice/TessalVoiceList.h"

#include <algorithm>

#include "Platform/Collation.h"
#include "Platform/LanguageNames.h"
#include "Platform/Text.h"

namespace tessal::voice_list {
namespace {

// Words separated by single spaces ("Cherokee " from "Cherokee_" has none at its end).
std::string tidied(std::string_view name) {
    std::string out;
    for (const auto& word : text::split(name, " "))
        if (!word.empty()) out += (out.empty() ? "" : " ") + word;
    return out;
}

struct Tag {
    std::string language;  // "en"
    std::string region;    // "gb", "029", or empty
    bool variety = false;  // a script, variant or private-use part follows
};

// "en-gb-x-rp": English of the United Kingdom, a variety of it.
Tag parsed(std::string_view identifier) {
    Tag tag;
    const auto parts = text::split(text::lowercased(identifier), "-");
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (i == 0) {
            tag.language = part;
        } else if (i == 1 &&
                   (part.size() == 2 || (part.size() == 3 && std::isdigit(static_cast<unsigned char>(part[0]))))) {
            tag.region = part;
        } else if (!part.empty()) {
            tag.variety = true;
        }
    }
    return tag;
}

bool sameWords(std::string_view a, std::string_view b) { return text::lowercased(a) == text::lowercased(b); }

}  // namespace

std::string label(const TessalVoiceOption& voice, std::string_view language) {
    const std::string name = tidied(voice.name);
    const Tag tag = parsed(voice.language);
    if (tag.language.empty()) return name;
    const std::string code = tag.region.empty() ? tag.language : tag.language + "-" + tag.region;
    std::string languageName = locale::languageDisplayName(code, language);
    // A code nothing names is shown in the engine's own words, never bare.
    if (languageName == code && !name.empty()) return name;
    if (!tag.variety) return languageName;
    // The engine names a variety in English after its language: "English (Received
    // Pronunciation)", "Chinese (Mandarin, latin as Pinyin)"; the part in brackets is the
    // variety's own name, and a name that is only the language adds nothing.
    std::string variety = name;
    if (const auto open = name.find(" ("); open != std::string::npos && name.ends_with(')'))
        variety = name.substr(open + 2, name.size() - open - 3);
    const std::string englishLanguage = locale::languageDisplayName(tag.language, "en");
    if (variety.empty() || sameWords(variety, englishLanguage) ||
        sameWords(variety, locale::languageDisplayName(code, "en")) || sameWords(variety, languageName))
        return languageName;
    return languageName + " · " + variety;
}

std::vector<TessalVoiceListEntry> entries(const std::vector<TessalVoiceOption>& voices, std::string_view language) {
    struct Sorted {
        bool own;
        std::string key;
        TessalVoiceListEntry entry;
    };
    const locale::Collation collation(language, locale::Collation::Strength::secondary);
    std::vector<Sorted> sorted;
    sorted.reserve(voices.size());
    for (const auto& voice : voices) {
        TessalVoiceListEntry entry{voice.id, label(voice, language)};
        sorted.push_back({parsed(voice.language).language == text::lowercased(language), collation.sortKey(entry.label),
                          std::move(entry)});
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
        if (a.own != b.own) return a.own;
        return a.key < b.key;
    });
    std::vector<TessalVoiceListEntry> result;
    result.reserve(sorted.size());
    for (auto& item : sorted) result.push_back(std::move(item.entry));
    return result;
}

int typeAheadRow(const std::vector<std::string>& labels, std::string_view typed, std::string_view language) {
    // The keyboard's apostrophe (' or ʼ) finds the typographic one of "П’яш".
    const auto apostrophesAlike = [](std::string_view text) {
        return text::replacingAll(text::replacingAll(text, "\u02BC", "\u2019"), "'", "\u2019");
    };
    const locale::Collation collation(language);
    const auto prefix = collation.caseFolded(apostrophesAlike(typed));
    if (prefix.folded.empty()) return -1;
    for (std::size_t row = 0; row < labels.size(); ++row)
        if (collation.startsWithIgnoringCase(collation.caseFolded(apostrophesAlike(labels[row])), prefix))
            return static_cast<int>(row);
    return -1;
}

}  // namespace tessal::voice_list
