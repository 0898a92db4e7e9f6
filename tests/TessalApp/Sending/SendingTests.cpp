/*
 * Sends messages through the whole application model to a scripted HTTP engine and checks what
 * arrives in the chat list, the views, the status line and the saved file. A test usually scripts
 * the engine's answer, calls makeModel, sends, and then drives the manual executor until the reply
 * has ended. Because that executor moves only when driven, the state between a send and its reply
 * can be examined. Delayed saves wait in the same way on a manual sleeper. The last tests use a
 * composer alone, for its mode rule, its queue setting and the draft it sets aside.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <map>

#include "ModelDomain/Providers/ModelProvider.h"
#include "Platform/Json.h"
#include "TessalApp/Basics/TessalForegroundRunState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Conversations/TessalConversationsModel.h"
#include "TessalApp/Models/TessalModelMenuModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Organisation/ProjectWorkspace.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "support/OllamaScriptedEngine.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// Builds one line of the engine's streamed answer, a JSON object ended by a line break. The
// content goes in unescaped, so it must hold no quotes, backslashes or control characters.
std::string piece(const std::string& content, bool done = false) {
    return std::string(R"({"model":"qwen3","message":{"role":"assistant","content":")") + content + R"("},"done":)" +
           (done ? "true" : "false") + "}\n";
}

// The application model of these tests; its chat links are tessal://chat/<UUID>.
using LinkingAppModel = TracedAppModel;

// Owns the engine, the executor and the model for one test. The model is not built in SetUp, so
// that a test can script the engine before makeModel starts it.
class Sending : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        // The engine lists the same model name that makeModel selects.
        engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"qwen3","size":5}]})");
    }
    void TearDown() override {
        // Releases any answer still held back before the model's work is stopped, so that nothing
        // waits on a silent stream. The model goes next, while its engine still runs, and the
        // engine stops last.
        engine.release();
        if (model) {
            stopModelWork(*model, *executor);
            executor->runUntilIdle();
            model.reset();
        }
        engine.stop();
    }

    // Starts the engine and a model whose built-in client is that engine's.
    LinkingAppModel& makeModel() {
        // The engine starts before the client is made, because the client takes its address from
        // the engine.
        engine.start();
        model = std::make_unique<LinkingAppModel>(folder.path(), trace, executor, sleeper);
        auto client = std::make_shared<OllamaClient>(engine.baseURL());
        client->applyTestSeams({nullptr, {}, nullptr});
        model->selection()->useClient(client);
        model->selection()->useModel("qwen3");
        return *model;
    }

    // Takes the path of a user's send: mode, draft, then send. Nothing is waited for, so the
    // caller sees the state right after the send.
    void sendInChat(const std::string& text) {
        model->conversations()->selectComposerMode("Chat");
        model->composer()->setDraft(text);
        model->sending()->send();
    }

    void waitUntilIdle() {
        // First runs until the foreground reply has ended, then drains what its end queued. A
        // reply in the background does not count as generating here, so tests of one need their
        // own condition.
        executor->runUntil([this] { return !model->foregroundRun()->isGenerating(); });
        executor->runUntilIdle();
    }

    // Needs a selected chat, since the result is dereferenced unchecked.
    const Conversation& selected() const { return *model->selectedConversation(); }

    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    OllamaScriptedEngine engine;
    std::unique_ptr<LinkingAppModel> model;
};

TEST_F(Sending, AChatReplyStreamsIntoTheListAndIsSaved) {
    // Two pieces of text, then an empty piece marked done, which ends the reply normally.
    engine.stream("/api/chat", {piece("Hello"), piece(" there"), piece("", true)});
    makeModel();
    sendInChat("Hello there");
    // The executor has not been driven since the send, so the reply cannot have finished yet and
    // the running state can be checked.
    ASSERT_TRUE(model->isGenerating());
    EXPECT_EQ(model->composer()->draft(), "");
    // The user's message and the still empty reply are both in the list before any text arrives.
    EXPECT_EQ(model->conversations()->messages()->rowCount(), 2);
    waitUntilIdle();

    const auto& chat = selected();
    EXPECT_EQ(chat.title, "Hello there");
    EXPECT_EQ(chat.mode, "Chat");
    ASSERT_EQ(chat.messages.size(), 2u);
    // The two pieces are joined in order. The text equals the prompt's, so it is the index that
    // shows this is the reply.
    EXPECT_EQ(chat.messages[1].content, "Hello there");
    ASSERT_TRUE(chat.messages[1].activity);
    EXPECT_EQ(chat.messages[1].activity->state(), ResponseActivity::State::completed);
    std::vector<std::string> titles;
    for (const auto& entry : chat.messages[1].activity->entries()) titles.push_back(entry.title());
    // The whole list is compared, so a step that is missing, repeated or out of order fails the
    // test.
    EXPECT_EQ(titles, (std::vector<std::string>{"Preparing the request", "Preparing conversation context",
                                                "Requesting a response", "Writing the response", "Response ready"}));
    EXPECT_EQ(model->statusMessage(), "Reply ready · On this computer");
    const auto index = model->conversations()->messages()->index(1);
    EXPECT_EQ(index.data(TessalConversationMessagesModel::ContentRole).toString(), "Hello there");
    EXPECT_EQ(index.data(TessalConversationMessagesModel::LatestActivityTitleRole).toString(), "Response ready");
    EXPECT_FALSE(index.data(TessalConversationMessagesModel::IsResponseActivityLiveRole).toBool());

    // The reply's end is saved at once, on a worker: no coalesced interval has to pass.
    const auto saved = [this] {
        // The file is read afresh at each call, since a worker may write it at any moment; while
        // it does not exist the result is an empty string.
        std::ifstream file(folder / "conversations.json");
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    // Passes without firing the sleeper, which shows that the save did not wait for a delay. The
    // search expects JSON written without a space after the colon.
    executor->runUntil([&] { return saved().find("\"title\":\"Hello there\"") != std::string::npos; });
}

// The views learn of a send's rows with its reply already live, so that the transcript
// builds them once; each of the window's gates is announced at most once per send, so
// none flickers while the send changes the draft, the chats and the run.
TEST_F(Sending, ASendsRowsArriveWithTheReplyLiveAndEachGateChangesOnce) {
    engine.stream("/api/chat", {piece("Hello"), piece("", true)});
    makeModel();
    model->conversations()->selectComposerMode("Chat");
    model->composer()->setDraft("Hello there");
    auto* messages = model->conversations()->messages();
    std::vector<bool> liveOnArrival;
    // Gone before the counts are: the model outlives this test's body.
    QObject listening;
    QObject::connect(
        messages, &QAbstractItemModel::rowsInserted, &listening, [&](const QModelIndex&, int first, int last) {
            // The live role is read inside the signal, because what counts is the value the views
            // see as the rows arrive, not the one they could read later.
            for (int row = first; row <= last; ++row)
                liveOnArrival.push_back(
                    messages->index(row).data(TessalConversationMessagesModel::IsResponseActivityLiveRole).toBool());
        });
    std::map<std::string, std::unique_ptr<QSignalSpy>> changes;
    for (QObject* owner : {static_cast<QObject*>(model->conversations())}) {
        const QMetaObject& meta = *owner->metaObject();
        // Starts at the class's own first property, leaving out those inherited from its bases,
        // and puts a spy on the notify signal of each one after reading it once.
        for (int index = meta.propertyOffset(); index < meta.propertyCount(); ++index) {
            (void)meta.property(index).read(owner);
            changes[meta.property(index).name()] =
                std::make_unique<QSignalSpy>(owner, meta.property(index).notifySignal());
        }
    }
    // Makes sure the loop found the properties it is meant to watch; with an empty map the check
    // on the counts below would pass without testing anything.
    ASSERT_TRUE(changes.count("canSend"));
    QSignalSpy generating(model->sending()->run(), &TessalForegroundRunState::generatingChanged);
    model->sending()->send();
    // The user's row comes first and is not live; the reply's row is live already when it is
    // inserted.
    EXPECT_EQ(liveOnArrival, (std::vector<bool>{false, true}));
    for (const auto& [name, spy] : changes) EXPECT_LE(spy->count(), 1) << name;
    // Counted before the wait, so this is the run's start alone; its end would be a second change.
    EXPECT_EQ(generating.count(), 1);
    EXPECT_TRUE(model->isGenerating());
    waitUntilIdle();
}

// The chats' send gate follows the draft as it is typed and cleared.
TEST_F(Sending, TheSendGateFollowsTheDraft) {
    makeModel();
    model->conversations()->selectComposerMode("Chat");
    auto* chats = model->conversations();
    // The draft is still empty, so the gate begins shut and the first change has to open it.
    ASSERT_FALSE(chats->announcedCanSend());
    QSignalSpy changes(chats, &TessalConversationsModel::canSendChanged);
    model->composer()->setDraft("Hello there");
    EXPECT_TRUE(chats->announcedCanSend());
    model->composer()->setDraft("Hello there, again");
    // Going from one usable draft to another leaves the gate open, so the second edit announces
    // nothing.
    EXPECT_EQ(changes.count(), 1);
    // A draft of spaces counts as empty and shuts the gate, which is the second change.
    model->composer()->setDraft("   ");
    EXPECT_FALSE(chats->announcedCanSend());
    EXPECT_EQ(changes.count(), 2);
}

// The draft is cleared, and the views hear of it, only once the reply runs: what the
// views then redraw is not on the request's road. The draft and the old status go all the
// same.
TEST_F(Sending, TheDraftIsClearedOnceTheReplyRuns) {
    engine.stream("/api/chat", {piece("Hello"), piece("", true)});
    makeModel();
    model->conversations()->selectComposerMode("Chat");
    // Gives the send an old status to remove, so that the nullopt checked below means it was
    // cleared.
    model->setStatusMessage("Earlier status");
    model->composer()->setDraft("Hello there");
    std::vector<bool> runningWhenCleared;
    QObject listening;
    QObject::connect(model->composer(), &TessalComposerModel::changed, &listening, [&] {
        // Records the run's state at the moment the draft becomes empty; other composer changes
        // are ignored.
        if (model->composer()->draft().empty()) runningWhenCleared.push_back(model->isGenerating());
    });
    model->sending()->send();
    // One entry, and it is true: the draft was emptied once, with the reply already running.
    EXPECT_EQ(runningWhenCleared, std::vector<bool>{true});
    EXPECT_EQ(model->composer()->draft(), "");
    EXPECT_EQ(model->statusMessage(), std::nullopt);
    waitUntilIdle();
}

// A run's start and end change whether a row is live only for the reply that runs: the
// views of a long chat hear of that row alone, not of every earlier one.
TEST_F(Sending, ARunsStartAndEndTellTheViewsOfTheRunningReplyAlone) {
    engine.stream("/api/chat", {piece("Hello"), piece("", true)});
    makeModel();
    sendInChat("First question");
    waitUntilIdle();
    sendInChat("Second question");
    waitUntilIdle();
    auto* messages = model->conversations()->messages();
    // Two exchanges fill rows 0 to 3, so the third question becomes row 4 and its reply row 5.
    ASSERT_EQ(messages->rowCount(), 4);
    std::vector<std::pair<int, int>> told;
    QObject listening;
    QObject::connect(messages, &QAbstractItemModel::dataChanged, &listening,
                     [&](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                         // Keeps only the changes that name the live role and nothing else;
                         // streamed text also changes rows but is not what is tested here.
                         if (roles == QList<int>{TessalConversationMessagesModel::IsResponseActivityLiveRole})
                             told.emplace_back(first.row(), last.row());
                     });
    sendInChat("Third question");
    EXPECT_TRUE(messages->index(5).data(TessalConversationMessagesModel::IsResponseActivityLiveRole).toBool());
    waitUntilIdle();
    EXPECT_FALSE(messages->index(5).data(TessalConversationMessagesModel::IsResponseActivityLiveRole).toBool());
    // The reply's own row may hear of it (its activity's end tells every role anyway).
    for (const auto& [first, last] : told) {
        // First and last are both row 5, so a change spanning the earlier rows would fail even if
        // it included the right one.
        EXPECT_EQ(first, 5);
        EXPECT_EQ(last, 5);
    }
}

TEST_F(Sending, AStopMidStreamKeepsThePartialTextAndSavesIt) {
    // The engine sends both pieces and then stays silent until released, which leaves the reply
    // open for the stop.
    engine.stream("/api/chat", {piece("Partial"), piece(" text")}, true, 2);
    makeModel();
    sendInChat("Tell me more");
    // Stopping before both pieces have reached the chat would make the text that is kept depend on
    // timing.
    executor->runUntil([this] { return model->selectedConversation()->messages.back().content == "Partial text"; });
    EXPECT_TRUE(model->conversations()
                    ->messages()
                    ->index(1)
                    .data(TessalConversationMessagesModel::IsResponseActivityLiveRole)
                    .toBool());
    model->sending()->stopGeneration();
    // The run ends within the call itself; the executor has not been driven in between.
    EXPECT_FALSE(model->isGenerating());
    EXPECT_EQ(model->statusMessage(), "Response stopped. Any partial reply has been saved.");
    // The held stream may now end. Whatever that still sends to the main thread must not alter the
    // stopped reply.
    engine.release();
    executor->runUntilIdle();
    const auto& reply = selected().messages.back();
    EXPECT_EQ(reply.content, "Partial text");
    EXPECT_EQ(reply.activity->state(), ResponseActivity::State::stopped);
    EXPECT_EQ(reply.activity->entries().back().title(), "Stopped by you");
    // The coalesced save writes the stopped state once its interval has passed.
    ASSERT_EQ(sleeper->delays.size(), 1u);
    // Saves made close together share this delay, and a single one is waiting here.
    EXPECT_EQ(sleeper->delays.front(), std::chrono::milliseconds(250));
    // Stands for the interval passing, so the test needs no real time.
    ASSERT_TRUE(sleeper->fireNext());
    // Loads the history from disk rather than from the model. Until the worker has written the
    // file, a default message is returned, so the loop below can keep asking.
    const auto savedReply = [this] {
        const auto saved = TessalConversationHistoryStore{folder / "conversations.json"}.load();
        return saved.empty() || saved.front().messages.empty() ? ChatMessage() : saved.front().messages.back();
    };
    executor->runUntil([&] { return savedReply().content == "Partial text"; });
    EXPECT_EQ(savedReply().activity->state(), ResponseActivity::State::stopped);
}

// The request is built on the run's worker without waiting for the main thread, so a stop
// that lands while the context is prepared may come after the request left; what holds is
// that nothing of the reply is shown and the reply ends stopped. The engine answers only
// once the stop has landed, so that the reply's pieces come after it, as they do when the
// worker is slower than the main thread.
TEST_F(Sending, AStopDuringTheProjectListingShowsNothingOfTheReply) {
    std::promise<void> stopped;
    std::shared_future<void> stopLanded = stopped.get_future().share();
    engine.route("POST", "/api/chat", [stopLanded](const httplib::Request&, httplib::Response& response) {
        // Holds the answer back until the stop has landed. The time limit keeps the engine's
        // thread from waiting for ever if the stop never comes.
        stopLanded.wait_for(std::chrono::seconds(20));
        // A valid, complete reply, so that its absence from the chat is owed to the stop and not
        // to a broken stream.
        response.set_content(piece("Never") + piece("", true), "application/x-ndjson");
    });
    makeModel();
    const auto root = folder / "project";
    std::filesystem::create_directories(root);
    std::ofstream(root / "notes.txt") << "notes";
    const auto canonical = std::filesystem::canonical(root);
    // The folder is put into the state directly instead of being loaded, so the project is there
    // before the send.
    model->workspace()->state()->setWorkspaceURL(canonical);
    model->workspace()->state()->workspace = std::make_shared<ProjectWorkspace>(canonical);
    // The stop comes with the first redraw that shows the context being prepared: the
    // listing is under way, still to come, or done with the request gone.
    bool stopSent = false;
    QObject::connect(model->conversations()->messages(), &QAbstractItemModel::dataChanged, model.get(), [&, this] {
        const auto& messages = model->selectedConversation()->messages;
        const auto& activity = messages.back().activity;
        // The redraw must belong to a running reply whose activity has reached the context step;
        // earlier and later redraws are passed over.
        if (!stopSent && model->isGenerating() && activity &&
            std::any_of(activity->entries().begin(), activity->entries().end(),
                        [](const auto& entry) { return entry.title() == "Preparing conversation context"; })) {
            // Set before the stop, because stopping can itself change the row and call this
            // handler again. A second pass would also set the promise twice, which throws.
            stopSent = true;
            model->sending()->stopGeneration();
            // Comes after stopGeneration has returned, so the engine cannot answer before the run
            // is stopped.
            stopped.set_value();
        }
    });
    sendInChat("What is in this folder?");
    waitUntilIdle();
    const auto& reply = selected().messages.back();
    EXPECT_EQ(reply.content, "");
    ASSERT_TRUE(reply.activity);
    EXPECT_EQ(reply.activity->state(), ResponseActivity::State::stopped);
    EXPECT_EQ(model->statusMessage(), "Response stopped. Any partial reply has been saved.");
}

// A chat sent in Chat belongs to the project open for it, and to none while the folder
// chosen could not be opened: it is not saved under a project that did not open.
TEST_F(Sending, AChatSentWhileAChosenFolderFailedToOpenBelongsToNoProject) {
    engine.stream("/api/chat", {piece("Hello"), piece("", true)});
    makeModel();
    // Opens a folder and drives the executor until the completion callback has run, whether or not
    // the folder could be opened.
    const auto load = [this](const std::filesystem::path& path) {
        bool done = false;
        model->workspace()->loadWorkspaceFolder(path, std::nullopt, std::nullopt, std::nullopt,
                                                [&done] { done = true; });
        executor->runUntil([&done] { return done; });
    };
    const auto gone = folder / "gone";
    load(gone);
    ASSERT_TRUE(model->workspace()->state()->workspaceOpeningError);
    // The chosen path stays in the state although opening it failed. A send that took its project
    // from this path alone would store the wrong one.
    ASSERT_EQ(model->workspace()->state()->workspaceURL(), gone);
    sendInChat("Hello");
    waitUntilIdle();
    EXPECT_FALSE(selected().workspacePath);
    EXPECT_FALSE(selected().projectPath);

    const auto root = folder / "project";
    std::filesystem::create_directories(root);
    const auto canonical = std::filesystem::canonical(root);
    // The second half uses a new chat, so its project does not depend on the one sent without any.
    model->conversations()->newConversation();
    load(canonical);
    ASSERT_TRUE(model->workspace()->state()->developmentWorkspace);
    engine.stream("/api/chat", {piece("Hello"), piece("", true)});
    sendInChat("Hello again");
    waitUntilIdle();
    // Both paths are now those of the opened folder, in the canonical form in which it was loaded.
    EXPECT_EQ(selected().workspacePath, canonical.string());
    EXPECT_EQ(selected().projectPath, canonical.string());
}

TEST_F(Sending, AFailedReplyKeepsItsTextAndShowsTheError) {
    // The stream breaks off after one piece without a piece marked done, which makes the reply
    // fail with part of its text received.
    engine.stream("/api/chat", {piece("Half")}, false);
    makeModel();
    sendInChat("Question");
    waitUntilIdle();
    const auto& reply = selected().messages.back();
    EXPECT_EQ(reply.content, "Half");
    EXPECT_EQ(reply.activity->state(), ResponseActivity::State::failed);
    // The status line only points to the details; the error itself is held separately, as the next
    // check shows.
    EXPECT_EQ(model->statusMessage(), "Stopped · See error details");
    EXPECT_TRUE(model->workspaceError());
}

TEST_F(Sending, AReplyMovedToTheBackgroundGetsItsTextButNoStatus) {
    engine.stream("/api/chat", {piece("Background"), piece(" reply"), piece("", true)});
    makeModel();
    sendInChat("Slow question");
    // Copied by value, since the selection moves on to another chat below.
    const Uuid chat = selected().id;
    // The user leaves before anything reached the main thread.
    model->conversations()->newConversation();
    // Clears the line, so that any status found at the end would have been set by the background
    // reply.
    model->setStatusMessage(std::nullopt);
    // waitUntilIdle would return too early here, because the foreground is already free. The run
    // is instead asked about this chat until it no longer has a response for it.
    executor->runUntil([this, chat] { return !model->foregroundRun()->response(chat); });
    executor->runUntilIdle();
    const auto* found = &model->chatList()->chats().front();
    // The new, still empty conversation has not taken the front of the list from the chat with the
    // reply.
    ASSERT_EQ(found->id, chat);
    EXPECT_EQ(found->messages.back().content, "Background reply");
    EXPECT_EQ(found->messages.back().activity->state(), ResponseActivity::State::completed);
    EXPECT_FALSE(model->statusMessage());
    // A completed reply out of the user's view must not cause another call to the model, so the
    // engine has seen the one request.
    EXPECT_EQ(engine.received("/api/chat").size(), 1u) << "no follow-up question was asked";
}

// A send copies only the turns the request's budget reaches: the engine gets the same
// messages as the whole chat would give.
TEST_F(Sending, ALongChatsRequestHoldsTheNewestTurnsOfTheWholeChat) {
    engine.stream("/api/chat", {piece("Fine."), piece("", true)});
    makeModel();
    sendInChat("First question");
    waitUntilIdle();
    const Uuid chat = selected().id;
    std::vector<ChatMessage> older;
    // Makes 600 messages of about 260 bytes each, far more than one request takes. The numbers
    // differ, so a wrong choice of turns shows in the comparison.
    for (int turn = 0; turn < 300; ++turn) {
        older.push_back(
            ChatMessage::make(TessalChatMessageRole::user, "Question " + std::to_string(turn) + std::string(250, 'q')));
        older.push_back(ChatMessage::make(TessalChatMessageRole::assistant,
                                          "Answer " + std::to_string(turn) + std::string(250, 'a')));
    }
    // A compaction command's turn among the newest, which the request leaves out.
    older.insert(older.end() - 6, {ChatMessage::make(TessalChatMessageRole::user, "/compact now"),
                                   ChatMessage::make(TessalChatMessageRole::assistant, std::string(20'000, 'c'))});
    auto* edited = model->chatList()->edit(chat);
    // Goes in front of the first exchange, which therefore stays among the newest. The command's
    // turn lies three turns before the end of the inserted ones.
    edited->messages.insert(edited->messages.begin(), older.begin(), older.end());
    model->chatList()->announce(chat);
    sendInChat("Last question");
    waitUntilIdle();

    // Leaves out the last message, the reply, so the list ends with the question as it did when
    // the request was built. That makes 605 messages.
    const std::vector<ChatMessage> sent(selected().messages.begin(), selected().messages.end() - 1);
    ASSERT_EQ(sent.back().content, "Last question");
    // Works out the expected request from the whole chat; the send, which copies only part of it,
    // has to arrive at the same messages.
    const auto expected = TessalConversationRequestContext::boundedHistory(sent, {}, std::nullopt);
    // Without truncation the whole chat would fit, and the test would say nothing about where the
    // copy may begin.
    ASSERT_TRUE(expected.wasTruncated);
    std::vector<std::string> wanted;
    for (const auto& message : expected.messages) wanted.push_back(message.content);
    std::vector<std::string> got;
    for (const auto& request : engine.received("/api/chat")) {
        const Json body = json::parse(request.body);
        // Passes over requests that do not end with the last question, such as the one for the
        // first question.
        if (body["messages"].back()["content"] != "Last question") continue;
        for (const auto& message : body["messages"])
            if (message["role"] != "system") got.push_back(message["content"].get<std::string>());
    }
    EXPECT_EQ(got, wanted);
    // Shows that the limit really bites: fewer than 120 of the 605 messages are sent.
    EXPECT_LT(wanted.size(), 120u);
}

TEST_F(Sending, PlanModeAndALongHistoryShowTheirStatusLines) {
    engine.stream("/api/chat", {piece("A plan."), piece("", true)});
    makeModel();
    std::vector<std::string> statuses;
    // Collects each status as it changes, because the notice about recent messages is replaced by
    // a later status before the test could read it. A cleared status is kept as an empty string.
    QObject::connect(model->statusLines(), &TessalStatusLines::statusChanged,
                     [this, &statuses] { statuses.push_back(model->statusMessage().value_or("")); });
    model->conversations()->selectComposerMode("Plan");
    // The longest message accepted. One fits by itself; a second one, with the first now in the
    // history, goes over the request's budget and brings up the notice.
    model->composer()->setDraft(std::string(12'000, 'x'));
    model->sending()->send();
    waitUntilIdle();
    model->composer()->setDraft(std::string(12'000, 'y'));
    model->sending()->send();
    waitUntilIdle();
    EXPECT_EQ(model->statusMessage(), "Plan ready · Read-only");
    // The notice has to appear at some point, in no fixed place among the other statuses.
    EXPECT_NE(std::find(statuses.begin(), statuses.end(),
                        "Using recent messages and bounded project excerpts. Your full conversation is saved."),
              statuses.end());
    const auto bodies = engine.bodies("/api/chat");
    ASSERT_GE(bodies.size(), 1u);
    const std::string plan(TessalConversationRequestContext::planSystemPrompt());
    // The prompt's first words, before anything JSON would escape.
    EXPECT_NE(bodies.front().find(plan.substr(0, 30)), std::string::npos) << "the Plan prompt is sent";
}

// The model menu's Plan item switches the conversation to Plan and back to Agent.
TEST_F(Sending, TheModelMenusPlanItemSwitchesToPlanAndBack) {
    makeModel();
    model->conversations()->selectComposerMode("Agent");
    // Looks the entry up anew at each call, since its state follows the composer's mode; nullopt
    // means that the menu has no such item.
    const auto planEntry = [&]() -> std::optional<TessalModelMenuEntry> {
        for (const auto& entry : model->models()->menu()->modelMenuPresentation().choices)
            if (entry.kind == TessalModelMenuEntry::Kind::plan) return entry;
        return std::nullopt;
    };
    ASSERT_TRUE(planEntry());
    EXPECT_TRUE(planEntry()->enabled);
    EXPECT_FALSE(planEntry()->checked);
    model->models()->menu()->chooseModelMenuEntry("plan", "");
    EXPECT_EQ(model->composer()->mode(), ComposerMode::plan);
    EXPECT_TRUE(planEntry()->checked);
    // Choosing the checked item again undoes it, so the same call serves both directions.
    model->models()->menu()->chooseModelMenuEntry("plan", "");
    EXPECT_EQ(model->composer()->mode(), ComposerMode::agent);
    model->conversations()->selectComposerMode("Chat");
    EXPECT_FALSE(planEntry()) << "no Plan in Chat";
}

TEST_F(Sending, PromptLimitsCountBytes) {
    makeModel();
    struct Row {
        std::size_t bytes;
        bool sent;
    };
    // The two sides of the limit: 12,000 bytes go out and 12,001 are refused.
    for (const auto& row : {Row{12'000, true}, Row{12'001, false}}) {
        SCOPED_TRACE(row.bytes);
        engine.stream("/api/chat", {piece("ok"), piece("", true)});
        // A new chat and a cleared error for each row, so that neither the first reply nor an
        // older message affects the second.
        model->conversations()->newConversation();
        model->setErrorMessage(std::nullopt);
        sendInChat(std::string(row.bytes, 'a'));
        EXPECT_EQ(model->isGenerating(), row.sent);
        if (!row.sent) {
            EXPECT_EQ(model->workspaceErrorMessage().toStdString(),
                      "This message is too long for the local context window. Keep it under 12 KB, or include a "
                      "selected project file instead.");
            // A refused message is not lost: the user can shorten it and send again.
            EXPECT_EQ(model->composer()->draft().size(), row.bytes) << "the draft stays";
        }
        waitUntilIdle();
    }
}

TEST_F(Sending, CanSendFollowsTheDraftAndTheMode) {
    makeModel();
    struct Row {
        const char* mode;
        std::string draft;
        bool expected;
    };
    // The gate looks at the draft and the mode. "/compact" opens it even without a history, since
    // that is checked only when the command is prepared.
    const Row rows[] = {
        {"Chat", " \n ", false},
        {"Chat", "Hi", true},
        {"Chat", "/compact", true},
        {"Agent", "Hi", false},  // no project is open
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.draft + row.mode);
        model->conversations()->selectComposerMode(row.mode);
        model->composer()->setDraft(row.draft);
        EXPECT_EQ(model->conversations()->canSend(), row.expected);
    }
    // A queued-message edit needs only a draft.
    model->conversations()->selectComposerMode("Agent");
    // In the same mode with no project open the draft "Hi" was refused just above, so it is the
    // edit that opens the gate.
    model->composer()->beginQueuedMessageEdit({Uuid::random(), "edited"});
    EXPECT_TRUE(model->conversations()->canSend());
}

TEST_F(Sending, TheOneShotPlainRequestIsClearedOnlyOnceAResponseStarts) {
    engine.stream("/api/chat", {piece("Hi"), piece("", true)});
    makeModel();
    struct Row {
        const char* mode;
        std::string draft;
        bool stillSet;
    };
    // The row that is accepted stands last, because its reply is still running when the loop ends
    // and would get in the way of another send.
    const Row rows[] = {
        {"Agent", "Hello", true},                  // refused: no project is open
        {"Chat", std::string(12'001, 'a'), true},  // refused: too long for the local context
        {"Chat", "Hello", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        // Set again for each row, so the result does not depend on the row before.
        model->sending()->setForceChatNextSend(true);
        model->conversations()->selectComposerMode(row.mode);
        model->composer()->setDraft(row.draft);
        model->sending()->send();
        // A refused send keeps the request for the next attempt; a started one uses it up, so the
        // flag and the running state are always opposite here.
        EXPECT_EQ(model->sending()->forceChatNextSend(), row.stillSet);
        EXPECT_EQ(model->isGenerating(), !row.stillSet);
    }
    waitUntilIdle();
}

TEST_F(Sending, NoSecondResponseStartsInAChatWhoseReplyRunsInTheBackground) {
    // One piece and then silence, so the first reply stays open through the whole test.
    engine.stream("/api/chat", {piece("Slow")}, true, 1);
    makeModel();
    sendInChat("First");
    const Uuid first = selected().id;
    executor->runUntil([this] { return !selected().messages.back().content.empty(); });
    model->conversations()->newConversation();
    EXPECT_EQ(model->composer()->mode(), ComposerMode::chat) << "a reply runs in the background";
    model->selectChatID(first, false);
    // Back in the foreground; a second send there is refused and keeps the draft.
    ASSERT_TRUE(model->foregroundRun()->response(first));
    // Moves the reply to the background while its chat is still selected, which sets up the case
    // under test: a visible chat with a reply that is not in the foreground.
    model->foregroundRun()->moveResponseToBackground();
    model->composer()->setDraft("Second");
    // Preparing succeeds, so the refusal that follows comes from beginConversationResponse and not
    // from the draft.
    auto submission = model->sending()->prepareConversationSubmission();
    ASSERT_TRUE(submission);
    EXPECT_FALSE(model->sending()->beginConversationResponse(*submission));
    EXPECT_EQ(model->composer()->draft(), "Second");
    // The first question and its reply: the refused send has added no rows.
    EXPECT_EQ(selected().messages.size(), 2u);
    engine.release();
}

TEST_F(Sending, CompactionSummarisesThroughTheAssistantMessage) {
    engine.stream("/api/chat", {piece("A long answer."), piece("", true)});
    makeModel();
    sendInChat("Explain things");
    waitUntilIdle();
    // The summary call reads the same scripted reply: "A long answer." is the summary.
    model->composer()->setDraft("/compact");
    model->sending()->send();
    waitUntilIdle();
    const auto& chat = selected();
    // The question and its answer, then the command and the reply that reports on it.
    ASSERT_EQ(chat.messages.size(), 4u);
    ASSERT_TRUE(chat.compaction);
    // The summary is kept in the chat's compaction record and reaches through the last message,
    // while that message shows a fixed notice in place of the summary.
    EXPECT_EQ(chat.compaction->throughMessageID, chat.messages[3].id);
    EXPECT_EQ(chat.messages[3].content, "Context compacted. Earlier messages remain in chat history.");
    EXPECT_EQ(model->statusMessage(), "Context compacted. Earlier messages remain in chat history.");
}

TEST_F(Sending, AStopWhileSummarisingLeavesNoSummary) {
    engine.stream("/api/chat", {piece("A long answer."), piece("", true)});
    makeModel();
    sendInChat("Explain things");
    waitUntilIdle();
    // The summary call gets one piece and then silence until released.
    engine.stream("/api/chat", {piece("Summary"), piece("", true)}, true, 1);
    // Counted beforehand because the first exchange has already made requests; only a new one
    // shows that the summary call has begun.
    const auto before = engine.received("/api/chat").size();
    model->composer()->setDraft("/compact");
    model->sending()->send();
    ASSERT_TRUE(model->isGenerating());
    // Waits until the engine has the request, so that the stop falls during the summary call and
    // not before it.
    executor->runUntil([&] { return engine.received("/api/chat").size() > before; });
    model->sending()->stopGeneration();
    EXPECT_FALSE(model->isGenerating());
    engine.release();
    executor->runUntilIdle();
    // Lets a delayed save run if one is waiting; the result is ignored because either case is fine
    // here.
    sleeper->fireNext();
    executor->runUntilIdle();
    const auto& chat = selected();
    EXPECT_FALSE(chat.compaction);
    // The command and its stopped reply stay in the chat, although no summary was stored.
    ASSERT_EQ(chat.messages.size(), 4u);
    EXPECT_NE(chat.messages[3].content, "Context compacted. Earlier messages remain in chat history.");
    ASSERT_TRUE(chat.messages[3].activity);
    EXPECT_EQ(chat.messages[3].activity->state(), ResponseActivity::State::stopped);
    EXPECT_NE(model->statusMessage(), "Context compacted. Earlier messages remain in chat history.");
}

TEST_F(Sending, TitlesComeFromTheFirstPrompt) {
    makeModel();
    Conversation linked;
    linked.id = Uuid::random();
    linked.title = std::string(60, 'L');
    Conversation shortLinked;
    shortLinked.id = Uuid::random();
    shortLinked.title = "Short";
    const std::string link = "tessal://chat/" + linked.id.text();
    const std::string shortLink = "tessal://chat/" + shortLinked.id.text();
    // A well-formed link to a chat that is not in the list.
    const std::string dead = "tessal://chat/" + Uuid::random().text();
    // Only the conversations list knows titles.
    const_cast<std::vector<Conversation>&>(model->chatList()->chats()) = {linked, shortLinked};
    struct Row {
        std::string prompt;
        std::string title;
    };
    // Titles hold at most 54 characters, so 60 letters lose six. In the third row the linked title
    // is cut to 40 letters: with the ellipsis, the separator and ten letters that makes 40 + 1 + 3
    // + 10 = 54. In the fourth the short title stays whole and the text after it is cut to 26
    // letters and an ellipsis. A link to an unknown chat stays as typed.
    const Row rows[] = {
        {"one\ntwo\nthree", "one two three"},
        {"[see](" + link + ")", std::string(54, 'L')},
        {link + " " + std::string(10, 'r'), std::string(40, 'L') + "… · " + std::string(10, 'r')},
        {shortLink + " " + std::string(40, 'r'), "Short · " + std::string(26, 'r') + "…"},
        {dead + " hi", dead + " hi"},
        {std::string(60, 'x'), std::string(54, 'x')},
    };
    for (const auto& row : rows)
        EXPECT_EQ(model->sending()->initialConversationTitle(row.prompt), row.title) << row.prompt;
}

TEST_F(Sending, UnreadMarksAreStoredTrueOrAbsent) {
    makeModel();
    Conversation chat;
    chat.id = Uuid::random();
    const_cast<std::vector<Conversation>&>(model->chatList()->chats()) = {chat};
    // Success means that the chat has the wanted state, not that something changed.
    EXPECT_TRUE(model->conversations()->setChatUnread(chat.id, false)) << "already read: nothing to save";
    // Checked before the first real change, while the absence of the file still proves that
    // nothing was saved.
    EXPECT_FALSE(std::filesystem::exists(folder / "conversations.json"));
    EXPECT_TRUE(model->conversations()->setChatUnread(chat.id, true));
    EXPECT_EQ(model->chatList()->chats().front().isUnread, true);
    EXPECT_TRUE(model->conversations()->setChatUnread(chat.id, false));
    // Marking as read removes the value instead of storing false, so a read chat looks the same
    // whether or not it was ever unread.
    EXPECT_FALSE(model->chatList()->chats().front().isUnread.has_value());
    // A chat that is not in the list cannot be marked, and the call says so.
    EXPECT_FALSE(model->conversations()->setChatUnread(Uuid::random(), true));
}

// These tests need no engine and no application model; each makes its own composer over settings
// held in memory.
class ComposerModeRule : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApplication(); }
};

TEST_F(ComposerModeRule, RefusedModesRevertOnceAndStay) {
    struct Row {
        const char* name;
        std::function<bool(ComposerMode)> compatible;
        ComposerMode start;
        ComposerMode assigned;
        ComposerMode result;
        // How many times didChangeMode is called for the single assignment in the row.
        int changes;
    };
    auto notChat = [](ComposerMode mode) { return mode != ComposerMode::chat; };
    auto onlyChat = [](ComposerMode mode) { return mode == ComposerMode::chat; };
    // A refused mode falls back to the earlier one and is still reported once: from chat,
    // assigning agent ends in chat with one change. If the earlier mode is refused too, as in the
    // last row where only plan is allowed, the composer stays in agent and reports nothing.
    const Row rows[] = {
        {"same compatible value", [](ComposerMode) { return true; }, ComposerMode::agent, ComposerMode::agent,
         ComposerMode::agent, 0},
        {"other compatible value", [](ComposerMode) { return true; }, ComposerMode::agent, ComposerMode::plan,
         ComposerMode::plan, 1},
        {"locked chat refuses agent", onlyChat, ComposerMode::chat, ComposerMode::agent, ComposerMode::chat, 1},
        {"locked agent allows plan", notChat, ComposerMode::agent, ComposerMode::plan, ComposerMode::plan, 1},
        {"locked plan refuses chat", notChat, ComposerMode::plan, ComposerMode::chat, ComposerMode::plan, 1},
        {"both refused", [](ComposerMode mode) { return mode == ComposerMode::plan; }, ComposerMode::agent,
         ComposerMode::chat, ComposerMode::agent, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TessalComposerModel composer(UserDefaults::inMemory());
        // The starting mode is set before the rule and the counter are in place, so neither of
        // them takes part in it.
        composer.setMode(row.start);
        int changes = 0;
        composer.isModeCompatible = row.compatible;
        composer.didChangeMode = [&changes] { ++changes; };
        composer.setMode(row.assigned);
        EXPECT_EQ(composer.mode(), row.result);
        EXPECT_EQ(changes, row.changes);
    }
}

TEST_F(ComposerModeRule, QueueSettingReadsBooleansOnlyAndAlwaysWrites) {
    auto defaults = UserDefaults::inMemory();
    // The setting is on by default, and reading it does not store that default.
    EXPECT_TRUE(TessalComposerModel(defaults).queueMessages());
    EXPECT_FALSE(defaults->boolForKey("queueFollowUpMessages")) << "nothing written";
    // A string under the key is not taken for a boolean, so the default holds even for "no".
    defaults->setString("queueFollowUpMessages", "no");
    EXPECT_TRUE(TessalComposerModel(defaults).queueMessages());
    defaults->setBool("queueFollowUpMessages", false);
    TessalComposerModel composer(defaults);
    EXPECT_FALSE(composer.queueMessages());
    // Removes the stored value behind the composer's back; the composer still holds false, so the
    // assignment below changes nothing in memory and must write all the same.
    defaults->removeObject("queueFollowUpMessages");
    composer.setQueueMessages(false);
    EXPECT_EQ(defaults->boolForKey("queueFollowUpMessages"), false) << "a same-value write still writes";
}

TEST_F(ComposerModeRule, AQueuedMessageEditKeepsTheUsersDraftAside) {
    TessalComposerModel composer(UserDefaults::inMemory());
    composer.setDraft("abc");
    // With no edit under way there is no draft to bring back, and the cancel must not replace the
    // current one with an empty string.
    composer.cancelQueuedMessageEdit();
    EXPECT_EQ(composer.draft(), "abc");
    TessalRunHandle delivery;
    // The composer gets a copy of the handle. Both share the cancelled state, which is why the
    // test can read it from its own.
    composer.queuedMessageDrainTask = delivery;
    composer.beginQueuedMessageEdit({Uuid::random(), "xyz"});
    // Starting an edit cancels the delivery under way and drops its handle, so the queue is not
    // sent on while one of its messages is being changed.
    EXPECT_TRUE(delivery.isCancelled());
    EXPECT_FALSE(composer.queuedMessageDrainTask);
    EXPECT_EQ(composer.draft(), "xyz");
    composer.cancelQueuedMessageEdit();
    EXPECT_EQ(composer.draft(), "abc");
    // The draft set aside is emptied once restored, so a later cancel cannot bring it back a
    // second time.
    EXPECT_EQ(composer.draftBeforeQueueEdit(), "");
    EXPECT_FALSE(composer.isEditingQueuedMessage());
}

}  // namespace
}  // namespace tessal::test
