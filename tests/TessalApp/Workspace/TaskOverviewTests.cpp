/*
 * Covers the task overview at two levels. The first tests build snapshots directly from a
 * conversation and a project and check what is picked out of them: the response, the sources and
 * the outputs. The later ones run the whole application model over a temporary storage root with
 * two saved chats, take a snapshot, change the screen and hand the snapshot back to an action. An
 * action judges the snapshot at the moment of the call, so the same one can be refused and later
 * accepted.
 */
#include <gtest/gtest.h>

#include "Platform/StoragePaths.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Workspace/TessalTaskOverviewSnapshot.h"
#include "TessalConversation/History/Conversation.h"
#include "support/TestSupport.h"

// The task overview's snapshot of a chat, and its three actions, which act only while
// the snapshot still describes the screen.

namespace tessal::test {
namespace {

// The type and the data are the same for all images, so two of them differ by identifier and name
// alone.
TessalImageAttachment image(const Uuid& id, const char* name) { return {id, name, "image/png", "x"}; }

// The flag decides whether the message carries an activity, which is what makes a reply eligible
// as the snapshot's response.
ChatMessage reply(bool withActivity) {
    return ChatMessage(Uuid::random(), "assistant", "Done.",
                       withActivity ? std::optional<ResponseActivity>(ResponseActivity(Date::now())) : std::nullopt);
}

// Leaving out before makes the change a file's creation.
DevelopmentChange change(const char* path, std::optional<std::string> before) {
    return {Uuid::random(), path, std::move(before), "after", "@@ -1 +1 @@\n+after\n"};
}

// A null conversation is allowed: everything taken from a chat stays empty, while the project is
// passed through as given.
TEST(TaskOverviewSnapshot, WithoutAChatOnlyTheProjectIsKept) {
    const TessalTaskOverviewSnapshot snapshot(nullptr, {"/p", {change("a", "x")}});
    EXPECT_FALSE(snapshot.conversationID);
    EXPECT_FALSE(snapshot.response);
    EXPECT_TRUE(snapshot.sources.empty());
    EXPECT_EQ(snapshot.project.path, "/p");
}

// The search goes back to the last assistant message and stops there. User messages after it are
// skipped, but a reply without an activity ends the search with no response instead of falling
// back to an older one.
TEST(TaskOverviewSnapshot, TheResponseIsTheLatestAssistantMessageOnlyWithAnActivity) {
    Conversation chat;
    chat.id = Uuid::random();
    const auto worked = reply(true);
    chat.messages = {ChatMessage::make("user", "go"), worked, ChatMessage::make("user", "and?")};
    EXPECT_EQ(TessalTaskOverviewSnapshot(&chat, {}).response->id, worked.id) << "a user message after it";
    chat.messages.push_back(reply(false));
    EXPECT_FALSE(TessalTaskOverviewSnapshot(&chat, {}).response) << "a plain reply hides the older one";
}

// Four images go in and two come out: the assistant's own is left out, and the first of the user's
// appears in two messages but counts once. The order is that of first appearance.
TEST(TaskOverviewSnapshot, SourcesAreTheUsersImagesOncePerIdentifier) {
    Conversation chat;
    chat.id = Uuid::random();
    const Uuid first = Uuid::random();
    const Uuid second = Uuid::random();
    auto assistant = reply(true);
    // A captured image on the reply, present to show that images of assistant messages are not
    // sources.
    assistant.images = std::vector<TessalImageAttachment>{image(Uuid::random(), "captured.png")};
    chat.messages = {ChatMessage::make("user", "a", {image(first, "shot.png")}), assistant,
                     ChatMessage::make("user", "b", {image(first, "shot.png"), image(second, "shot.png")})};
    const TessalTaskOverviewSnapshot snapshot(&chat, {});
    ASSERT_EQ(snapshot.sources.size(), 2u);
    EXPECT_EQ(snapshot.sources[0].id, first);
    EXPECT_EQ(snapshot.sources[1].id, second) << "equal names, different images";
}

TEST(TaskOverviewSnapshot, OutputsAreTheCreatedFiles) {
    TessalTaskOverviewProject project{"/p", {change("edited", "old"), change("new", std::nullopt)}};
    ASSERT_EQ(project.outputs().size(), 1u);
    EXPECT_EQ(project.outputs()[0].path, "new");
    // An empty text before still means that the file existed, so neither change counts as a
    // created file.
    project.changes = {change("edited", "old"), change("empty before", "")};
    EXPECT_TRUE(project.outputs().empty());
}

using OverviewModel = TracedAppModel;

// Builds the full model with chat A selected, in Agent mode and with A's folder open, which is the
// state in which a snapshot has both a project and a response.
class TaskOverview : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        // The root is redirected before the model is built, so that its storage is under the
        // temporary directory.
        StoragePaths::overrideStorageRoot(folder / "storage");
        a.id = Uuid::random();
        a.title = "A";
        a.mode = "Agent";
        a.updatedAt = Date::now();
        a.workspacePath = project;
        response = reply(true);
        a.messages = {ChatMessage::make("user", "go"), response};
        // A copy, so B shares A's mode and time but has another folder and no assistant message.
        // It therefore differs in the project and has no response.
        b = a;
        b.id = Uuid::random();
        b.title = "B";
        b.workspacePath = "/elsewhere";
        b.messages = {ChatMessage::make("user", "hi")};
        // Saved before the model exists, because the model is built over this storage and the next
        // step selects a chat from it.
        TessalConversationHistoryStore{folder / "storage" / "conversations.json"}.save({a, b});
        model = std::make_unique<OverviewModel>(folder / "storage", trace, executor, sleeper);
        model->selectChatID(a.id, false);
        model->composer()->setMode(ComposerMode::agent);
        // Set by hand to the same text as the chat's workspacePath, so no folder has to exist on
        // disk.
        model->workspace()->state()->setWorkspaceURL(std::filesystem::path(project));
        model->workspace()->inspector()->developmentChanges = {
            change("notes.md", "old"), change("out.txt", std::nullopt), change("gone.txt", std::nullopt)};
        model->workspace()->inspector()->developmentFiles = {{"notes.md", 3}, {"out.txt", 5}};
    }
    void TearDown() override {
        // The model is destroyed while the storage root still points to the temporary directory;
        // only then is the override taken back.
        model.reset();
        StoragePaths::overrideStorageRoot({});
    }
    TessalAppNavigationState& navigation() { return *model->navigation(); }

    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    std::string project = "/srv/demo";
    Conversation a;
    Conversation b;
    ChatMessage response;
    std::unique_ptr<OverviewModel> model;
};

TEST_F(TaskOverview, TheProjectPartNeedsWorkModeAndTheChatsFolderOpen) {
    EXPECT_EQ(model->workspace()->taskOverview()->snapshot().project.path, project);
    EXPECT_EQ(model->workspace()->taskOverview()->snapshot().project.changes.size(), 3u);
    EXPECT_EQ(model->workspace()->taskOverview()->snapshot().response->id, response.id);
    // The same folder on disk, but the text /srv/demo/ is not equal to /srv/demo, so the project
    // is left out.
    model->workspace()->state()->setWorkspaceURL(std::filesystem::path(project + "/"));
    EXPECT_FALSE(model->workspace()->taskOverview()->snapshot().project.path) << "paths compare as text";
    model->setSelectedChatID(std::nullopt);
    // With no chat there is nothing to compare the folder with, so the very path refused above is
    // now accepted as it stands.
    model->workspace()->state()->setWorkspaceURL(std::filesystem::path(project + "/"));
    EXPECT_EQ(model->workspace()->taskOverview()->snapshot().project.path, project + "/") << "no chat: the open folder";
    EXPECT_FALSE(model->workspace()->taskOverview()->snapshot().conversationID);
    ASSERT_TRUE(model->composer()->setMode(ComposerMode::chat));
    EXPECT_FALSE(model->workspace()->taskOverview()->snapshot().project.path) << "Chat mode";
    // The inspector still holds its three changes; the snapshot leaves them out together with the
    // path.
    EXPECT_TRUE(model->workspace()->taskOverview()->snapshot().project.changes.empty());
}

TEST_F(TaskOverview, AnOutputOpensItsPreviewOrItsChangeElseNothing) {
    const auto snapshot = model->workspace()->taskOverview()->snapshot();
    model->workspace()->taskOverview()->openOutput("out.txt", snapshot);
    EXPECT_EQ(model->workspace()->inspector()->inspectorTab(), ProjectInspectorTab::files);
    EXPECT_TRUE(navigation().showWorkspace());

    // Changed but not among the listed files, so there is nothing to preview and its diff is
    // shown.
    model->workspace()->taskOverview()->openOutput("gone.txt", snapshot);
    EXPECT_EQ(model->workspace()->inspector()->inspectorTab(), ProjectInspectorTab::changes);
    EXPECT_EQ(model->workspace()->inspector()->selectedChangePath, "gone.txt");

    // Moved to a tab that neither outcome uses, so that an unknown path visibly changes nothing.
    model->workspace()->inspector()->setInspectorTab(ProjectInspectorTab::activity);
    model->workspace()->taskOverview()->openOutput("unknown.txt", snapshot);
    EXPECT_EQ(model->workspace()->inspector()->inspectorTab(), ProjectInspectorTab::activity) << "not a change";
}

TEST_F(TaskOverview, AStaleOrChatModeSnapshotDoesNothing) {
    const auto snapshot = model->workspace()->taskOverview()->snapshot();
    model->selectChatID(b.id, false);
    // The folder is set back to A's after B is selected, so the folder still fits the snapshot and
    // the chat's identity is what makes it stale.
    model->workspace()->state()->setWorkspaceURL(std::filesystem::path(project));
    model->workspace()->taskOverview()->openInspector(ProjectInspectorTab::changes, snapshot);
    model->workspace()->taskOverview()->openOutput("out.txt", snapshot);
    model->workspace()->taskOverview()->openActivity(snapshot, std::nullopt);
    EXPECT_FALSE(navigation().showWorkspace());
    EXPECT_FALSE(navigation().hasTrackingSelection());

    // Without a chat, a snapshot of the open folder acts only outside Chat mode.
    model->setSelectedChatID(std::nullopt);
    model->workspace()->state()->setWorkspaceURL(std::filesystem::path(project));
    // Its conversation identifier is absent, like the current selection's; two absent ones match.
    const auto folderOnly = model->workspace()->taskOverview()->snapshot();
    ASSERT_TRUE(model->composer()->setMode(ComposerMode::chat));
    model->workspace()->taskOverview()->openInspector(ProjectInspectorTab::changes, folderOnly);
    EXPECT_FALSE(navigation().showWorkspace());
    // The same snapshot is accepted once the mode is back, so a refusal does not use it up.
    ASSERT_TRUE(model->composer()->setMode(ComposerMode::agent));
    model->workspace()->taskOverview()->openInspector(ProjectInspectorTab::changes, folderOnly);
    EXPECT_TRUE(navigation().showWorkspace()) << "both identifiers absent count as equal";
}

TEST_F(TaskOverview, TheActivityOpensOnTheResponseOrOneHelper) {
    model->workspace()->taskOverview()->openActivity(model->workspace()->taskOverview()->snapshot(), std::nullopt);
    ASSERT_TRUE(navigation().hasTrackingSelection());
    EXPECT_EQ(navigation().trackingSelection()->messageID, response.id);
    EXPECT_FALSE(navigation().trackingSelection()->subagentID);

    // Cleared first, since the selection left by the first half would hide whether the second call
    // did anything. Chat B has no assistant message, so there is no response to open.
    navigation().setTrackingSelection(std::nullopt);
    model->selectChatID(b.id, false);
    model->workspace()->taskOverview()->openActivity(model->workspace()->taskOverview()->snapshot(), std::nullopt);
    EXPECT_FALSE(navigation().hasTrackingSelection()) << "no response with an activity";
}

}  // namespace
}  // namespace tessal::test
