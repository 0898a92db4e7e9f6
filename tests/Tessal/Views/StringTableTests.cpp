#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <vector>

#include "Platform/Json.h"
#include "support/TestSupport.h"

// The application's string tables against the texts the code asks for: every key that a
// view or the application model looks up is in all three tables, with the code's English
// fallback in the English one; the tables hold the same keys; a translation keeps the
// placeholders and is never the English text left as it was.

namespace tessal::test {
namespace {

namespace fs = std::filesystem;

fs::path sourceRoot() { return fixturesDirectory().parent_path().parent_path(); }

// A language's table, read once.
const Json& table(const std::string& language) {
    static std::map<std::string, Json> tables;
    auto found = tables.find(language);
    if (found == tables.end())
        found = tables
                    .emplace(language, json::parse(readFile(sourceRoot() / "resources/Tessal_Tessal.bundle" /
                                                            (language + ".lproj") / "Localizable.json")))
                    .first;
    return found->second;
}

// The text of adjacent string literals, `"a " "b"`, joined as the compiler joins them, with
// the escapes \n, \t, \" and \\ read; a QML text is one literal, which reads the same.
std::string joinedLiterals(const std::string& source) {
    static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    std::string joined;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), literal); it != std::sregex_iterator(); ++it) {
        const std::string written = (*it)[1].str();
        for (std::size_t at = 0; at < written.size(); ++at) {
            if (written[at] != '\\' || at + 1 == written.size()) {
                joined += written[at];
                continue;
            }
            const char escaped = written[++at];
            joined += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
        }
    }
    return joined;
}

// Key and English fallback of every lookup in the files under `folder` with `extension`.
std::map<std::string, std::string> lookups(const fs::path& folder, const std::string& extension,
                                           const std::regex& call) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != extension) continue;
        const std::string text = readFile(entry.path());
        for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
            const std::string fallback = joinedLiterals((*it)[2].str());
            const auto [place, added] = found.emplace((*it)[1].str(), fallback);
            EXPECT_EQ(place->second, fallback) << "two fallbacks for " << place->first;
        }
    }
    return found;
}

const fs::path applicationSources[] = {"src/TessalApp", "src/Tessal"};

// Every .cpp and .h text of the application's C++, read once.
const std::vector<std::string>& applicationTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> read;
        for (const auto& folder : applicationSources) {
            for (const auto& entry : fs::recursive_directory_iterator(sourceRoot() / folder)) {
                const auto extension = entry.path().extension();
                if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
                    read.push_back(readFile(entry.path()));
            }
        }
        return read;
    }();
    return texts;
}

bool isIdentifierCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The names of the application's lookup helpers: every function whose first parameters are
// a key and its English fallback, `(std::string_view key, std::string_view fallback` and the
// like (TessalAppText::string among them).
std::set<std::string> lookupHelpers() {
    static const std::regex parameters(
        R"re(^\((?:const\s+)?(?:std::string_view|std::string\s*&|char\s*\*|QString\s*&)\s*key,\s*(?:const\s+)?(?:std::string_view|std::string\s*&|char\s*\*|QString\s*&)\s*fallback\b)re");
    std::set<std::string> names;
    for (const auto& text : applicationTexts()) {
        for (std::size_t at = text.find("key,"); at != std::string::npos; at = text.find("key,", at + 1)) {
            const std::size_t open = text.rfind('(', at);
            if (open == std::string::npos || at - open > 40) continue;
            std::size_t start = open;
            while (start > 0 && isIdentifierCharacter(text[start - 1])) --start;
            if (start == open) continue;
            const std::string rest = text.substr(open, 120);
            if (std::regex_search(rest, parameters)) names.insert(text.substr(start, open - start));
        }
    }
    return names;
}

// The string literals that follow `at` ("a" "b", separated by white space), joined and read
// as the compiler reads them, with the position after them; nullopt when none follows.
std::optional<std::pair<std::string, std::size_t>> literalsAt(const std::string& text, std::size_t at) {
    std::size_t end = at;
    bool any = false;
    while (true) {
        std::size_t next = end;
        while (next < text.size() && std::isspace(static_cast<unsigned char>(text[next]))) ++next;
        if (next >= text.size() || text[next] != '"') break;
        std::size_t close = next + 1;
        while (close < text.size() && text[close] != '"') close += text[close] == '\\' ? 2 : 1;
        if (close >= text.size()) break;
        end = close + 1;
        any = true;
    }
    if (!any) return std::nullopt;
    return std::pair{joinedLiterals(text.substr(at, end - at)), end};
}

// Key and English fallback of every call of a lookup helper in the application's C++:
// `helper("key", "fallback"`, `Name::helper(…` and a bundle's `format(…`.
std::map<std::string, std::string> applicationLookups() {
    const auto helpers = lookupHelpers();
    std::map<std::string, std::string> found;
    for (const auto& text : applicationTexts()) {
        for (std::size_t open = text.find('('); open != std::string::npos; open = text.find('(', open + 1)) {
            std::size_t start = open;
            while (start > 0 && isIdentifierCharacter(text[start - 1])) --start;
            const std::string name = text.substr(start, open - start);
            const std::string before = text.substr(start >= 9 ? start - 9 : 0, start >= 9 ? 9 : start);
            const bool member = before.ends_with(".") || before.ends_with("->");
            const bool bundleFormat =
                name == "format" && (before.ends_with("bundle.") || before.ends_with("bundle()."));
            if (!bundleFormat && (member || !helpers.contains(name))) continue;
            const auto key = literalsAt(text, open + 1);
            if (!key || key->first.empty() || !std::all_of(key->first.begin(), key->first.end(), isIdentifierCharacter))
                continue;
            std::size_t comma = key->second;
            while (comma < text.size() && std::isspace(static_cast<unsigned char>(text[comma]))) ++comma;
            if (comma >= text.size() || text[comma] != ',') continue;
            const auto fallback = literalsAt(text, comma + 1);
            if (!fallback) continue;
            const auto [place, added] = found.emplace(key->first, fallback->first);
            EXPECT_EQ(place->second, fallback->first) << "two fallbacks for " << key->first;
        }
    }
    return found;
}

std::multiset<std::string> placeholders(const std::string& source) {
    static const std::regex placeholder(
        "%(?:[0-9]+\\$)?[-+ 0'#]*[0-9]*(?:\\.[0-9]+)?(?:hh|h|ll|l|q|z|t|j)?[@sdiuxXofFeEgGc]");
    static const std::regex position("[0-9]+\\$");
    // A percentage ("18% of") is no placeholder.
    static const std::regex percentage("([0-9])% ");
    const std::string text = std::regex_replace(source, percentage, "$1 ");
    std::multiset<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it)
        found.insert(std::regex_replace(it->str(), position, ""));
    return found;
}

bool hasLetters(const std::string& text) {
    static const std::regex placeholder("%[0-9$]*l?[@d]");
    static const std::regex letter("[A-Za-z]");
    return std::regex_search(std::regex_replace(text, placeholder, ""), letter);
}

TEST(StringTables, EveryLookedUpKeyHasItsTextInEveryLanguage) {
    const auto views = lookups(sourceRoot() / "src/Tessal/qml", ".qml",
                               std::regex(R"re(Texts\.get\("([A-Za-z0-9]+)",\s*("(?:[^"\\]|\\.)*")\))re"));
    const auto model = applicationLookups();
    // Plural lookups: Texts.plural("key", count, "one", "other").
    const auto plurals = lookups(sourceRoot() / "src/Tessal/qml", ".qml",
                                 std::regex(R"re(Texts\.plural\("([A-Za-z0-9]+)",[^,]+,\s*("(?:[^"\\]|\\.)*"),)re"));
    for (const auto& [key, one] : plurals) {
        for (const char* language : {"en", "tr", "uk"})
            EXPECT_TRUE(table(language).contains(key) && table(language).at(key).is_object())
                << language << ": " << key;
        EXPECT_EQ(json::optionalString(table("en").at(key), "one").value_or(""), one) << key;
    }
    // The application's counted texts: TessalAppText::plural("key", count, "one", "other", language).
    const auto modelPlurals =
        lookups(sourceRoot() / "src/Tessal", ".cpp",
                std::regex(R"re(TessalAppText::plural\(\s*"([A-Za-z0-9]+)",[^,]+,\s*("(?:[^"\\]|\\.)*"),)re"));
    for (const auto& [key, one] : modelPlurals) {
        for (const char* language : {"en", "tr", "uk"})
            EXPECT_TRUE(table(language).contains(key) && table(language).at(key).is_object())
                << language << ": " << key << " is counted but has no plural forms";
        EXPECT_EQ(json::optionalString(table("en").at(key), "one").value_or(""), one) << key;
    }
    EXPECT_GT(views.size(), 15u);
    // The automation centre's texts go through a helper of their own.
    EXPECT_TRUE(model.contains("controlWorkingInApp"));
    EXPECT_TRUE(model.contains("controlActionDescriptionLimit"));
    EXPECT_GT(model.size(), 3u);
    const Json& english = table("en");
    for (const auto* texts : {&views, &model}) {
        for (const auto& [key, fallback] : *texts) {
            for (const char* language : {"en", "tr", "uk"})
                EXPECT_TRUE(json::optionalString(table(language), key)) << language << ": " << key;
            EXPECT_EQ(json::optionalString(english, key).value_or(""), fallback) << key;
        }
    }
}

// A key written twice would keep only its last text, silently: every key is written once.
TEST(StringTables, NoKeyIsWrittenTwice) {
    for (const char* language : {"en", "tr", "uk"}) {
        const std::string text = readFile(sourceRoot() / "resources/Tessal_Tessal.bundle" /
                                          (std::string(language) + ".lproj") / "Localizable.json");
        std::set<std::string> seen;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            // A top-level entry: two spaces, then the quoted key.
            if (line.rfind("  \"", 0) != 0) continue;
            const std::string key = line.substr(3, line.find('"', 3) - 3);
            EXPECT_TRUE(seen.insert(key).second) << language << ": " << key << " twice";
        }
        EXPECT_GT(seen.size(), 100u) << language;
    }
}

// Every word (letters, digits, underscores) of the sources under `folder`.
std::set<std::string> sourceWords(const fs::path& folder) {
    const auto isWordCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    std::set<std::string> words;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h" && extension != ".qml")) continue;
        const std::string text = readFile(entry.path());
        for (std::size_t at = 0; at < text.size();) {
            if (!isWordCharacter(text[at])) {
                ++at;
                continue;
            }
            std::size_t end = at;
            while (end < text.size() && isWordCharacter(text[end])) ++end;
            words.insert(text.substr(at, end - at));
            at = end;
        }
    }
    return words;
}

// A key that no source names is a text nobody sees and every translator still reads.
TEST(StringTables, EveryKeyIsUsedBySomeSource) {
    const auto words = sourceWords(sourceRoot() / "src");
    for (const auto& [key, value] : table("en").items())
        EXPECT_TRUE(words.count(key.substr(0, key.find('#')))) << key << " is used nowhere";
}

TEST(StringTables, TranslationsHoldTheSameKeysAndPlaceholders) {
    // Words the language writes as English does (the glossary's terms).
    const std::set<std::pair<std::string, std::string>> writtenAsInEnglish = {
        {"tr", "appInspectorTerminal"},
        {"tr", "toolsTerminal"},
        {"tr", "model"},
        {"tr", "skillsCodex"},
        {"uk", "skillsCodex"},
        {"tr", "skillsClaude"},
        {"uk", "skillsClaude"},
        {"tr", "pluginsPenpotName"},
        {"uk", "pluginsPenpotName"},
        {"tr", "pluginsEditorEndpointPlaceholder"},
        {"uk", "pluginsEditorEndpointPlaceholder"},
        {"tr", "automationCenterUrlPlaceholder"},
        {"uk", "automationCenterUrlPlaceholder"}};
    const Json& english = table("en");
    for (const char* language : {"tr", "uk"}) {
        const Json& translated = table(language);
        std::set<std::string> englishKeys, translatedKeys;
        for (const auto& [key, value] : english.items()) englishKeys.insert(key);
        for (const auto& [key, value] : translated.items()) translatedKeys.insert(key);
        EXPECT_EQ(translatedKeys, englishKeys) << language;
        for (const auto& [key, value] : english.items()) {
            if (value.is_object()) {
                // Plural forms: every category the language's rules give for whole
                // counts, each with the placeholders of the English "other".
                const std::string source = value.at("other").get<std::string>();
                ASSERT_TRUE(translated.contains(key) && translated.at(key).is_object()) << language << ": " << key;
                const std::vector<std::string> categories = std::string(language) == "uk"
                                                                ? std::vector<std::string>{"one", "few", "many"}
                                                                : std::vector<std::string>{"one", "other"};
                for (const auto& category : categories) {
                    const auto form = json::optionalString(translated.at(key), category);
                    ASSERT_TRUE(form) << language << ": " << key << "#" << category;
                    EXPECT_EQ(placeholders(*form), placeholders(source)) << language << ": " << key;
                }
                continue;
            }
            const auto text = json::optionalString(translated, key);
            if (!text) continue;
            const std::string source = value.get<std::string>();
            EXPECT_FALSE(text->empty()) << language << ": " << key;
            EXPECT_EQ(placeholders(*text), placeholders(source)) << language << ": " << key;
            if (hasLetters(source) && !writtenAsInEnglish.contains({language, key}))
                EXPECT_NE(*text, source) << language << " leaves " << key << " in English";
        }
    }
}

}  // namespace
}  // namespace tessal::test
