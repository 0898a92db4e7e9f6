/*
 * Drives the activity model and the transcript's list model over one shared chat list, with an
 * executor turned by hand, so that a test decides when queued work runs. Events go in through the
 * record calls, land in the log of the reply they name and are read back through the chat list,
 * while two counters tell whether anything was written or a save asked for. Opening an activity
 * puts a selection into the navigation state, and the tracked getters look it up again in the
 * selected chat.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "Platform/Date.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Activity/TessalActivityModel.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Transcript/TessalConversationMessagesModel.h"

// The activity log and the activity panel's target over two chats with a working reply
// each, a selection and a count of saves.

namespace tessal::test {
namespace {

using EventKind = DevelopmentEvent::Kind;

// Members are built in the order they stand and destroyed in reverse. The two models take pointers
// or callbacks to the members above them, so they must stay below the list, the executor and the
// navigation state.
class ActivityModel : public ::testing::Test {
public:
    void SetUp() override {
        ensureQtApplication();
        chats.items() = chatsWithARunningReply({"Chat A", "Chat B"});
        // Index 0 is the selected chat in every test until one selects another; index 1 is the
        // chat out of view.
        chats.setSelectedID(chats.items()[0].id);
        // Counters in place of storage: tests compare them before and after a call. The third
        // callback stays empty.
        chats.setSaves({[this](const Uuid&) { ++edits; }, [this] { ++requestedSaves; }, {}});
    }

    const Conversation& chat(int index) const { return chats.chats()[static_cast<std::size_t>(index)]; }
    // The chat's last message, looked up on each call: once a test appends messages, this is no
    // longer the working reply.
    const Uuid& reply(int index) const { return chat(index).messages.back().id; }
    // Dereferenced without a check, so the chat's last message must carry a log.
    const ResponseActivity& log(int index) const { return *chat(index).messages.back().activity; }

    TessalChatList chats;
    int requestedSaves = 0;
    int edits = 0;
    // Holds posted work until runUntilIdle, which makes "queued" and "told" two states a test can
    // look at separately.
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    TessalAppNavigationState navigation;
    // The messages are fetched through the callback instead of being kept, so the model follows
    // the selection; with no chat selected it gets null. Posted work goes to the manual executor,
    // which is what makes batches visible.
    TessalConversationMessagesModel messages{{[this]() -> const std::vector<ChatMessage>* {
                                                  const auto* selected = chats.selected();
                                                  return selected ? &selected->messages : nullptr;
                                              },
                                              [](const ChatMessage&) { return true; },
                                              [this](std::function<void()> work) { executor->post(std::move(work)); },
                                              [](const ChatMessage&) { return std::vector<std::string>{}; }}};
    TessalActivityModel model{{executor, &chats, &navigation, &messages, nullptr}};
};

// A reply's first piece reaches the views in the turn that brings it, with the activity
// change queued before it, so that both show in one frame; later pieces are told once
// per batch, after the turn.
TEST_F(ActivityModel, AReplysFirstPieceIsToldAtOnceAndLaterPiecesOncePerBatch) {
    messages.reload();
    std::vector<QList<int>> told;
    // Context of the connection below. It is declared after the vector and so destroyed before it,
    // which cuts the connection while the vector still exists.
    QObject listening;
    QObject::connect(&messages, &QAbstractItemModel::dataChanged, &listening,
                     [&](const QModelIndex& first, const QModelIndex&, const QList<int>& roles) {
                         EXPECT_EQ(first.row(), messages.rowCount() - 1);
                         told.push_back(roles);
                     });
    // Lists compare by order as well as content, so the roles must stand here just as the model
    // sends them.
    const QList<int> text{TessalConversationMessagesModel::ContentRole, Qt::DisplayRole};
    const QList<int> withActivity{TessalConversationMessagesModel::ContentRole, Qt::DisplayRole,
                                  TessalConversationMessagesModel::LatestActivityTitleRole,
                                  TessalConversationMessagesModel::LatestActivityDetailRole,
                                  TessalConversationMessagesModel::ActivityRole};

    messages.activityChanged(reply(0));
    messages.firstContentArrived(reply(0));
    EXPECT_EQ(told, std::vector<QList<int>>{withActivity});
    // The activity change queued earlier went out with the first piece. If it were still pending,
    // this run would tell it a second time and the count would be 2.
    executor->runUntilIdle();
    EXPECT_EQ(told.size(), 1u);

    // Two changes before the executor runs end in one signal: the count stays 1 until the run and
    // is 2 after it.
    messages.contentChanged(reply(0));
    messages.contentChanged(reply(0));
    EXPECT_EQ(told.size(), 1u);
    executor->runUntilIdle();
    EXPECT_EQ(told, (std::vector<QList<int>>{withActivity, text}));
}

// A send appends its two rows; the rows there before stay, and no reset is told.
TEST_F(ActivityModel, AppendedMessagesAreInsertedAtTheEndOneRowAtATime) {
    messages.reload();
    const int before = messages.rowCount();
    QSignalSpy inserted(&messages, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&messages, &QAbstractItemModel::modelReset);
    // A reference into the live list: the appended messages reach the list model only when
    // synchronize compares its rows with the chat.
    auto& chat = chats.items()[0];
    chat.messages.push_back(ChatMessage::make(TessalChatMessageRole::user, "Next"));
    chat.messages.push_back(ChatMessage::make(TessalChatMessageRole::assistant, ""));
    messages.synchronize();
    ASSERT_EQ(inserted.count(), 2);
    // Argument 1 of rowsInserted is the first new row. With two rows before, the signals would
    // name rows 2 and 3.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), before);
    EXPECT_EQ(inserted.at(1).at(1).toInt(), before + 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(messages.rowCount(), before + 2);
    for (int row = 0; row < messages.rowCount(); ++row)
        EXPECT_EQ(messages.index(row).data(TessalConversationMessagesModel::MessageIDRole).toString(),
                  QString::fromStdString(chat.messages[static_cast<std::size_t>(row)].id.text()));
}

TEST_F(ActivityModel, EventsWithContentBecomeEntriesOfTheirReplyAndAreSaved) {
    // The chat is an index for the fixture's helpers. No title means that the event must leave
    // both the log and the save count as they were.
    struct Row {
        DevelopmentEvent event;
        int chat;
        std::optional<std::string> title;
    };
    // An assistant event gets a fixed title, while tool and status events use their message.
    // Command output alone adds no entry.
    const Row rows[] = {
        {DevelopmentEvent(EventKind::commandOutput, "out"), 0, std::nullopt},
        {DevelopmentEvent(EventKind::assistant, "I will read the notes"), 0, "AI explanation"},
        {DevelopmentEvent(EventKind::toolStarted, "Reading notes.md", "read_file"), 0, "Reading notes.md"},
        {DevelopmentEvent(EventKind::status, "Elsewhere"), 1, "Elsewhere"},
    };
    for (const auto& row : rows) {
        // Counted afresh for each row, because the rows write into the same logs and earlier
        // entries stay.
        const auto before = log(row.chat).entries().size();
        const int saves = requestedSaves;
        model.recordDevelopmentActivity(row.event, chat(row.chat).id, reply(row.chat));
        // An assertion, so that the next line never takes the last entry of an empty log.
        ASSERT_EQ(log(row.chat).entries().size(), before + (row.title ? 1 : 0)) << row.event.message;
        if (row.title) EXPECT_EQ(log(row.chat).entries().back().title(), *row.title);
        EXPECT_EQ(requestedSaves, saves + (row.title ? 1 : 0)) << row.event.message;
    }
    // An unknown reply is neither written nor saved.
    const int writes = edits;
    // The chat is a real one; the reply's id alone matches nothing.
    model.recordDevelopmentActivity(DevelopmentEvent(EventKind::status, "Lost"), chat(0).id, Uuid::random());
    EXPECT_EQ(edits, writes);
}

TEST_F(ActivityModel, SubagentEventsNeedAWorkingLog) {
    const TessalSubagentIdentity helper(Uuid::random(), "Helper", "Check", "qwen3");
    model.recordSubagentEvent(TessalSubagentEvent(helper, TessalSubagentUpdate::started(), Date::now()), chat(0).id,
                              reply(0));
    ASSERT_TRUE(log(0).subagents());
    EXPECT_EQ(log(0).subagents()->size(), 1u);
    EXPECT_EQ(requestedSaves, 1);
    // The user message has no log, a finished log takes nothing: nothing saved.
    model.recordSubagentEvent(TessalSubagentEvent(helper, TessalSubagentUpdate::started(), Date::now()), chat(0).id,
                              chat(0).messages.front().id);
    // Finished directly on the log, past the model, so this step asks for no save and the count
    // can stay at 1.
    chats.items()[1].messages.back().activity->finish(ResponseActivity::State::completed, Date::now());
    model.recordSubagentEvent(TessalSubagentEvent(helper, TessalSubagentUpdate::started(), Date::now()), chat(1).id,
                              reply(1));
    EXPECT_FALSE(log(1).subagents());
    EXPECT_EQ(requestedSaves, 1);
}

TEST_F(ActivityModel, OpeningRefusesWhatTheSelectedChatDoesNotHold) {
    model.recordDevelopmentActivity(DevelopmentEvent(EventKind::status, "Inspecting"), chat(0).id, reply(0));
    const auto entry = log(0).entries().back().id;
    const auto a = QString::fromStdString(chat(0).id.text());
    const auto replyA = QString::fromStdString(reply(0).text());
    // Turned on so that the first accepted opening can be seen to turn it off.
    navigation.setShowWorkspace(true);
    QSignalSpy selections(&navigation, &TessalAppNavigationState::trackingSelectionChanged);
    model.openActivity(chat(1).id, reply(1), std::nullopt, std::nullopt);
    model.openActivity(chat(0).id, reply(0), Uuid::random(), std::nullopt);
    model.openActivity(chat(0).id, reply(0), std::nullopt, Uuid::random());
    model.openActivity(chat(0).id, chat(0).messages.front().id, std::nullopt, std::nullopt);
    // The overload for text ids: an empty string means no sub-agent or no entry, but text that is
    // no id refuses the whole call.
    model.openActivity("not an id", replyA, "", "");
    model.openActivity(a, replyA, "not an id", "");
    EXPECT_EQ(selections.count(), 0) << "another chat, an unknown sub-agent or entry, no log, a bad id";

    model.openActivity(a, replyA, "", QString::fromStdString(entry.text()));
    ASSERT_TRUE(navigation.trackingSelection());
    EXPECT_EQ(navigation.trackingSelection()->entryID, entry);
    EXPECT_FALSE(navigation.showWorkspace());
    const auto first = *navigation.trackingSelection();
    model.openActivity(chat(0).id, reply(0), std::nullopt, entry);
    // Reply and entry are the same as before, yet the selections differ, so opening the same line
    // again still reaches the views.
    EXPECT_NE(*navigation.trackingSelection(), first) << "a second opening is a change";
    EXPECT_EQ(selections.count(), 2);
}

TEST_F(ActivityModel, TheTrackedTargetIsReadInTheSelectedChatOnly) {
    const TessalSubagentIdentity helper(Uuid::random(), "Helper", "Check", "qwen3");
    model.recordSubagentEvent(TessalSubagentEvent(helper, TessalSubagentUpdate::started(), Date::now()), chat(0).id,
                              reply(0));
    // Recorded before it is opened, since an unknown sub-agent would be refused.
    model.openActivity(chat(0).id, reply(0), helper.id, std::nullopt);
    ASSERT_TRUE(model.trackedMessage());
    EXPECT_EQ(model.trackedMessage()->id, reply(0));
    ASSERT_TRUE(model.trackedSubagent());
    EXPECT_EQ(model.trackedSubagent()->identity.id, helper.id);
    ASSERT_TRUE(model.trackedActivity());
    // With a sub-agent tracked, the activity is the helper's own log and not that of the reply.
    EXPECT_EQ(*model.trackedActivity(), model.trackedSubagent()->activity);

    // The navigation's selection is left alone here; the getters come back empty because it names
    // a chat that is no longer selected.
    chats.setSelectedID(chat(1).id);
    EXPECT_FALSE(model.trackedMessage());
    EXPECT_FALSE(model.trackedSubagent());
    EXPECT_FALSE(model.trackedActivity());
}

}  // namespace
}  // namespace tessal::test
