#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Tessal/Sidebar/TessalSidebarViewState.h"
#include "Tessal/Support/ShellTestSupport.h"

// The sidebar's running work follows the runs, the chats and the selection: a change of
// none of them (a keystroke of the draft, a streamed token, a download's progress) reads
// nothing again.

namespace tessal::test {
namespace {

Conversation chatTitled(const std::string& title) {
    Conversation chat;
    chat.id = Uuid::random();
    chat.title = title;
    chat.mode = "Chat";
    chat.updatedAt = Date::now();
    chat.messages = {ChatMessage::make("user", "hi")};
    return chat;
}

TEST(SidebarActivity, FollowsTheRunsAndNothingElse) {
    const Conversation first = chatTitled("First"), second = chatTitled("Second");
    ShellModel shell({first, second});
    ScopedLocalization localization;
    AppModel& model = *shell.model;
    model.selectChatID(first.id, false);
    TessalSidebarViewState state;
    state.setAppModel(&model);
    const QString firstID = QString::fromStdString(first.id.text());
    EXPECT_FALSE(state.isChatActive(firstID, state.activity()));

    const auto unrelated = [&](const char* what, const std::function<void()>& change) {
        const int reads = state.workReads();
        change();
        // Nothing marks a read that must not happen: a turn gives a queued one its chance.
        processEventsFor(10);
        EXPECT_EQ(state.workReads(), reads) << what;
    };
    unrelated("a keystroke of the draft", [&] { model.composer()->setDraftText("Stream"); });
    unrelated("a download's progress", [&] { emit model.models()->downloads()->changed(); });

    // A reply under way marks its chat, and its tokens read nothing.
    ASSERT_TRUE(model.composer()->setMode(ComposerMode::chat));
    TessalConversationSubmission submission;
    submission.draft.enteredPrompt = "Stream";
    submission.draft.prompt = "Stream";
    QSignalSpy activity(&state, &TessalSidebarViewState::activityChanged);
    const auto started = model.sending()->beginConversationResponse(submission);
    ASSERT_TRUE(started);
    ASSERT_EQ(started->identity.conversationID, first.id);
    EXPECT_GE(activity.count(), 1);
    EXPECT_TRUE(state.isChatActive(firstID, state.activity()));
    unrelated("tokens", [&] {
        for (int i = 0; i < 20; ++i)
            model.sending()->appendToken("word ", started->identity.conversationID, started->identity.messageID);
    });

    // Stopped, it no longer works.
    model.sending()->stopGeneration();
    ASSERT_TRUE(processEventsUntil([&] { return !state.isChatActive(firstID, state.activity()); }));
}

}  // namespace
}  // namespace tessal::test
