/*
 * Drives the side panel's model through real navigation, composer, chat list and quit objects,
 * with a small stub host that decides which chat may open a side chat. The tests change a
 * collaborator and then read the panel, so the expectations show the panel taking its answers from
 * that shared state. The composer's mode is the main switch: agent mode allows the inspector and
 * the project tools, Chat mode turns both off. A tracking selection in the navigation overrides
 * this for the panel's visibility and its toggle.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Platform/UserDefaults.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Workspace/TessalWorkspacePanelModel.h"

// The side panel's model over its collaborators alone: the toggle in each state, and the
// workspace tools' offers with their refusals.

namespace tessal::test {
namespace {

// Permits a side chat from exactly one id, random for each fixture, so a test gets an offer by
// selecting `allowed` and a refusal by selecting another id.
class PanelHost : public TessalWorkspacePanelHost {
public:
    bool canOpenSideChatFrom(const Uuid& id) const override { return id == allowed; }

    Uuid allowed = Uuid::random();
};

class WorkspacePanelModel : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApplication(); }

    std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    TessalAppNavigationState navigation;
    TessalComposerModel composer{defaults};
    TessalChatList chats;
    TessalQuitState quitState;
    PanelHost host;
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    // Has to stay the last member: it is built from the ones above, and members are constructed in
    // declaration order and destroyed in reverse.
    TessalWorkspacePanelModel panel{host, {executor, &navigation, &composer, &chats, &quitState}};
};

TEST_F(WorkspacePanelModel, TheToggleClosesAnActivityElseOpensOrClosesTheInspectorOutsideChat) {
    ASSERT_TRUE(composer.setMode(ComposerMode::agent));
    // Set rather than assumed, so that the two toggles below run from closed to open and back to
    // closed.
    navigation.setShowWorkspace(false);
    EXPECT_FALSE(panel.isInspectorVisible());
    EXPECT_TRUE(panel.canToggleInspector());
    panel.toggleInspector();
    EXPECT_TRUE(panel.isInspectorVisible());
    panel.toggleInspector();
    EXPECT_FALSE(panel.isInspectorVisible());

    // A tracked activity shows in Chat mode too, and the toggle ends it.
    ASSERT_TRUE(composer.setMode(ComposerMode::chat));
    EXPECT_FALSE(panel.canToggleInspector());
    panel.toggleInspector();
    EXPECT_FALSE(navigation.showWorkspace()) << "Chat mode has no inspector";
    navigation.setTrackingSelection(TessalTrackingSelection{Uuid::random(), Uuid::random(), Uuid::random(), {}, {}});
    EXPECT_TRUE(panel.isInspectorVisible());
    EXPECT_TRUE(panel.canToggleInspector());
    panel.toggleInspector();
    EXPECT_FALSE(navigation.hasTrackingSelection());
    EXPECT_FALSE(panel.isInspectorVisible());
}

// The inspector's gates follow the navigation's and the composer's own signals.
TEST_F(WorkspacePanelModel, TheInspectorGatesFollowTheNavigationAndTheMode) {
    composer.setMode(ComposerMode::agent);
    QSignalSpy visible(&panel, &TessalWorkspacePanelModel::inspectorVisibleChanged);
    QSignalSpy toggle(&panel, &TessalWorkspacePanelModel::canToggleInspectorChanged);
    // Flipping whatever value is there guarantees a real change, so one visibility signal is due
    // from either starting state.
    navigation.setShowWorkspace(!navigation.showWorkspace());
    EXPECT_EQ(visible.count(), 1);
    const bool shown = panel.isInspectorVisible();
    composer.setMode(ComposerMode::chat);
    EXPECT_FALSE(panel.isInspectorVisible());
    EXPECT_FALSE(panel.canToggleInspector());
    // Chat mode changes the visibility only if the flip had shown the inspector. Starting hidden,
    // the flip shows it (1) and Chat mode hides it (2); starting shown, the flip hides it (1) and
    // Chat mode alters nothing.
    EXPECT_EQ(visible.count(), shown ? 2 : 1);
    // Agent mode had the toggle enabled on both sides of the flip, so only the mode change is
    // announced.
    EXPECT_EQ(toggle.count(), 1);
}

TEST_F(WorkspacePanelModel, TheToolsOfferAProjectOutsideChatAndASideChatFromAChatThatAllowsOne) {
    ASSERT_TRUE(composer.setMode(ComposerMode::agent));
    EXPECT_TRUE(panel.toolAvailability().projectToolsEnabled);
    EXPECT_FALSE(panel.toolAvailability().sideChatConversationID) << "no chat selected";
    chats.setSelectedID(Uuid::random());
    EXPECT_FALSE(panel.toolAvailability().sideChatConversationID) << "a chat that allows none";
    chats.setSelectedID(host.allowed);
    EXPECT_EQ(panel.toolAvailability().sideChatConversationID, host.allowed);
    ASSERT_TRUE(composer.setMode(ComposerMode::chat));
    EXPECT_FALSE(panel.toolAvailability().projectToolsEnabled) << "Chat mode";
    // A quit is for good: the quitting panel is one of its own.
    TessalQuitState quitting;
    quitting.beginQuit();
    TessalWorkspacePanelModel quittingPanel{host, {executor, &navigation, &composer, &chats, &quitting}};
    // Back to agent mode first, because Chat mode would disable the project tools by itself and
    // hide the effect of quitting.
    ASSERT_TRUE(composer.setMode(ComposerMode::agent));
    EXPECT_FALSE(quittingPanel.projectToolsEnabled()) << "quitting";
}

}  // namespace
}  // namespace tessal::test
