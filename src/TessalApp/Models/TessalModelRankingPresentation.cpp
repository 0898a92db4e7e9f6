/*
 * Sorts the installed models into ranked, helper and other groups, and words what the views show
 * about them: scores, precisions, summaries and memory notes. The grouping is done once in the
 * constructor, and allModels() and score() only read its result. The wording functions keep no
 * state of their own and take their texts from the app's text bundle, with the catalogue table
 * consulted before a descriptor's own words.
 */
#include "TessalApp/Models/TessalModelRankingPresentation.h"

#include <algorithm>
#include <regex>

#include "ModelDomain/Providers/ModelCatalog.h"
#include "Platform/Immortal.h"
#include "Platform/Locale.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {
namespace {

bool containsName(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Root-locale upper case: only ASCII letters change, so "iq2" never becomes "İQ2".
std::string asciiUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return result;
}

}  // namespace

// Puts each installed model into one group, with ranked before helper before other. With A, B and
// C installed, A ranked and B a catalogue helper, the groups are A, B and C; on another connection
// the rankings are dropped and all three are others.
TessalModelRankingPresentation::TessalModelRankingPresentation(const std::vector<LocalModel>& models,
                                                               std::vector<TessalScoredModel> rankings,
                                                               bool isBuiltinConnection) {
    if (isBuiltinConnection) rankedModels = std::move(rankings);
    // Read from the member and not from the parameter, which may have been moved from by now.
    std::vector<std::string> ranked;
    for (const auto& entry : rankedModels) ranked.push_back(entry.model.name);
    std::vector<std::string> helpers;
    if (isBuiltinConnection)
        for (const auto& model : models) {
            // A ranked model stays out of the helpers even if the catalogue gives it that role, so
            // it is not listed twice.
            if (containsName(ranked, model.name)) continue;
            if (const auto descriptor = ModelCatalog::descriptor(model.name);
                descriptor && descriptor->role() == ModelRole::helper) {
                helperModels.push_back(model);
                helpers.push_back(model.name);
            }
        }
    for (const auto& model : models)
        if (!containsName(ranked, model.name) && !containsName(helpers, model.name)) otherModels.push_back(model);
}

// The order is part of the result: ranked models as the ranking gave them, then helpers and others
// in the order of the installed list.
std::vector<LocalModel> TessalModelRankingPresentation::allModels() const {
    std::vector<LocalModel> all;
    for (const auto& entry : rankedModels) all.push_back(entry.model);
    all.insert(all.end(), helperModels.begin(), helperModels.end());
    all.insert(all.end(), otherModels.begin(), otherModels.end());
    return all;
}

// Helpers and other models have no score, and label() words that missing value as unrated, which
// differs from a score of zero.
std::optional<double> TessalModelRankingPresentation::score(std::string_view name) const {
    for (const auto& entry : rankedModels)
        if (entry.model.name == name) return entry.score;
    return std::nullopt;
}

// Shared by choice() and label(), so that a score reads the same in the menu's wording and on its
// own.
std::string TessalModelScorePresentation::points(double score, std::string_view language) {
    return locale::formatDouble(score, 1, locale::interfaceLocaleId(language), /*grouping=*/true);
}

std::string TessalModelScorePresentation::choice(const TessalScoredModel& model, std::string_view language) {
    return TessalAppText::bundle().format("modelRankingChoice", "%@ · %@ pts",
                                          {model.model.name, points(model.score, language)});
}

std::string TessalModelScorePresentation::label(std::optional<double> score, std::string_view language) {
    if (!score) return TessalAppText::string("modelRankingUnrated", "Unrated");
    return TessalAppText::bundle().format("modelRankingScore", "Auto score: %@", {points(*score, language)});
}

// Row 0 stands for no particular precision, so the listed ones start at 1: with Q4 and Q8
// available, Q8 is found at index 1 and gives row 2. A precision that is no longer available falls
// back to row 0.
int TessalModelPrecisionChoice::row(const std::vector<std::string>& available, const std::string& precision) {
    if (precision.empty()) return 0;
    const auto found = std::find(available.begin(), available.end(), precision);
    return found == available.end() ? 0 : 1 + static_cast<int>(found - available.begin());
}

// Matching uses the upper-case copy, but the label keeps the spelling it was given: "iq2_xxs"
// matches as "IQ2_", loses the underscore and yields 2 bits beside "iq2_xxs". A name that fits no
// pattern is returned unchanged, without a bit count.
std::string TessalModelPrecisionLabel::text(std::string_view quantization) {
    const std::string upper = asciiUpper(quantization);
    std::optional<int> bits;
    if (upper == "F16" || upper == "FP16" || upper == "BF16")
        bits = 16;
    else if (upper == "F32" || upper == "FP32")
        bits = 32;
    else if (upper == "F64" || upper == "FP64")
        bits = 64;
    else {
        // Compiled once and reused. The digit must be followed by an underscore or the end, so
        // "Q4_K_M" gives 4 while "Q10" does not pass as 1 bit.
        static const auto& pattern = immortal<std::regex>("^(?:Q|IQ)[1-8](?:_|$)");
        std::smatch match;
        if (std::regex_search(upper, match, pattern, std::regex_constants::match_continuous)) {
            // The match may include the underscore; it has to go so that the last character is the
            // digit.
            std::string matched = match.str();
            while (!matched.empty() && matched.back() == '_') matched.pop_back();
            if (!matched.empty() && matched.back() >= '0' && matched.back() <= '9') bits = matched.back() - '0';
        }
    }
    if (!bits) return std::string(quantization);
    return TessalAppText::bundle().format("appSettingsPrecisionBits", "%d-bit · %@",
                                          {static_cast<long long>(*bits), std::string(quantization)});
}

namespace {

struct CatalogTexts {
    const char* tag;
    const char* summaryKey;
    const char* summary;
    const char* memoryKey;
    const char* memory;
};

// A row replaces the descriptor's own texts with ones that have a text key. The tag must equal the
// descriptor's tag exactly, variant included; without a row the descriptor's words are shown as
// they are.
constexpr CatalogTexts kCatalogTexts[] = {
    {"qwen3.8:27b", "appSettingsQwen38Summary", "Newer coding and reasoning model; recommended to try locally.",
     "appSettingsQwen38Memory", "Start with one loaded model and a 32K context."},
    {"qwen3.6:35b", "appSettingsQwen36Summary", "Mixture-of-experts alternative for coding and reasoning.",
     "appSettingsQwen36Memory", "23 GB weights; keep a 32K context and one model loaded."},
    {"devstral-small-2:24b", "appSettingsDevstralSummary",
     "Software engineering model for repository exploration and editing.", "appSettingsDevstralMemory",
     "15 GB weights; a smaller download among the coding options."},
    {"qwen3-coder:30b", "appSettingsQwenCoderSummary",
     "The coding baseline used for the app's initial build-and-repair proof.", "appSettingsQwenCoderMemory",
     "19 GB weights; start with a 32K context."},
    {"qwen3-coder-next:q4_K_M", "appSettingsQwenNextSummary",
     "Large agentic coding model. Optional, explicit selection only.", "appSettingsQwenNextMemory",
     "52 GB weights leave little headroom on a 64 GB computer. Excluded from Auto."},
    {"qwen3:4b", "appSettingsQwenHelperSummary", "Lightweight intent routing and chat helper; not a development model.",
     "appSettingsQwenHelperMemory", "2.5 GB download. Kept separate from coding-model selection."},
};

// The result points into the constant table, so it stays valid for the whole run; null means that
// the tag has no row.
const CatalogTexts* catalogTexts(const std::string& tag) {
    for (const auto& row : kCatalogTexts)
        if (tag == row.tag) return &row;
    return nullptr;
}

}  // namespace

std::string TessalModelDescription::summary(const ModelDescriptor& descriptor) {
    if (const auto* row = catalogTexts(descriptor.tag())) return TessalAppText::string(row->summaryKey, row->summary);
    std::string text = descriptor.summary();
    constexpr std::string_view vision = " and vision";
    // Each search resumes at the place of the last removal, since the rest of the text has moved
    // up to it: "coding and vision model" becomes "coding model".
    for (auto at = text.find(vision); at != std::string::npos; at = text.find(vision, at))
        text.erase(at, vision.size());
    return text;
}

std::string TessalModelDescription::memoryNote(const ModelDescriptor& descriptor) {
    if (const auto* row = catalogTexts(descriptor.tag())) return TessalAppText::string(row->memoryKey, row->memory);
    return descriptor.memoryNote();
}

}  // namespace tessal
