/*
 * Tests the presentation functions with plain values first, then the finished page through a whole
 * app model. The first group calls the connection rows, the custom model and the ranking
 * presentations directly and needs neither an executor nor a provider. The ManagerPageNotices
 * tests build a connected app model, change its selection, its transfer flag or the provider's
 * list, and read the page's maps by key. Those maps are returned by value, so they have to be
 * fetched again after each change.
 */
#include <gtest/gtest.h>

#include <map>

#include "ModelDomain/Providers/ModelCatalog.h"
#include "TessalApp/Models/ModelTestSupport.h"
#include "TessalApp/Models/TessalCustomModelPresentation.h"
#include "TessalApp/Models/TessalModelConnectionRows.h"
#include "TessalApp/Models/TessalModelRankingPresentation.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

// What the model manager's page shows besides the catalogue cards: which connection
// counts as local and how its detail line reads, which row is active and offers
// billing, which tags the custom model block owns and in what order, and which notice
// the page shows in which state.

namespace tessal::test {
namespace {

TEST(ModelManagerPage, AnEndpointIsLocalOnlyOnALoopbackName) {
    const std::pair<const char*, bool> rows[] = {
        {"http://localhost:8080/v1", true},
        {"http://LOCALHOST:8080/v1", true},
        {"http://127.0.0.1:11434", true},
        {"http://[::1]:8080/v1", true},
        {"https://[::1]/v1", true},
        {"http://127.0.0.2:8080", false},
        {"http://192.168.1.20:8080/v1", false},
        {"http://localhost.example.com/v1", false},
        {"https://api.example.com/v1", false},
        {"localhost:8080", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& [endpoint, local] : rows)
        EXPECT_EQ(TessalModelConnectionRows::isLocalEndpoint(endpoint), local) << endpoint;
}

TEST(ModelManagerPage, TheDetailLineNamesProviderLocationAndModel) {
    // The line is provider, location and model joined by " · ". An endpoint that cannot be read
    // counts as remote, and an empty model leaves the separator at the end of the line.
    const struct {
        ModelProviderKind kind;
        const char* endpoint;
        const char* model;
        const char* detail;
    } rows[] = {
        {ModelProviderKind::openAICompatible, "https://api.example.com/v1", "gpt-x",
         "OpenAI-compatible API · Remote server · gpt-x"},
        {ModelProviderKind::openAICompatible, "http://LOCALHOST:1234/v1", "qwen",
         "OpenAI-compatible API · Local server · qwen"},
        {ModelProviderKind::anthropic, "https://api.anthropic.com", "claude-x", "Anthropic · Remote server · claude-x"},
        {ModelProviderKind::ollama, "http://[::1]:11434", "", "Ollama · Local server · "},
        {ModelProviderKind::openAICompatible, "garbage", "m", "OpenAI-compatible API · Remote server · m"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(TessalModelConnectionRows::detail(connectionProfile("Lab", row.kind, row.model, row.endpoint)),
                  row.detail)
            << row.endpoint;
}

TEST(ModelManagerPage, TheActiveRowAndTheBillingRows) {
    const auto deepSeek =
        connectionProfile("Lab", ModelProviderKind::openAICompatible, "m", "https://api.deepseek.com/v1");
    const auto local = connectionProfile("Lab", ModelProviderKind::openAICompatible, "m", "http://localhost:8080/v1");
    const auto other = connectionProfile("Lab", ModelProviderKind::anthropic, "m", "https://api.anthropic.com");
    const std::vector profiles{deepSeek, local, other};

    // With no saved profiles the list still has its built-in row, which is active because no
    // connection id is set.
    const auto builtin = TessalModelConnectionRows::rows({}, std::nullopt);
    ASSERT_EQ(builtin.size(), 1u);
    EXPECT_EQ(builtin[0].name, "On this computer");
    EXPECT_EQ(builtin[0].detail, "Built-in Ollama · local inference");
    EXPECT_TRUE(builtin[0].isActive);
    EXPECT_TRUE(builtin[0].isLocal);
    EXPECT_FALSE(builtin[0].showsBilling);

    // The built-in row comes first and the three profiles follow in their order, so local, the
    // second profile, is row 2. An id that matches nothing leaves every row inactive instead of
    // falling back to the built-in one.
    const struct {
        const char* name;
        std::optional<Uuid> active;
        std::vector<bool> activeRows;
    } rows[] = {
        {"built-in active", std::nullopt, {true, false, false, false}},
        {"a saved connection active", local.id, {false, false, true, false}},
        {"an id that matches nothing", Uuid::random(), {false, false, false, false}},
    };
    for (const auto& row : rows) {
        const auto listed = TessalModelConnectionRows::rows(profiles, row.active);
        ASSERT_EQ(listed.size(), 4u) << row.name;
        for (std::size_t index = 0; index < listed.size(); ++index)
            EXPECT_EQ(listed[index].isActive, row.activeRows[index]) << row.name << " " << index;
    }
    // Profile n is found at index n + 1, behind the built-in row.
    const auto listed = TessalModelConnectionRows::rows(profiles, std::nullopt);
    EXPECT_EQ(listed[1].id, deepSeek.id);
    EXPECT_TRUE(listed[1].showsBilling);
    EXPECT_FALSE(listed[2].showsBilling) << "a local server has no balance";
    EXPECT_TRUE(listed[2].isLocal);
    EXPECT_FALSE(listed[3].showsBilling) << "unsupported";
    EXPECT_FALSE(listed[3].isLocal);
}

TEST(ModelManagerPage, ACustomTagIsOneNoCardOwnsExactly) {
    // Taken from the catalogue itself, so the test does not depend on which models it lists.
    const std::string catalogue = ModelCatalog::all().front().tag();
    std::string upper = catalogue;
    // The row below needs this to give a different tag, so the first catalogue tag must begin with
    // a lower-case letter. The cast keeps toupper within the values it is defined for.
    upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
    // The match is exact: another case, a "library/" prefix or a ":latest" suffix each make the
    // tag a custom one.
    const std::pair<std::string, bool> rows[] = {
        {catalogue, false},    {"library/" + catalogue, true}, {upper, true}, {catalogue + ":latest", true},
        {"my-model:7b", true},
    };
    for (const auto& [tag, custom] : rows) EXPECT_EQ(TessalCustomModelPresentation::isCustomTag(tag), custom) << tag;
}

TEST(ModelManagerPage, PausedCustomTagsSortByComposedCodePoints) {
    const std::string catalogue = ModelCatalog::all().front().tag();
    // The set orders by bytes, where the spelling with a combining accent starts with 0x65 and
    // stands before "f". The expected order differs from that, so it cannot come from the set
    // alone. Between the two accented spellings 0x65 is less than 0xC3, so the combining one goes
    // first.
    const std::set<std::string> paused{"b-model",       "B-model", "a-model",     catalogue, "library/" + catalogue,
                                       "e\u0301-model", "f-model", "\u00E9-model"};
    // Upper case first; "é" composed or not is U+00E9, after "f" and "l"; of the two
    // spellings that compose alike, the bytes decide. The catalogue's own tag is its card's.
    const std::vector<std::string> expected{
        "B-model", "a-model", "b-model", "f-model", "library/" + catalogue, "e\u0301-model", "\u00E9-model"};
    EXPECT_EQ(TessalCustomModelPresentation::pausedCustomTags(paused), expected);
}

TEST(ModelManagerPage, OtherModelsAreTheUncataloguedOnesInRankingOrder) {
    const std::string catalogue = ModelCatalog::all().front().tag();
    const std::vector<LocalModel> installed{named("zeta:1b"), named(catalogue), named("alpha:1b"),
                                            named("library/" + catalogue), named("ranked:7b")};
    // Only two of the five installed models have a score, and one of those is in the catalogue.
    const TessalModelRankingPresentation ranking(installed, {{named("ranked:7b"), 50}, {named(catalogue), 80}}, true);
    std::vector<std::string> names;
    for (const auto& model : TessalCustomModelPresentation::uncataloguedModels(ranking)) names.push_back(model.name);
    // The scored model comes first, then the unscored ones in installed order, zeta before alpha.
    // The "library/" spelling is missing: among installed models it belongs to its catalogue card,
    // although as a tag it counts as custom above.
    EXPECT_EQ(names, (std::vector<std::string>{"ranked:7b", "zeta:1b", "alpha:1b"}));
}

class ManagerPageNotices : public ::testing::Test, public ModelsFixture {
public:
    ManagerPageNotices() {
        model = makeAppModel();
        // Connected from the start, so that a test sees only the notices it causes itself.
        model->models()->selection()->setIsConnected(true);
    }
    QVariantMap page() const { return model->models()->manager()->managerPage(); }
    // A missing notice reads as an empty string here, because an absent key gives an empty map and
    // then an empty text.
    QString activity() const { return page().value("activityNotice").toMap().value("text").toString(); }
    std::unique_ptr<ModelsAppModel> model;
};

TEST_F(ManagerPageNotices, TheTaskNoticeWinsOverTheTransferNotices) {
    EXPECT_TRUE(activity().isEmpty());
    // Setting the flag sends no signal. It is enough because the page is put together anew on each
    // read.
    downloads->active = true;
    EXPECT_TRUE(activity().startsWith("Downloading ")) << activity().toStdString();
    // While the engine starts, model management is blocked: the task notice shows.
    model->models()->selection()->setIsStarting(true);
    EXPECT_EQ(activity(), "Finish or stop the current task to change models or start a download.");
    EXPECT_EQ(page().value("activityNotice").toMap().value("symbol").toString(), "pause.circle");
    model->models()->selection()->setIsStarting(false);
    // Once both causes are gone the notice goes too; nothing of it is kept.
    downloads->active = false;
    EXPECT_TRUE(activity().isEmpty());
}

TEST_F(ManagerPageNotices, TheUnavailableNoticeOnlyForAManualChoiceTheConnectionLacks) {
    auto& selection = *model->models()->selection();
    // The second and third rows each change one condition of the first, the automatic choice or
    // the connection, and either one hides the notice.
    const struct {
        const char* name;
        bool connected;
        bool automatic;
        bool shows;
    } rows[] = {
        {"manual, missing", true, false, true},
        {"Auto on", true, true, false},
        {"not connected", false, false, false},
    };
    for (const auto& row : rows) {
        selection.setIsConnected(row.connected);
        selection.setAutomaticModelSelection(row.automatic);
        // No provider list was loaded in this test, so this name cannot be among the connection's
        // models.
        selection.setSelectedModel("gone:7b");
        const QString text = page().value("unavailableNotice").toString();
        EXPECT_EQ(!text.isEmpty(), row.shows) << row.name;
        if (row.shows) EXPECT_TRUE(text.contains("gone:7b")) << row.name;
    }
}

TEST_F(ManagerPageNotices, TheFooterNamesTheBuiltInEngine) {
    EXPECT_EQ(page().value("footerLabel").toString(), "Local inference");
    EXPECT_EQ(page().value("footerSymbol").toString(), "desktopcomputer");
    EXPECT_EQ(page().value("footerName").toString(), "On this computer");
}

// The catalogue cards by their tag.
std::map<std::string, QVariantMap> cardsByTag(const AppModel& model) {
    std::map<std::string, QVariantMap> cards;
    for (const auto& card : model.models()->manager()->catalogueCards()) {
        const auto map = card.toMap();
        // A repeated tag would overwrite the earlier card, so the map can be smaller than the list
        // it was made from.
        cards[map.value("tag").toString().toStdString()] = map;
    }
    return cards;
}

TEST_F(ManagerPageNotices, CardsShowTheirStateBadgeAndSizes) {
    auto& selection = *model->models()->selection();
    // The second model is installed under a "library/" name and must still be found by the card of
    // the plain tag. The third comes from named() with a size of 1 byte, which the size texts
    // below show.
    const std::vector<LocalModel> installed{
        LocalModel{"qwen3-coder:30b", 18'000'000'000, "30B", "Q4_K_M", std::nullopt},
        LocalModel{"library/qwen3.8:27b", 17'000'000'000, "27B", std::nullopt, std::nullopt}, named("qwen3:4b")};
    builtin->listed = installed;
    model->refreshModels(true, [] {});
    runUntil([&] { return selection.models().size() == installed.size(); });

    // A row names only the cards it is about. The last one sets a transfer as well, to show that a
    // chosen model stays in use while downloads are disabled.
    const struct {
        const char* name;
        bool automatic;
        const char* selected;
        bool transfer;
        std::map<std::string, std::pair<std::string, std::string>> stateAndBadge;
    } rows[] = {
        {"Auto on",
         true,
         "",
         false,
         {{"qwen3-coder:30b", {"use", ""}},
          {"qwen3.8:27b", {"use", "Recommended to try"}},
          {"qwen3-coder-next:q4_K_M", {"download", "Manual only"}},
          {"qwen3:4b", {"use", "Chat helper"}}}},
        {"a manual choice",
         false,
         "qwen3-coder:30b",
         false,
         {{"qwen3-coder:30b", {"inUse", "Selected"}}, {"qwen3.8:27b", {"use", "Recommended to try"}}}},
        {"the recommended model chosen by another name",
         false,
         "library/qwen3.8:27b",
         false,
         {{"qwen3.8:27b", {"inUse", "Selected"}}, {"qwen3-coder:30b", {"use", ""}}}},
        {"the helper chosen", false, "qwen3:4b", true, {{"qwen3:4b", {"inUse", "Selected"}}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        selection.setAutomaticModelSelection(row.automatic);
        // An empty string leaves the selection as it is, which suits the row where the choice is
        // automatic.
        if (*row.selected) selection.setSelectedModel(row.selected);
        downloads->active = row.transfer;
        const auto cards = cardsByTag(*model);
        // Equal sizes also show that no two cards share a tag, since the map would have merged
        // them.
        ASSERT_EQ(cards.size(), ModelCatalog::all().size());
        for (const auto& [tag, expected] : row.stateAndBadge) {
            const auto& card = cards.at(tag);
            EXPECT_EQ(card.value("state").toString().toStdString(), expected.first) << tag;
            EXPECT_EQ(card.value("badge").toString().toStdString(), expected.second) << tag;
        }
        // Download waits for the transfer; "Use model" does not.
        EXPECT_EQ(cards.at("qwen3-coder-next:q4_K_M").value("enabled").toBool(), !row.transfer);
    }
    downloads->active = false;
    const auto cards = cardsByTag(*model);
    const auto& coder = cards.at("qwen3-coder:30b");
    // Sizes are in decimal units: 18,000,000,000 bytes read as 18 GB.
    EXPECT_EQ(coder.value("sizeText").toString(), "18 GB on disk");
    EXPECT_EQ(coder.value("sizeSymbol").toString(), "internaldrive");
    EXPECT_EQ(coder.value("quantization").toString(), "Q4_K_M");
    EXPECT_EQ(coder.value("contextText").toString(), "32K suggested context");
    EXPECT_EQ(cards.at("qwen3.8:27b").value("name").toString(), "library/qwen3.8:27b") << "the installed name";
    const auto& next = cards.at("qwen3-coder-next:q4_K_M");
    // Not installed, so the size is the approximate one of the download, marked with "~" and with
    // a symbol of its own.
    EXPECT_EQ(next.value("sizeText").toString(), "~52 GB download");
    EXPECT_EQ(next.value("sizeSymbol").toString(), "arrow.down.circle");
    EXPECT_EQ(next.value("contextText").toString(), "8K suggested context");
    EXPECT_EQ(cards.at("qwen3:4b").value("sizeText").toString(), "1 byte on disk");
    // The key is absent, not present with an empty value.
    EXPECT_FALSE(next.contains("quantization"));
    // The details line of an installed model: size, then what is published of it.
    EXPECT_EQ(model->models()->manager()->installedModelDetails("qwen3-coder:30b"), "18 GB · 30B · Q4_K_M");
    // This model has no quantization, so the part is left out together with its separator.
    EXPECT_EQ(model->models()->manager()->installedModelDetails("library/qwen3.8:27b"), "17 GB · 27B");
    EXPECT_EQ(model->models()->manager()->installedModelDetails("qwen3:4b"), "1 byte");
    // A name that is not installed gives an empty line, not an error.
    EXPECT_EQ(model->models()->manager()->installedModelDetails("absent"), "");
    // Coding cards first, in catalogue order, then the helper.
    const auto list = model->models()->manager()->catalogueCards();
    // The helper is last in the list although its model is installed like two of the coding ones.
    EXPECT_EQ(list.back().toMap().value("tag").toString(), "qwen3:4b");
    EXPECT_TRUE(list.back().toMap().value("forChat").toBool());
}

TEST_F(ManagerPageNotices, APageRefreshEndsWithThePageThatStartedIt) {
    auto& selection = *model->models()->selection();
    builtin->listed = {named("mine:7b")};
    // Keeps the provider's answer back, so that both pages can go while the request is still open.
    builtin->hold();
    const int ticket = model->models()->manager()->startPageRefresh();
    // The refreshing state is set within the call, before the executor has run.
    EXPECT_TRUE(selection.isRefreshing());
    EXPECT_EQ(model->models()->manager()->startPageRefresh(), ticket + 1) << "a second page asks on its own";
    // The page goes before the engine answers: the answer changes nothing.
    model->models()->manager()->cancelPageRefresh(ticket);
    // Both tickets are given up, so no page is left that wants the list when the answer comes.
    model->models()->manager()->cancelPageRefresh(ticket + 1);
    builtin->release();
    // Giving up the pages must not leave the refreshing state on: it still ends once the answer
    // has come. The idle run then gives a late list its chance to appear before the check that
    // there is none.
    runUntil([&] { return !selection.isRefreshing(); });
    executor->runUntilIdle();
    EXPECT_TRUE(selection.models().empty());

    // A page that stays gets its list, quietly: the status line is left alone.
    model->setStatusMessage("before");
    // The provider answers at once now, so this refresh brings in its one model.
    model->models()->manager()->startPageRefresh();
    runUntil([&] { return selection.models().size() == 1; });
    EXPECT_EQ(model->statusMessage().value_or(""), "before");
}

TEST_F(ManagerPageNotices, BillingClosesTheSheetAndOpensTheBillingPage) {
    auto& navigation = *model->navigation();
    // Opened first so that its closing can be seen; billing is reached from there by setting both
    // the section and the destination.
    navigation.setShowSetup(true);
    model->models()->manager()->openBilling();
    EXPECT_FALSE(navigation.showSetup());
    EXPECT_EQ(navigation.settingsSection(), TessalAppNavigationState::SettingsSection::billing);
    EXPECT_EQ(navigation.destination(), TessalAppNavigationState::Destination::settings);
}

}  // namespace
}  // namespace tessal::test
