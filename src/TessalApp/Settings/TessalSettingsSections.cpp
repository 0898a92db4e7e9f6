/*
 * Maps a settings section to its raw value, localized title, symbol and group, and answers the
 * settings search. Titles and search texts are kept as pairs of key and fallback and go through
 * TessalAppText at call time, so nothing is cached here between calls. matching() folds the query
 * once and compares it with the folded texts from searchTerms(), walking `all` so that results
 * keep its order. A new section needs an entry in `all` as well as a case in the switches here.
 */
#include "TessalApp/Settings/TessalSettingsSections.h"

#include <algorithm>

#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Support/TessalSearchFold.h"

namespace tessal::TessalSettingsSections {

namespace {

// A lookup key and the English wording passed along with it. Both point at string literals, so a
// Text can be returned and copied without owning anything.
struct Text {
    const char* key;
    const char* fallback;
};

Text titleText(Section section) {
    switch (section) {
        case Section::general:
            return {"settingsGeneral", "General"};
        case Section::voice:
            return {"settingsVoice", "Voice"};
        case Section::models:
            return {"settingsModels", "Models"};
        case Section::billing:
            return {"billingTitle", "Billing"};
        case Section::plugins:
            return {"settingsPlugins", "Plugins"};
        case Section::macControls:
            return {"settingsMacControls", "Computer & browser"};
    }
    // Reached only by a value outside the cases above, which is then titled like General, just as
    // rawValue() falls back to "general".
    return {"settingsGeneral", "General"};
}

// The texts besides the title by which a search finds the section. The title is left out because
// searchTerms() puts it in front.
std::vector<Text> terms(Section section) {
    switch (section) {
        case Section::general:
            return {{"languageTitle", "Language"},
                    {"queueFollowUpBehavior", "Choose whether follow-ups wait or steer the current task"},
                    {"workspaceFiles", "Files"},
                    {"workspaceToggleTerminal", "Toggle terminal output"}};
        case Section::voice:
            return {{"voiceTitle", "Voice conversation"},
                    {"voiceVoice", "AI voice"},
                    {"voiceStartDictation", "Dictate a message"}};
        case Section::models:
            return {{"workspaceManageModels", "Manage Models…"},
                    {"appSettingsAddLocalModel", "Add another local model"},
                    {"appSettingsAutomaticSelection", "Automatic selection"}};
        case Section::billing:
            return {{"billingApiCreditBalance", "API credit balance"},
                    {"billingOpenAI", "OpenAI"},
                    {"balanceAccountBalance", "Account balance"}};
        case Section::plugins:
            return {{"pluginsCustomName", "Custom MCP server"},
                    {"pluginsAddConnection", "Add MCP server…"},
                    {"skillsAutomaticSetupTitle", "Automatic skill setup"},
                    {"officeTitle", "Office processing"}};
        case Section::macControls:
            return {{"sidebarMacControls", "Computer & browser controls…"},
                    {"settingsComputerControl", "Computer control"},
                    {"settingsWindowCapture", "Window capture"}};
    }
    return {};
}

}  // namespace

// The views point at literals and stay valid for the whole run. fromRawValue() compares against
// these same strings, so changing one changes both directions.
std::string_view rawValue(Section section) {
    switch (section) {
        case Section::general:
            return "general";
        case Section::voice:
            return "voice";
        case Section::models:
            return "models";
        case Section::billing:
            return "billing";
        case Section::plugins:
            return "plugins";
        case Section::macControls:
            return "macControls";
    }
    return "general";
}

// "macControls" gives its section, while "maccontrols" or an empty text gives nullopt rather than
// a default section.
std::optional<Section> fromRawValue(std::string_view raw) {
    for (const auto section : all)
        if (rawValue(section) == raw) return section;
    return std::nullopt;
}

std::string title(Section section) {
    const auto text = titleText(section);
    return TessalAppText::string(text.key, text.fallback);
}

std::string symbol(Section section) {
    switch (section) {
        case Section::general:
            return "gearshape";
        case Section::voice:
            return "waveform";
        case Section::models:
            return "bolt.fill";
        case Section::billing:
            return "creditcard";
        case Section::plugins:
            return "puzzlepiece.extension";
        case Section::macControls:
            return "hand.raised";
    }
    return {};
}

// Whatever is not named here falls into integrations, so a new personal section must be added to
// this test.
Group group(Section section) {
    return section == Section::general || section == Section::voice ? Group::personal : Group::integrations;
}

std::string groupTitle(Group group) {
    return group == Group::personal ? TessalAppText::string("settingsPersonal", "Personal")
                                    : TessalAppText::string("settingsIntegrations", "Integrations");
}

std::vector<std::string> searchTerms(Section section) {
    std::vector<std::string> result{title(section)};
    for (const auto& term : terms(section)) result.push_back(TessalAppText::string(term.key, term.fallback));
    return result;
}

std::vector<Section> matching(std::string_view query, std::string_view language) {
    const std::string needle = text::trimmed(query);
    // A query of nothing but blanks trims to empty and lists the whole set instead of being
    // searched for.
    if (needle.empty()) return {all.begin(), all.end()};
    // The sidebar's rule with accents ignored, so that the Turkish I is one letter in both.
    const bool turkish = searchFoldIsTurkish(language);
    // `language` picks only the folding rule; the candidates come in the interface language. Query
    // and candidates must be folded with the same flags, or equal letters could differ afterwards.
    const std::string folded = searchFold(needle, turkish, TessalSearchAccents::ignored);
    std::vector<Section> found;
    // One matching candidate is enough, and a section is added at most once. With the English
    // texts, " mcp " is trimmed to "mcp", is found in "Custom MCP server" and gives plugins alone.
    for (const auto section : all) {
        const auto candidates = searchTerms(section);
        if (std::any_of(candidates.begin(), candidates.end(), [&](const std::string& candidate) {
                return foldedContains(searchFold(candidate, turkish, TessalSearchAccents::ignored), folded);
            }))
            found.push_back(section);
    }
    return found;
}

}  // namespace tessal::TessalSettingsSections
