#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>

#include "Tessal/Support/ShellTestSupport.h"
#include "Tessal/Workspace/TessalActivityPanelState.h"
#include "Tessal/Workspace/TessalInspectorView.h"
#include "Tessal/Workspace/TessalTaskOverviewState.h"

// The workspace's view states follow what they show: the tracked reply, the selected
// chat, the open project, the inspector and the foreground run. A change of anything
// else (a keystroke of the draft, another chat's reply, a download's progress) builds
// nothing again.

namespace tessal::test {
namespace {

Conversation agentChat(const std::string& title) {
    Conversation chat;
    chat.id = Uuid::random();
    chat.title = title;
    chat.mode = "Agent";
    chat.updatedAt = Date::now();
    chat.workspacePath = "/srv/demo";
    const Date date = Date::now();
    chat.messages = {
        ChatMessage::make("user", "go"),
        ChatMessage(Uuid::random(), "assistant", "",
                    ResponseActivity::stored(date, date, ResponseActivity::State::completed, {}, std::nullopt))};
    return chat;
}

class WorkspaceViewStates : public ::testing::Test {
protected:
    void SetUp() override {
        model().selectChatID(a.id, false);
        ASSERT_TRUE(model().composer()->setMode(ComposerMode::agent));
        model().workspace()->state()->setWorkspaceURL(std::filesystem::path("/srv/demo"));
    }
    AppModel& model() { return *shell.model; }
    static const Uuid& replyOf(const Conversation& chat) { return chat.messages[1].id; }
    // A new text of a reply, as a finished response writes it.
    void write(const Conversation& chat, const std::string& text) {
        model().sending()->updateMessage(chat.id, replyOf(chat), text);
    }
    // Changes that none of the workspace's views shows.
    void unrelatedChanges() {
        model().composer()->setDraftText("typing");
        write(b, "Elsewhere.");
        emit model().models()->downloads()->changed();
        // Nothing marks a change that must not show: a short turn lets a queued one come.
        processEventsFor(10);
    }

    Conversation a = agentChat("A"), b = agentChat("B");
    ShellModel shell{{a, b}};
    ScopedLocalization localization;
};

TEST_F(WorkspaceViewStates, TheActivityPanelFollowsTheTrackedReplyAlone) {
    model().activity()->openActivity(a.id, replyOf(a), std::nullopt, std::nullopt);
    workspace::TessalActivityPanelState panel;
    panel.setAppModel(&model());
    ASSERT_TRUE(panel.hasActivity());
    QSignalSpy changes(&panel, &workspace::TessalActivityPanelState::changed);
    unrelatedChanges();
    EXPECT_EQ(changes.count(), 0);

    write(a, "Done.");
    waitUntil([&] { return panel.summary() == "Done."; }, "the tracked reply's text");
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(panel.summary(), "Done.");
    EXPECT_TRUE(panel.showsResult());

    // Another chat selected: nothing is tracked there.
    model().selectChatID(b.id, false);
    waitUntil([&] { return !panel.hasActivity(); }, "no activity on the other chat");
    EXPECT_FALSE(panel.hasActivity());
}

TEST_F(WorkspaceViewStates, TheTaskOverviewFollowsTheSelectedChatTheProjectAndItsChanges) {
    workspace::TessalTaskOverviewState overview;
    overview.setAppModel(&model());
    ASSERT_TRUE(overview.hasProject());
    EXPECT_EQ(overview.changeCount(), 0);
    QSignalSpy changes(&overview, &workspace::TessalTaskOverviewState::changed);
    unrelatedChanges();
    // An inspector event that leaves the changes as they were.
    model().workspace()->inspector()->publish();
    EXPECT_EQ(changes.count(), 0);

    model().workspace()->inspector()->developmentChanges = {
        {Uuid::random(), "notes.md", "old", "new", "@@ -1 +1 @@\n-old\n+new\n"}};
    model().workspace()->inspector()->publish();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(overview.changeCount(), 1);

    model().workspace()->state()->setWorkspaceURL(std::filesystem::path("/srv/other"));
    EXPECT_FALSE(overview.hasProject()) << "the chat's folder is not open";
    model().selectChatID(b.id, false);
    waitUntil([&] { return overview.conversationID() == QString::fromStdString(b.id.text()); }, "the other chat");
    EXPECT_EQ(overview.conversationID(), QString::fromStdString(b.id.text()));
}

TEST_F(WorkspaceViewStates, TheInspectorsRevertGateFollowsTheForegroundRun) {
    workspace::TessalInspectorView view;
    view.setAppModel(&model());
    EXPECT_TRUE(view.canRevert());
    QSignalSpy gate(&view, &workspace::TessalInspectorView::revertGateChanged);
    QSignalSpy changes(&view, &workspace::TessalInspectorView::changed);
    unrelatedChanges();
    EXPECT_EQ(gate.count(), 0);
    EXPECT_EQ(changes.count(), 0);

    const TessalResponseIdentity response{Uuid::random(), a.id, replyOf(a)};
    model().foregroundRun()->begin(response, std::nullopt);
    EXPECT_FALSE(view.canRevert());
    EXPECT_EQ(gate.count(), 1);
    model().foregroundRun()->complete(response.generationID);
    EXPECT_TRUE(view.canRevert());
    EXPECT_EQ(gate.count(), 2);
    EXPECT_EQ(changes.count(), 0);
}

}  // namespace
}  // namespace tessal::test
