/*
 * Builds a model per test, changes the composer mode, the navigation state or the selected chat,
 * and reads back what the workspace panel and the inspector derive from them. The visibility rules
 * are a table run through one test body, which compares the state before and after a single
 * toggle. Change signals are counted by spies attached once the starting state is set, so that
 * only later changes count. The remaining tests need no model and compare navigation values and
 * finished texts, including plurals in three languages.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <unordered_set>

#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Workspace/TessalWorkspaceNavigationAction.h"
#include "TessalApp/Workspace/TessalWorkspaceNavigationContext.h"
#include "TessalApp/Workspace/TessalWorkspaceText.h"
#include "support/TestSupport.h"

// The side panel's visibility and toggle over the tracked activity, the composer's mode
// and the user's choice; what the workspace tools may offer; the texts of the shell.

namespace tessal::test {
namespace {

// Holds no model, so that a test can build a subclass instead. Each test makes its model as a
// local, which is destroyed before the executor, sleeper and folder it was given.
class WorkspacePanels : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApplication(); }
    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
};

// A chat from which a side chat may be opened.
class SideChatModel : public TracedAppModel {
public:
    using TracedAppModel::TracedAppModel;
    // Allows exactly one ID, random for each model, so a test can select a chat that is refused as
    // well as the one that is accepted.
    bool canCreateSideChat(const Uuid& id) const override { return id == allowed; }
    Uuid allowed = Uuid::random();
};

// Rows fill these fields by position and seven of them are bool, so swapping two of those still
// compiles but changes what the rows mean.
struct VisibilityCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    bool tracking;
    ComposerMode mode;
    // The stored choice, which can differ from `visible`: in ChatKeepsTheChoice it is true while
    // chat mode hides the panel.
    bool showWorkspace;
    bool visible;
    bool canToggle;
    // After one toggle.
    bool trackingAfter;
    bool showWorkspaceAfter;
    bool visibleAfter;
};

// WorkspacePanels already derives from Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class InspectorVisibility : public WorkspacePanels, public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(InspectorVisibility, FollowsTheActivityTheModeAndTheChoice) {
    const auto& c = GetParam();
    TracedAppModel model(folder.path(), trace, executor, sleeper);
    model.composer()->setMode(c.mode);
    model.navigation()->setShowWorkspace(c.showWorkspace);
    // Only the presence of a selection matters here, so its IDs are random and the rest is empty.
    if (c.tracking)
        model.navigation()->setTrackingSelection(
            TessalTrackingSelection{Uuid::random(), Uuid::random(), Uuid::random(), {}, {}});
    EXPECT_EQ(model.workspace()->panel()->isInspectorVisible(), c.visible);
    EXPECT_EQ(model.workspace()->panel()->canToggleInspector(), c.canToggle);
    // In AgentOpens the toggle turns the choice from false to true and the panel appears. In
    // ActivityInAgent it drops the tracking selection instead and leaves the choice false, so the
    // panel ends up hidden.
    model.workspace()->panel()->toggleInspector();
    EXPECT_EQ(model.navigation()->hasTrackingSelection(), c.trackingAfter);
    EXPECT_EQ(model.navigation()->showWorkspace(), c.showWorkspaceAfter);
    EXPECT_EQ(model.workspace()->panel()->isInspectorVisible(), c.visibleAfter);
}

// The activity rows keep showWorkspace false, so their visibility can come only from the activity.
INSTANTIATE_TEST_SUITE_P(
    Cases, InspectorVisibility,
    ::testing::Values(
        // An open activity counts as visible in every mode; the toggle closes it.
        VisibilityCase{"ActivityInChat", true, ComposerMode::chat, false, true, true, false, false, false},
        VisibilityCase{"ActivityInAgent", true, ComposerMode::agent, false, true, true, false, false, false},
        VisibilityCase{"ActivityInPlan", true, ComposerMode::plan, false, true, true, false, false, false},
        // Chat mode has no inspector: hidden, disabled, and a toggle changes nothing.
        VisibilityCase{"ChatHidden", false, ComposerMode::chat, false, false, false, false, false, false},
        VisibilityCase{"ChatKeepsTheChoice", false, ComposerMode::chat, true, false, false, false, true, false},
        VisibilityCase{"AgentOpens", false, ComposerMode::agent, false, false, true, false, true, true},
        VisibilityCase{"AgentCloses", false, ComposerMode::agent, true, true, true, false, false, false},
        VisibilityCase{"PlanOpens", false, ComposerMode::plan, false, false, true, false, true, true},
        VisibilityCase{"PlanCloses", false, ComposerMode::plan, true, true, true, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorkspacePanels, TheInspectorGatesFollowTheInputsOfTheSidePanel) {
    TracedAppModel model(folder.path(), trace, executor, sleeper);
    model.composer()->setMode(ComposerMode::agent);
    model.navigation()->setShowWorkspace(false);
    auto* gates = model.workspace()->panel();
    ASSERT_FALSE(gates->isInspectorVisible());
    ASSERT_TRUE(gates->canToggleInspector());
    // Attached after the mode and the choice are set, so the counts start from a hidden panel that
    // may be toggled.
    QSignalSpy visible(gates, &TessalWorkspacePanelModel::inspectorVisibleChanged);
    QSignalSpy toggle(gates, &TessalWorkspacePanelModel::canToggleInspectorChanged);
    model.navigation()->setShowWorkspace(true);
    EXPECT_TRUE(gates->isInspectorVisible());
    EXPECT_EQ(visible.count(), 1);
    // Opening the panel does not change whether it may be toggled, so this signal has to stay
    // silent.
    EXPECT_EQ(toggle.count(), 0);
    // The stored choice is still true here; the mode alone hides the panel and disables its
    // toggle, which adds one emission to each spy.
    model.composer()->setMode(ComposerMode::chat);
    EXPECT_FALSE(gates->isInspectorVisible());
    EXPECT_FALSE(gates->canToggleInspector());
    EXPECT_EQ(visible.count(), 2);
    EXPECT_EQ(toggle.count(), 1);
}

TEST_F(WorkspacePanels, ProjectToolsNeedAWorkModeAndEndWithTheQuit) {
    TracedAppModel model(folder.path(), trace, executor, sleeper);
    auto* inspector = model.workspace()->inspector();
    QSignalSpy changes(inspector, &TessalWorkspaceInspectorState::projectToolsEnabledChanged);
    int expected = 0;
    for (const auto mode : allComposerModes) {
        const bool before = inspector->projectToolsEnabled();
        model.composer()->setMode(mode);
        EXPECT_EQ(model.workspace()->panel()->toolAvailability().projectToolsEnabled, mode != ComposerMode::chat)
            << toRaw(mode);
        EXPECT_EQ(inspector->projectToolsEnabled(), mode != ComposerMode::chat) << toRaw(mode);
        // The comparison adds 1 only if this switch moved the flag: going from agent to plan
        // leaves it true and adds 0, while going from agent to chat adds 1.
        expected += before != inspector->projectToolsEnabled();
        EXPECT_EQ(changes.count(), expected) << "only when it changed, " << toRaw(mode);
    }
    // The executor is not run after this call, so the tools must be off as soon as the shutdown is
    // asked for, even in modes that would otherwise enable them.
    model.shutdownAsync([] {});
    for (const auto mode : allComposerModes) {
        model.composer()->setMode(mode);
        EXPECT_FALSE(model.workspace()->panel()->toolAvailability().projectToolsEnabled) << toRaw(mode);
        EXPECT_FALSE(inspector->projectToolsEnabled()) << toRaw(mode);
    }
}

TEST_F(WorkspacePanels, ASideChatIsOfferedOnlyFromASelectedChatThatAllowsOne) {
    SideChatModel model(folder.path(), trace, executor, sleeper);
    EXPECT_FALSE(model.workspace()->panel()->toolAvailability().sideChatConversationID) << "no chat selected";
    // Selecting a chat is not enough: this ID differs from `allowed`, so canCreateSideChat refuses
    // it.
    model.setSelectedChatID(Uuid::random());
    EXPECT_FALSE(model.workspace()->panel()->toolAvailability().sideChatConversationID) << "a chat that allows none";
    model.setSelectedChatID(model.allowed);
    EXPECT_EQ(model.workspace()->panel()->toolAvailability().sideChatConversationID, model.allowed);
}

TEST(WorkspaceNavigation, AnActionIsItsCaseAndAContextItsFields) {
    using Action = TessalWorkspaceNavigationAction;
    // `back` is listed twice, so a size of 4 shows that equal actions also hash alike.
    std::unordered_set<Action> actions{Action::back, Action::forward, Action::reload, Action::stop, Action::back};
    EXPECT_EQ(actions.size(), 4u);
    const TessalWorkspaceNavigationContext page{"https://example.org/", false, true, false};
    EXPECT_EQ(page, (TessalWorkspaceNavigationContext{"https://example.org/", false, true, false}));
    // One differing field is enough to make two contexts unequal.
    auto loading = page;
    loading.isLoading = true;
    EXPECT_NE(page, loading);
}

TEST(WorkspaceText, TheInferenceSelectionKeepsItsArgumentsInOrder) {
    EXPECT_EQ(TessalWorkspaceText::inferenceSelection("qwen3:4b", "High", "Fast"),
              "Model: qwen3:4b. Effort: High. Speed: Fast.");
    // The first and third arguments are swapped to show that each value lands by its position and
    // is not recognised by its content.
    EXPECT_EQ(TessalWorkspaceText::inferenceSelection("Fast", "High", "qwen3:4b"),
              "Model: Fast. Effort: High. Speed: qwen3:4b.");
}

struct PluralCase {
    const char* language;
    long long count;
    const char* files;
    const char* helpers;
};

// The parameterised tests register under the Languages/ prefix, so the plain TEST(CountTexts, ...)
// cases below form a separate suite despite the shared name.
class CountTexts : public ::testing::TestWithParam<PluralCase> {};

// "1 files" and "1 helpers" were wrong in English, and Ukrainian needs three forms.
TEST_P(CountTexts, TakeTheFormOfTheLanguagesPluralRules) {
    const auto& c = GetParam();
    // The language is passed in rather than read from settings, so the rows do not depend on the
    // user's own choice.
    EXPECT_EQ(TessalAppText::plural("appInspectorFilesCount", c.count, "%d file", "%d files", c.language), c.files);
    EXPECT_EQ(TessalAppText::plural("trackingHelpersStarted", c.count, "%d helper started working",
                                    "%d helpers started working", c.language),
              c.helpers);
}

// Ukrainian picks its form by the last digits: 1 and 21 take "файл", 2 and 1234 take "файли", and
// 5 takes "файлів". Turkish keeps the noun unchanged after a number. English has a singular for 1
// alone, so 21 is plural.
INSTANTIATE_TEST_SUITE_P(
    Languages, CountTexts,
    ::testing::Values(PluralCase{"en", 1, "1 file", "1 helper started working"},
                      PluralCase{"en", 2, "2 files", "2 helpers started working"},
                      PluralCase{"en", 5, "5 files", "5 helpers started working"},
                      PluralCase{"en", 21, "21 files", "21 helpers started working"},
                      PluralCase{"tr", 1, "1 dosya", "1 yardımcı çalışmaya başladı"},
                      PluralCase{"tr", 2, "2 dosya", "2 yardımcı çalışmaya başladı"},
                      PluralCase{"tr", 5, "5 dosya", "5 yardımcı çalışmaya başladı"},
                      PluralCase{"tr", 21, "21 dosya", "21 yardımcı çalışmaya başladı"},
                      PluralCase{"uk", 1, "1 файл", "1 помічник почав роботу"},
                      PluralCase{"uk", 2, "2 файли", "2 помічники почали роботу"},
                      PluralCase{"uk", 5, "5 файлів", "5 помічників почали роботу"},
                      PluralCase{"uk", 21, "21 файл", "21 помічник почав роботу"},
                      // Four digits are grouped as the language groups them.
                      PluralCase{"en", 1234, "1,234 files", "1,234 helpers started working"},
                      PluralCase{"tr", 1234, "1.234 dosya", "1.234 yardımcı çalışmaya başladı"},
                      PluralCase{"uk", 1234, "1\u00A0234 файли", "1\u00A0234 помічники почали роботу"}),
    [](const auto& info) { return std::string(info.param.language) + std::to_string(info.param.count); });

// A key the table writes as one text, not as plural forms, is that text for every count
// rather than the English forms.
TEST(CountTexts, TakeTheLanguagesPlainTextOfAKeyWithoutForms) {
    EXPECT_EQ(TessalAppText::plural("statusChangedFiles", 3, "%d file", "%d files", "tr"), "Değişen dosyalar: 3");
    // The noun does not follow the count: it stays "файлів" for 1, where the key with forms above
    // gives "1 файл".
    EXPECT_EQ(TessalAppText::plural("statusChangedFiles", 1, "%d file", "%d files", "uk"), "Змінено файлів: 1");
}

TEST(CountTexts, FallBackToTheEnglishFormsForAKeyNoTableHolds) {
    EXPECT_EQ(TessalAppText::plural("noSuchCount", 1, "%d thing", "%d things", "uk"), "1 thing");
    // The English rule applies along with the English words: 3 takes the second pattern although
    // the language asked for is Ukrainian.
    EXPECT_EQ(TessalAppText::plural("noSuchCount", 3, "%d thing", "%d things", "uk"), "3 things");
}

}  // namespace
}  // namespace tessal::test
