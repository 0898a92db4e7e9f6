/*
 * Builds the composer's model menu from a plain input struct and compares the entries, with no
 * application model, host or signals involved. `builtinInputs` describes a connected built-in
 * engine with three models; a test changes a few fields, calls `build`, and checks the whole order
 * through `texts` or a single entry through `find`. `ensureQtApplication` runs first in each test,
 * ahead of `build`.
 */
#include <gtest/gtest.h>

#include "TessalApp/Models/ModelTestSupport.h"
#include "TessalApp/Models/TessalComposerModelMenuPresentation.h"

namespace tessal::test {
namespace {

using Kind = TessalModelMenuEntry::Kind;

// One model for each section: devstral-small-2:24b has a score of 82 and is ranked, qwen3:4b is a
// chat helper, and my-model falls under the other models as unrated.
TessalComposerModelMenuInputs builtinInputs() {
    TessalComposerModelMenuInputs inputs;
    inputs.isConnected = true;
    inputs.ranking =
        TessalModelRankingPresentation({named("devstral-small-2:24b"), named("my-model"), named("qwen3:4b")},
                                       {{named("devstral-small-2:24b"), 82}}, true);
    inputs.isSelectedModel = [](const std::string& name) { return name == "devstral-small-2:24b"; };
    return inputs;
}

// Separators become "--", so one vector shows both the order of the entries and where the groups
// end.
std::vector<std::string> texts(const std::vector<TessalModelMenuEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries) result.push_back(entry.kind == Kind::separator ? "--" : entry.text);
    return result;
}

// Returns a reference into `entries`, so the menu must outlive it. The first match wins: asking
// for a heading gives the topmost one. A missing entry throws and so fails the test, where a null
// result would have to be checked by each caller.
const TessalModelMenuEntry& find(const std::vector<TessalModelMenuEntry>& entries, Kind kind,
                                 const std::string& value = {}) {
    for (const auto& entry : entries)
        if (entry.kind == kind && entry.value == value) return entry;
    throw std::runtime_error("no entry");
}

TEST(ModelMenu, SectionsOfTheBuiltinEngine) {
    ensureQtApplication();
    const auto menu = TessalComposerModelMenuPresentation::build(builtinInputs());
    EXPECT_EQ(texts(menu.choices),
              (std::vector<std::string>{"Auto — choose an installed model", "--", "Coding Auto scores",
                                        "devstral-small-2:24b · 82.0 pts", "Chat helpers", "qwen3:4b", "Other models",
                                        "my-model · Unrated", "--", "On this computer", "--", "Plan", "--"}));
    EXPECT_TRUE(find(menu.choices, Kind::model, "devstral-small-2:24b").checked);
    EXPECT_TRUE(find(menu.choices, Kind::builtinConnection).checked);
    EXPECT_FALSE(find(menu.choices, Kind::heading).enabled);
}

TEST(ModelMenu, SectionsOfAConfiguredConnection) {
    ensureQtApplication();
    auto inputs = builtinInputs();
    ModelConnectionProfile profile;
    profile.id = Uuid::random();
    // Markup, an ampersand and a right-to-left override character: the entry's text must equal
    // this name exactly, so `build` neither escapes nor strips it.
    profile.name = "<b>R&D</b>\u202E";
    inputs.isBuiltinConnection = false;
    inputs.connectionProfiles = {profile};
    inputs.activeConnectionID = profile.id;
    inputs.ranking = TessalModelRankingPresentation({named("gpt-5")}, {}, false);
    inputs.mode = ComposerMode::chat;
    const auto menu = TessalComposerModelMenuPresentation::build(inputs);
    // Chat drops the Plan entry but keeps the separators on both sides of it, hence two in a row
    // at the end.
    EXPECT_EQ(texts(menu.choices), (std::vector<std::string>{"Other models", "gpt-5 · Unrated", "--",
                                                             "On this computer", profile.name, "--", "--"}))
        << "no Auto, no ranking and no Plan item in Chat";
    // Connection entries carry the profile's id as their value, so two connections with the same
    // name stay apart.
    EXPECT_TRUE(find(menu.choices, Kind::connection, profile.id.text()).checked);
    EXPECT_FALSE(find(menu.choices, Kind::builtinConnection).checked);
}

TEST(ModelMenu, LockedWhileATransferOrAReplyRuns) {
    ensureQtApplication();
    for (int busy = 0; busy < 2; ++busy) {
        // The flags lock on opposite values, and `busy == 0` supplies both: the first round sets
        // `hasActiveTransfer` to true, the second sets `canManageModelSelection` to false.
        auto inputs = builtinInputs();
        (busy == 0 ? inputs.hasActiveTransfer : inputs.canManageModelSelection) = busy == 0;
        const auto menu = TessalComposerModelMenuPresentation::build(inputs);
        EXPECT_TRUE(menu.locked);
        for (const auto& entry : menu.choices)
            if (entry.kind != Kind::plan) EXPECT_FALSE(entry.enabled) << entry.text;
        EXPECT_FALSE(menu.manage.enabled);
    }
}

TEST(ModelMenu, AHelperCannotBeChosenWhenTheChatIsFixedToAgent) {
    ensureQtApplication();
    auto inputs = builtinInputs();
    // This blocks chat helpers alone: qwen3:4b is disabled, while the unrated my-model can still
    // be chosen.
    inputs.chatModeCompatible = false;
    const auto menu = TessalComposerModelMenuPresentation::build(inputs);
    EXPECT_FALSE(find(menu.choices, Kind::model, "qwen3:4b").enabled);
    EXPECT_TRUE(find(menu.choices, Kind::model, "my-model").enabled);
}

TEST(ModelMenu, TheThreeEndsOfTheFeaturesSubmenu) {
    ensureQtApplication();
    auto inputs = builtinInputs();
    // The agent has to stay at index 1, because the last case changes its status there.
    inputs.report.features = {{TessalModelFeature::chat, TessalModelFeatureStatus::available, std::nullopt},
                              {TessalModelFeature::agent, TessalModelFeatureStatus::unverified,
                               TessalModelFeatureReason::nativeToolsUnverified}};
    auto menu = TessalComposerModelMenuPresentation::build(inputs);
    EXPECT_EQ(menu.features.back().kind, Kind::retry);
    EXPECT_TRUE(menu.features.back().enabled);
    // Entries 3 and 4 are the agent's status and the reason for it. An entry added ahead of them
    // moves both.
    EXPECT_EQ(texts(menu.features)[3], "Not verified");
    EXPECT_EQ(texts(menu.features)[4], "Tool support will be checked before project work starts.");

    inputs.isConnected = false;
    EXPECT_FALSE(TessalComposerModelMenuPresentation::build(inputs).features.back().enabled);

    // `isConnected` is still false, so the text of a running check takes precedence over the
    // missing connection.
    inputs.isVerifying = true;
    EXPECT_EQ(TessalComposerModelMenuPresentation::build(inputs).features.back().text,
              "Checking this model’s tool support…");

    inputs.isVerifying = false;
    // The reason is left in the report and the connection is still missing: the status alone takes
    // the retry entry away.
    inputs.report.features[1].status = TessalModelFeatureStatus::available;
    const auto available = TessalComposerModelMenuPresentation::build(inputs);
    EXPECT_EQ(available.features.back().kind, Kind::text) << "nothing after the budget hint";
    // The hint names what the effort control shows, not levels that appear nowhere.
    EXPECT_EQ(available.features.back().text,
              "Effort levels still adjust task budgets. They do not select the provider’s reasoning level.");
}

}  // namespace
}  // namespace tessal::test
