/*
 * Holds the built-in model table and answers questions about model names and coding use.
 * descriptor cleans up a name, swaps an alias for its full tag and scans the table. codingFit
 * joins a tag check, that lookup and the capabilities the model reports into one verdict, which
 * both public coding checks read, so they cannot disagree. sameInstalledName stands apart: it
 * compares two names without consulting the table.
 */
#include "ModelDomain/Providers/ModelCatalog.h"

#include <array>
#include <utility>

#include "ModelDomain/Providers/LocalModel.h"
#include "ModelDomain/Providers/TessalLocalModelTag.h"
#include "Platform/Immortal.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {

namespace {

constexpr std::string_view libraryPrefix = "library/";
constexpr std::string_view latestSuffix = ":latest";

// Tagless names that stand for a catalogue tag (both sides lower case). The helper row
// has none: a bare "qwen3" does not name it.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> aliases{{
    {"qwen3.8", "qwen3.8:27b"},
    {"qwen3.6", "qwen3.6:35b"},
    {"devstral-small-2", "devstral-small-2:24b"},
    {"qwen3-coder", "qwen3-coder:30b"},
    {"qwen3-coder-next", "qwen3-coder-next:q4_k_m"},
}};

// Arguments are positional, and priority and contextTokens share a type, so swapping them would
// still compile.
ModelDescriptor row(std::string tag, std::string displayName, double sizeGB, ModelRole role, bool automatic,
                    std::int64_t priority, std::int64_t contextTokens, bool thinking, std::string summary,
                    std::string memoryNote) {
    // Built before the return statement, which moves tag away.
    std::string url = std::string(ModelCatalog::documentationHost) + "/library/" + tag;
    return ModelDescriptor{
        TessalCatalogModelIdentity{std::move(tag), std::move(displayName), sizeGB, std::move(url)},
        TessalCatalogModelGuidance{std::move(summary), std::move(memoryNote)},
        TessalCatalogModelSelection{role, automatic, priority, contextTokens},
        thinking,
    };
}

// The result is a view into the caller's characters and must not outlive them.
std::string_view withoutLibraryPrefix(std::string_view name) {
    if (text::startsWith(name, libraryPrefix)) {
        name.remove_prefix(libraryPrefix.size());
    }
    return name;
}

// Compares whole words exactly, so the caller has to settle letter case first.
bool containsWord(const std::vector<std::string>& words, std::string_view word) {
    for (const auto& candidate : words) {
        if (candidate == word) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The static is initialised by the first call, and concurrent first calls wait for it. Rows stand
// in falling priority, 500 down to 0. If a new row should also answer to its bare name, it needs
// an entry in aliases too, because descriptor compares complete tags.
const std::vector<ModelDescriptor>& ModelCatalog::all() {
    // Never destroyed: work still running while the process exits may read it.
    static const auto& rows = immortal<std::vector<ModelDescriptor>>({
        row("qwen3.8:27b", "Qwen3.8 27B", 18.0, ModelRole::coding, true, 500, 32768, true,
            "Newer coding and reasoning model; recommended to try locally.",
            "Start with one loaded model and a 32K context."),
        row("qwen3.6:35b", "Qwen3.6 35B", 23.0, ModelRole::coding, true, 400, 32768, true,
            "Mixture-of-experts alternative for coding and reasoning.",
            "23 GB weights; keep a 32K context and one model loaded."),
        row("devstral-small-2:24b", "Devstral Small 2 24B", 15.0, ModelRole::coding, true, 300, 32768, false,
            "Software engineering model for repository exploration and editing.",
            "15 GB weights; a smaller download among the coding options."),
        row("qwen3-coder:30b", "Qwen3-Coder 30B", 19.0, ModelRole::coding, true, 200, 32768, false,
            "The coding baseline used for the app's initial build-and-repair proof.",
            "19 GB weights; start with a 32K context."),
        row("qwen3-coder-next:q4_K_M", "Qwen3-Coder-Next Q4", 52.0, ModelRole::coding, false, 100, 8192, false,
            "Large agentic coding model. Optional, explicit selection only.",
            "52 GB weights leave little headroom on a 64 GB computer. Excluded from Auto."),
        row("qwen3:4b", "Qwen3 4B", 2.5, ModelRole::helper, false, 0, 16384, true,
            "Lightweight intent routing and chat helper; not a development model.",
            "2.5 GB download. Kept separate from coding-model selection."),
    });
    return rows;
}

// Example: "library/Qwen3.8:latest" becomes "qwen3.8:latest", the key "qwen3.8" hits an alias, and
// the row tagged "qwen3.8:27b" is returned. "qwen3:latest" has no alias, keeps its suffix and
// finds nothing.
std::optional<ModelDescriptor> ModelCatalog::descriptor(std::string_view name) {
    const std::string probe = text::lowercased(withoutLibraryPrefix(name));
    // A view into probe, so probe has to stay unchanged until the alias scan is over.
    std::string_view key = probe;
    if (text::endsWith(key, latestSuffix)) {
        key.remove_suffix(latestSuffix.size());
    }
    // Without an alias hit the search uses the whole probe. The suffix is cut from key alone, for
    // the alias test.
    std::string matchName = probe;
    for (const auto& [alias, tag] : aliases) {
        if (alias == key) {
            matchName = std::string(tag);
            break;
        }
    }
    for (const auto& descriptor : all()) {
        // The row's tag is lowered as well, since one of them contains capitals ("q4_K_M") and
        // would otherwise never equal the lowered probe.
        if (text::lowercased(descriptor.tag()) == matchName) {
            return descriptor;
        }
    }
    return std::nullopt;
}

namespace {

enum class CodingFit { fits, notALocalTag, reservedForChat, noNativeTools, toolsUnverified };

// The order of the tests decides which reason the user sees. The helper test precedes the
// capability test, so "qwen3:4b" stays reserved for chat even when it reports "tools".
CodingFit codingFit(const LocalModel& model) {
    if (!TessalLocalModelTag::isValid(model.name)) return CodingFit::notALocalTag;
    const auto row = ModelCatalog::descriptor(model.name);
    if (row && row->role() == ModelRole::helper) return CodingFit::reservedForChat;
    // A reported list outranks the catalogue: a known coding model whose list lacks "tools" gets
    // noNativeTools. An absent list and an empty one both count as no report and fall through to
    // the table.
    if (model.capabilities && !model.capabilities->empty()) {
        std::vector<std::string> lowered;
        lowered.reserve(model.capabilities->size());
        for (const auto& word : *model.capabilities) lowered.push_back(text::lowercased(word));
        return containsWord(lowered, "tools") ? CodingFit::fits : CodingFit::noNativeTools;
    }
    // With nothing reported, a catalogue row is enough to accept the model; a valid tag that has
    // no row remains unverified.
    return row ? CodingFit::fits : CodingFit::toolsUnverified;
}

}  // namespace

std::optional<std::string> ModelCatalog::codingIncompatibilityReason(const LocalModel& model) {
    namespace Text = TessalModelDomainText;
    switch (codingFit(model)) {
        case CodingFit::fits:
            return std::nullopt;
        case CodingFit::notALocalTag:
            return Text::catalogLocalTagsOnly();
        case CodingFit::reservedForChat:
            return Text::catalogModelReservedForChat();
        case CodingFit::noNativeTools:
            return Text::catalogNativeToolsUnavailable();
        case CodingFit::toolsUnverified:
            return Text::catalogNativeToolsUnverified();
    }
    // Every CodingFit value returns inside the switch, so this line serves only a value outside
    // the enum.
    return std::nullopt;
}

bool ModelCatalog::isCodingCompatible(const LocalModel& model) { return codingFit(model) == CodingFit::fits; }

// "qwen3" becomes "qwen3:latest", so it equals "library/qwen3:latest" but not "qwen3:4b". Aliases
// play no part here, and letter case counts, unlike in descriptor.
bool ModelCatalog::sameInstalledName(std::string_view a, std::string_view b) {
    const auto normalised = [](std::string_view name) {
        std::string result(withoutLibraryPrefix(name));
        if (result.find(':') == std::string::npos) {
            result += latestSuffix;
        }
        return result;
    };
    return normalised(a) == normalised(b);
}

}  // namespace tessal
