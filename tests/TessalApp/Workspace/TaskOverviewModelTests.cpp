/*
 * Checks the task overview model against plain state objects and a recording host, without the
 * whole application. A snapshot is taken first and then handed back to a shortcut, which compares
 * it with the selected chat, the composer's mode and the open folder before it acts. The fixture
 * starts with all three in agreement, and each test breaks one of them. Effects are read from the
 * navigation and inspector states and from the host's two lists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <vector>

#include "Platform/UserDefaults.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Workspace/TessalTaskOverviewModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/History/Conversation.h"

// The task overview's model over its collaborators alone: the snapshot, and the three
// shortcuts with their refusals.

namespace tessal::test {
namespace {

// Plays two parts: it records the previews and activity panels the model asks for, and it sets the
// chat list for the tests. It keeps a reference to that list, so the fixture declares chats before
// host.
class OverviewHost : public TessalTaskOverviewHost {
public:
    explicit OverviewHost(TessalChatList& chats) : chats_(chats) {}
    void openProjectFile(const std::string& path) override { previews.push_back(path); }
    void openActivityPanel(const Uuid& conversationID, const Uuid& messageID,
                           const std::optional<Uuid>& subagentID) override {
        activities.emplace_back(conversationID, messageID, subagentID);
    }
    // The only chat, and the selected one.
    void select(const Conversation& chat) {
        // The list is filled before the selection, so the selected identifier always belongs to a
        // listed chat.
        chats_.items() = {chat};
        chats_.setSelectedID(chat.id);
    }

    std::vector<std::string> previews;
    std::vector<std::tuple<Uuid, Uuid, std::optional<Uuid>>> activities;

private:
    TessalChatList& chats_;
};

// An absent before marks a file that the change created; a text there marks an edit.
DevelopmentChange overviewChange(const char* path, std::optional<std::string> before) {
    return {Uuid::random(), path, std::move(before), "after", "@@ -1 +1 @@\n+after\n"};
}

class TaskOverviewModel : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        chat.id = Uuid::random();
        chat.mode = "Agent";
        chat.workspacePath = "/srv/demo";
        // The activity is what lets this reply count as the snapshot's response.
        reply = ChatMessage(Uuid::random(), "assistant", "Done.", ResponseActivity(Date::now()));
        chat.messages = {ChatMessage::make("user", "go"), reply};
        host.select(chat);
        ASSERT_TRUE(composer.setMode(ComposerMode::agent));
        // The same text as the chat's workspacePath; the snapshot has a project only while the two
        // agree.
        workspace.setWorkspaceURL(std::filesystem::path("/srv/demo"));
        inspector.developmentChanges = {overviewChange("notes.md", "old"), overviewChange("out.txt", std::nullopt),
                                        overviewChange("gone.txt", std::nullopt)};
        // Of the three changes, only out.txt is also among the listed files. That difference
        // decides whether openOutput shows a preview or a diff.
        inspector.developmentFiles = {{"out.txt", 5}};
    }

    std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    TessalAppNavigationState navigation;
    TessalWorkspaceState workspace{defaults};
    TessalWorkspaceInspectorState inspector;
    TessalComposerModel composer{defaults};
    TessalChatList chats;
    OverviewHost host{chats};
    TessalTaskOverviewModel model{host, {executor, &navigation, &workspace, &inspector, &composer, &chats}};
    Conversation chat;
    ChatMessage reply = ChatMessage::make("assistant", "");
};

// The two refusals are tried one at a time: the folder is put back before the mode changes, so
// each missing project has a single cause.
TEST_F(TaskOverviewModel, TheSnapshotHasTheProjectOnlyInWorkModeWithTheChatsFolderOpen) {
    auto snapshot = model.snapshot();
    EXPECT_EQ(snapshot.conversationID, chat.id);
    EXPECT_EQ(snapshot.project.path, "/srv/demo");
    EXPECT_EQ(snapshot.project.changes.size(), 3u);
    ASSERT_TRUE(snapshot.response);
    EXPECT_EQ(snapshot.response->id, reply.id);
    workspace.setWorkspaceURL(std::filesystem::path("/srv/other"));
    EXPECT_FALSE(model.snapshot().project.path) << "another folder open";
    workspace.setWorkspaceURL(std::filesystem::path("/srv/demo"));
    ASSERT_TRUE(composer.setMode(ComposerMode::chat));
    EXPECT_FALSE(model.snapshot().project.path) << "Chat mode";
}

TEST_F(TaskOverviewModel, TheShortcutsActOnlyWhileTheSnapshotDescribesTheScreen) {
    const auto snapshot = model.snapshot();
    // Hidden first, so that its being shown afterwards is the shortcut's doing.
    navigation.setShowWorkspace(false);
    model.openInspector(ProjectInspectorTab::changes, snapshot);
    EXPECT_TRUE(navigation.showWorkspace());
    EXPECT_EQ(inspector.inspectorTab(), ProjectInspectorTab::changes);

    // A listed file opens its preview; an unlisted change its diff; an unknown path nothing.
    model.openOutput("out.txt", snapshot);
    // The host gets the preview request, while the model itself turns the inspector to the files
    // tab.
    EXPECT_EQ(host.previews, std::vector<std::string>{"out.txt"});
    EXPECT_EQ(inspector.inspectorTab(), ProjectInspectorTab::files);
    model.openOutput("gone.txt", snapshot);
    EXPECT_EQ(inspector.selectedChangePath, std::optional<std::string>("gone.txt"));
    EXPECT_EQ(inspector.inspectorTab(), ProjectInspectorTab::changes);
    model.openOutput("unknown.txt", snapshot);
    EXPECT_EQ(host.previews.size(), 1u);

    model.openActivity(snapshot, std::nullopt);
    ASSERT_EQ(host.activities.size(), 1u);
    // The second element is the message: the activity opens on the snapshot's response.
    EXPECT_EQ(std::get<1>(host.activities[0]), reply.id);

    // Another chat selected: the old snapshot does nothing.
    Conversation other = chat;
    // Only the identifier differs. Folder, mode and messages stay equal, so the refusals below
    // rest on the chat's identity alone.
    other.id = Uuid::random();
    host.select(other);
    // Hidden again, since the first shortcut above had shown the workspace and a refused one must
    // leave it hidden.
    navigation.setShowWorkspace(false);
    model.openInspector(ProjectInspectorTab::files, snapshot);
    model.openOutput("out.txt", snapshot);
    model.openActivity(snapshot, std::nullopt);
    EXPECT_FALSE(navigation.showWorkspace());
    EXPECT_EQ(host.previews.size(), 1u);
    EXPECT_EQ(host.activities.size(), 1u);

    // Chat mode: the project shortcuts do nothing.
    host.select(chat);
    // Taken anew with the first chat selected and before the mode changes, so the mode is all that
    // no longer fits.
    const auto current = model.snapshot();
    ASSERT_TRUE(composer.setMode(ComposerMode::chat));
    model.openInspector(ProjectInspectorTab::files, current);
    model.openOutput("out.txt", current);
    EXPECT_FALSE(navigation.showWorkspace());
    EXPECT_EQ(host.previews.size(), 1u);
}

}  // namespace
}  // namespace tessal::test
