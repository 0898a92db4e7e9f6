/*
 * Checks how the built-in model catalogue is ordered, how loosely written model names are resolved
 * to its rows, and which installed models may be used for coding. Two kinds of name matching are
 * kept apart: descriptor() forgives case and short names, whereas sameInstalledName() compares
 * names much more strictly. The coding check combines the name, the catalogue row and the reported
 * capabilities into an optional reason, where no reason means compatible. The last test covers the
 * text and JSON forms of the model role.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Providers/LocalModel.h"
#include "ModelDomain/Providers/ModelCatalog.h"
#include "Platform/UserDefaults.h"
#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {
namespace {

using Capabilities = std::optional<std::vector<std::string>>;

// Capabilities have three states that the coding tests tell apart by argument: nullopt for nothing
// reported, an empty list, and a list with entries.
LocalModel model(std::string name, Capabilities capabilities = std::nullopt) {
    LocalModel result;
    result.name = std::move(name);
    result.size = 1'000'000'000;
    result.capabilities = std::move(capabilities);
    return result;
}

TEST(ModelCatalogTest, RowsFollowThePreferenceOrder) {
    const auto& rows = ModelCatalog::all();
    // Stops the test on a mismatch, because the loop below indexes tags by the position in rows.
    ASSERT_EQ(rows.size(), 6u);
    const std::vector<std::string> tags{
        "qwen3.8:27b", "qwen3.6:35b", "devstral-small-2:24b", "qwen3-coder:30b", "qwen3-coder-next:q4_K_M", "qwen3:4b"};
    for (std::size_t index = 0; index < rows.size(); ++index) {
        EXPECT_EQ(rows[index].tag(), tags[index]);
        EXPECT_EQ(rows[index].id(), tags[index]);
        EXPECT_TRUE(rows[index].supportsTools());
    }
    EXPECT_EQ(rows.front().tag(), ModelCatalog::recommendedCodingTag);
    EXPECT_EQ(rows[4].documentationURL(), "https://ollama.com/library/qwen3-coder-next:q4_K_M");
    EXPECT_FALSE(rows[4].isAutomaticCodingCandidate());
    EXPECT_EQ(rows[4].recommendedContextTokens(), 8192);
    EXPECT_EQ(rows[5].role(), ModelRole::helper);
    EXPECT_DOUBLE_EQ(rows[5].downloadSizeGB(), 2.5);
    EXPECT_EQ(rows[4].memoryNote(), "52 GB weights leave little headroom on a 64 GB computer. Excluded from Auto.");
    // The same address on a second call shows that the list is not rebuilt, so references to its
    // rows stay usable between calls.
    EXPECT_EQ(&ModelCatalog::all(), &rows);
}

TEST(ModelCatalogTest, DescriptorLookupHandlesPrefixCaseAliasesAndLatest) {
    // The "library/" prefix is dropped only in lower case, although the name after it may use
    // other capitals. A bare name or ":latest" leads to the row's real tag, as "qwen3-coder" gives
    // "qwen3-coder:30b". An explicit different tag such as ":14b" does not fall back to that row,
    // and "qwen3" has no short form even though "qwen3:4b" is listed.
    const struct {
        const char* name;
        std::optional<std::string> tag;
    } cases[] = {
        {"library/Qwen3-Coder:30b", "qwen3-coder:30b"},
        {"qwen3-coder", "qwen3-coder:30b"},
        {"QWEN3-CODER:LATEST", "qwen3-coder:30b"},
        {"qwen3-coder:30b", "qwen3-coder:30b"},
        {"qwen3-coder-next", "qwen3-coder-next:q4_K_M"},
        {"Qwen3-Coder-Next:Q4_K_M", "qwen3-coder-next:q4_K_M"},
        {"qwen3.8", "qwen3.8:27b"},
        {"devstral-small-2:latest", "devstral-small-2:24b"},
        {"qwen3:4b", "qwen3:4b"},
        {"qwen3", std::nullopt},
        {"qwen3:latest", std::nullopt},
        {"qwen3-coder:14b", std::nullopt},
        {"Library/qwen3:4b", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& testCase : cases) {
        const auto found = ModelCatalog::descriptor(testCase.name);
        if (testCase.tag) {
            ASSERT_TRUE(found) << testCase.name;
            EXPECT_EQ(found->tag(), *testCase.tag) << testCase.name;
        } else {
            EXPECT_FALSE(found) << testCase.name;
        }
    }
}

TEST(ModelCatalogTest, LookupIgnoresTheInterfaceLanguage) {
    auto defaults = UserDefaults::inMemory();
    defaults->setString("TessalLanguage", "tr");
    UserDefaults::setStandard(defaults);
    const auto found = ModelCatalog::descriptor("DEVSTRAL-SMALL-2");
    // Restored before the assertions: a failing ASSERT_TRUE returns from the test at once and
    // would leave the Turkish store in place for later tests.
    UserDefaults::setStandard(nullptr);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->tag(), "devstral-small-2:24b");
}

TEST(ModelCatalogTest, SameInstalledNameSuppliesLatestAndDropsLibrary) {
    // The missing tag is filled in, so "library/qwen3" and "qwen3:latest" both amount to
    // "qwen3:latest".
    EXPECT_TRUE(ModelCatalog::sameInstalledName("library/qwen3", "qwen3:latest"));
    EXPECT_TRUE(ModelCatalog::sameInstalledName("library/qwen3-coder:30b", "qwen3-coder:30b"));
    EXPECT_FALSE(ModelCatalog::sameInstalledName("qwen3:4b", "Qwen3:4b"));
    // No catalogue aliases apply here. The bare name stands for "qwen3-coder:latest", which is not
    // the 30b tag, although descriptor() resolves both to one row.
    EXPECT_FALSE(ModelCatalog::sameInstalledName("qwen3-coder:30b", "qwen3-coder"));
    EXPECT_FALSE(ModelCatalog::sameInstalledName("Library/qwen3", "qwen3"));
}

TEST(ModelCatalogTest, CodingIncompatibilityReasons) {
    namespace Text = TessalModelDomainText;
    // The rows show which rule wins. The chat helper is refused even with tools, and cloud,
    // malformed or registry names are refused before their capabilities count. Otherwise "tools"
    // in any capitals passes, and a non-empty list without it means unavailable. Nothing reported,
    // or an empty list, means unverified, unless the model is a catalogue coding model such as
    // "qwen3-coder:30b".
    const struct {
        LocalModel model;
        std::optional<std::string> reason;
    } cases[] = {
        {model("qwen3:4b", Capabilities{{"completion", "tools"}}), Text::catalogModelReservedForChat()},
        {model("mycoder:7b", Capabilities{{"Tools"}}), std::nullopt},
        {model("mycoder:7b", Capabilities{{"completion"}}), Text::catalogNativeToolsUnavailable()},
        {model("mycoder:7b"), Text::catalogNativeToolsUnverified()},
        {model("mycoder:7b", Capabilities{std::vector<std::string>{}}), Text::catalogNativeToolsUnverified()},
        {model("qwen3-coder:30b"), std::nullopt},
        {model("qwen3-coder:30b", Capabilities{std::vector<std::string>{}}), std::nullopt},
        {model("qwen3-coder:30b", Capabilities{{"completion"}}), Text::catalogNativeToolsUnavailable()},
        {model("qwen3-coder:480b-cloud", Capabilities{{"tools"}}), Text::catalogLocalTagsOnly()},
        {model("bad name", Capabilities{{"tools"}}), Text::catalogLocalTagsOnly()},
        {model("registry.io/x/y:1", Capabilities{{"tools"}}), Text::catalogLocalTagsOnly()},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(ModelCatalog::codingIncompatibilityReason(testCase.model), testCase.reason) << testCase.model.name;
        // Ties the yes-or-no answer to the reason, so the two functions cannot drift apart.
        EXPECT_EQ(ModelCatalog::isCodingCompatible(testCase.model), !testCase.reason) << testCase.model.name;
    }
    EXPECT_EQ(Text::catalogModelReservedForChat(TessalResourceLanguage::english),
              "This lightweight model is reserved for routing and chat, not development.");
}

TEST(ModelRoleTest, RawValuesAndJson) {
    EXPECT_EQ(toRaw(ModelRole::coding), "coding");
    EXPECT_EQ(modelRoleFromRaw("helper"), ModelRole::helper);
    EXPECT_EQ(modelRoleFromRaw("Helper"), std::nullopt);
    EXPECT_EQ(Json(ModelRole::coding), Json("coding"));
    EXPECT_EQ(Json("helper").get<ModelRole>(), ModelRole::helper);
    // An unknown word and a value of the wrong type end in the same exception, whereas
    // modelRoleFromRaw reports an unknown word as nullopt.
    EXPECT_THROW((void)Json("assistant").get<ModelRole>(), DecodingError);
    EXPECT_THROW((void)Json(1).get<ModelRole>(), DecodingError);
}

}  // namespace
}  // namespace tessal
