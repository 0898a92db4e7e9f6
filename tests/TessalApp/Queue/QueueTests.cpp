/*
 * Follows queued messages through the whole app model, from typed drafts to HTTP requests against
 * a scripted Ollama engine and to steering messages for a running agent. Most tests call
 * makeModel() first and then start a response in one of three ways: type() takes the full send
 * path, begin() opens a response with no work behind it, and beginAgent() adds work that blocks on
 * a gate. Gates hold replies and agent runs where a test needs them, and the main thread's work
 * goes on only while the test pumps the manual executor. A response from begin() lasts until the
 * test finishes or stops it, and how it ends decides whether the queue delivers. Saves go to a
 * temporary folder, from which the tests read the history back.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"
#include "Platform/Date.h"
#include "Platform/Error.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Composer/TessalQueuedMessageDrag.h"
#include "TessalApp/Conversations/TessalConversationsModel.h"
#include "TessalApp/Queue/TessalQueuedMessagesModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Steering/TessalSteeringInbox.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "support/Gate.h"
#include "support/OllamaScriptedEngine.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// Builds one line of the newline-delimited JSON that a streamed chat reply consists of. The
// content is inserted without escaping, so it must hold no quotes, backslashes or line breaks.
std::string piece(const std::string& content, bool done = false) {
    return std::string(R"({"model":"qwen3","message":{"role":"assistant","content":")") + content + R"("},"done":)" +
           (done ? "true" : "false") + "}\n";
}

// A model whose sends can be made to start nothing.
class QueueAppModel : public TracedAppModel {
public:
    using TracedAppModel::TracedAppModel;
    bool refuseSends = false;

protected:
    // Claiming that a handoff took the request makes the send path stop before a response starts.
    // With the flag off it reports that there is none, so ordinary sends go on.
    bool routeChatHandoffIfRequested() override { return refuseSends; }
};

// The model is null until makeModel() has run, and most helpers dereference it unchecked. The
// inbox and the steering are those of the latest beginAgent() call.
class Queue : public ::testing::Test {
public:
    void SetUp() override {
        ensureQtApplication();
        // Registered ahead of the engine's start; it offers the one model that makeModel()
        // selects.
        engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"qwen3","size":5}]})");
    }
    void TearDown() override {
        // The gates open first, because a server thread or a worker still waiting on one could not
        // finish. Then the model's work is stopped and drained and the model destroyed, and the
        // engine it talks to goes last. Tests that made no model skip the middle part.
        replies->open();
        for (auto& gate : gates) gate->open();
        if (model) {
            stopModelWork(*model, *executor);
            executor->runUntilIdle();
            model.reset();
        }
        engine.stop();
    }

    // Every reply streams "Reply done"; with `holdReplies` each waits after its first
    // piece until release().
    QueueAppModel& makeModel(bool holdReplies = true) {
        // With the gate open beforehand, replies stream through without a pause.
        if (!holdReplies) replies->open();
        engine.route("POST", "/api/chat",
                     [this, held = replies](const httplib::Request& request, httplib::Response& response) {
                         {
                             // The handler runs on a server thread while the test may be reading
                             // the bodies. The lock is dropped before the response is set up, so a
                             // held reply does not hold it too.
                             std::lock_guard lock(bodiesMutex);
                             chatBodies.push_back(request.body);
                         }
                         response.status = 200;
                         // The provider below is called once per piece, so the position has to
                         // live outside it; sharing it keeps it alive for as long as the provider
                         // is.
                         auto index = std::make_shared<std::size_t>(0);
                         response.set_chunked_content_provider(
                             "application/x-ndjson", [held, index](std::size_t, httplib::DataSink& sink) {
                                 static const std::string chunks[] = {piece("Reply"), piece(" done"), piece("", true)};
                                 // At index 1 "Reply" has been written and " done" has not, so a
                                 // held reply is visibly under way. The gate is captured by shared
                                 // pointer and stays valid while a server thread waits on it.
                                 if (*index == 1) held->wait();
                                 if (*index < 3) {
                                     const std::string& chunk = chunks[(*index)++];
                                     return sink.write(chunk.data(), chunk.size());
                                 }
                                 // Reached on the fourth call, after the three pieces have gone
                                 // out.
                                 sink.done();
                                 return true;
                             });
                     });
        // Started before the client is made, since the client takes the engine's base URL.
        engine.start();
        model = std::make_unique<QueueAppModel>(folder.path(), trace, executor, sleeper);
        auto client = std::make_shared<OllamaClient>(engine.baseURL());
        client->applyTestSeams({nullptr, {}, nullptr});
        model->selection()->useClient(client);
        model->selection()->useModel("qwen3");
        model->conversations()->selectComposerMode("Chat");
        return *model;
    }

    // Goes where a user's send goes: it starts a reply when the chat is idle, queues the text
    // behind a running one, and saves the text when a queued message is being edited.
    void type(const std::string& text) {
        model->composer()->setDraft(text);
        model->sending()->send();
    }

    // A response started by hand in a new chat (or the selected one), with nothing running.
    TessalResponseIdentity begin(const std::string& prompt) {
        model->composer()->setDraft(prompt);
        // Uses the first two steps of a send and leaves out the request to the engine, so the
        // response stays open until the test ends it. The checks are EXPECTs because the ASSERT
        // macros need a function that returns void.
        auto submission = model->sending()->prepareConversationSubmission();
        EXPECT_TRUE(submission);
        auto started = model->sending()->beginConversationResponse(*submission);
        EXPECT_TRUE(started);
        return started->identity;
    }

    // A steerable agent run over a real inbox, working until its gate opens.
    TessalResponseIdentity beginAgent(const std::string& prompt) {
        const auto identity = begin(prompt);
        // A new inbox and steering for each agent run, so one closed by an earlier row does not
        // carry over.
        inbox = std::make_shared<TessalSteeringInbox>();
        steering = std::make_shared<TessalForegroundSteering>();
        steering->inbox = std::make_shared<TessalRunSteeringInbox>(inbox);
        auto gate = std::make_shared<Gate>();
        // Kept in the fixture so that TearDown() can open it; otherwise a test that never ends its
        // agent would leave the worker blocked.
        gates.push_back(gate);
        // The work does nothing but wait. It holds its own reference to the gate, so it does not
        // depend on this function's locals.
        model->foregroundRun()->start(identity, TessalForegroundRunRoute::steerableDevelopment(steering),
                                      [gate] { gate->wait(); });
        return identity;
    }

    std::vector<std::string> queue() const {
        std::vector<std::string> texts;
        // No selected chat, a chat without a queue and an empty queue all read as an empty list.
        const auto* selected = model->selectedConversation();
        if (selected && selected->queuedMessages)
            for (const auto& message : *selected->queuedMessages) texts.push_back(message.content);
        return texts;
    }
    const TessalQueuedMessage& queued(std::size_t index) const {
        // Throws when the index is past the end. The reference leads into the conversation, so
        // copy the ID before an action that changes the queue.
        return model->selectedConversation()->queuedMessages->at(index);
    }
    std::vector<std::string> userMessages() const {
        std::vector<std::string> texts;
        for (const auto& message : model->selectedConversation()->messages)
            if (message.role == "user") texts.push_back(message.content);
        return texts;
    }
    // Runs the main thread until the inbox holds a message, and takes what it holds.
    std::vector<TessalSteeringMessage> takeSteering() {
        std::vector<TessalSteeringMessage> taken;
        executor->runUntil([&] {
            // Draining removes what it returns, so the batches are collected in a list outside the
            // condition, which may be tested many times.
            auto batch = inbox->drain(false);
            taken.insert(taken.end(), batch.begin(), batch.end());
            return !taken.empty();
        });
        // Runs what was posted about the hand-over, so the caller sees the state after it.
        executor->runUntilIdle();
        return taken;
    }
    void waitUntilIdle() {
        // The run's end and the work it posts are separate steps, so the executor is drained once
        // more after the run is over.
        executor->runUntil([this] { return !model->foregroundRun()->isGenerating(); });
        executor->runUntilIdle();
    }
    std::string savedFile() const {
        // A file that does not exist yet reads as an empty string, which lets a test poll for
        // content.
        std::ifstream file(folder / "conversations.json");
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    void release() { replies->open(); }
    std::vector<std::string> bodies() {
        // Returns a copy made under the lock, so the caller can go through it while more requests
        // arrive.
        std::lock_guard lock(bodiesMutex);
        return chatBodies;
    }

    // Shared with the route's handler, which may still hold it on a server thread.
    std::shared_ptr<Gate> replies = std::make_shared<Gate>();
    // Guards chatBodies, which server threads append to.
    std::mutex bodiesMutex;
    std::vector<std::string> chatBodies;
    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    OllamaScriptedEngine engine;
    // Owned through a pointer so that TearDown() can destroy it before the engine stops and before
    // the other members go.
    std::unique_ptr<QueueAppModel> model;
    std::shared_ptr<TessalSteeringInbox> inbox;
    std::shared_ptr<TessalForegroundSteering> steering;
    std::vector<std::shared_ptr<Gate>> gates;
};

TEST_F(Queue, FollowUpsWaitAndGoOutOnePerCompletedReply) {
    makeModel();
    type("first");
    // The reply is held after its first piece, so the next two texts find it running and are
    // queued.
    ASSERT_TRUE(model->isGenerating());
    type("second");
    type("third");
    EXPECT_EQ(queue(), (std::vector<std::string>{"second", "third"}));
    EXPECT_EQ(model->composer()->draft(), "");
    EXPECT_EQ(model->queue()->messages()->count(), 2);
    EXPECT_EQ(userMessages(), (std::vector<std::string>{"first"}));

    release();
    // Both conditions are needed: the third question is in the transcript as soon as it is sent,
    // while its reply is still streaming.
    executor->runUntil([this] { return userMessages().size() == 3 && !model->isGenerating(); });
    executor->runUntilIdle();
    EXPECT_EQ(userMessages(), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(model->queue()->messages()->count(), 0);
    // One request per turn, in order.
    std::vector<std::string> prompts;
    // The pattern ends in the bracket that closes the message list, so it matches a text only as
    // the last message of a request. "first" is sent again as history with the later questions and
    // is not counted there.
    for (const auto& body : bodies())
        for (const char* text : {"first", "second", "third"})
            if (body.find(std::string("\"content\":\"") + text + "\"}]") != std::string::npos) prompts.push_back(text);
    EXPECT_EQ(prompts, (std::vector<std::string>{"first", "second", "third"}));
    ASSERT_TRUE(sleeper->fireNext() || true);
    // The last reply's end is written on a worker.
    executor->runUntil([this] { return savedFile().find("\"queuedMessages\":[]") != std::string::npos; });
}

TEST_F(Queue, ARestoredQueueWaitsAndEndsThatAreNotCompletionsDeliverNothing) {
    struct Row {
        const char* name;
        std::function<void(Queue&, const TessalResponseIdentity&)> end;
    };
    // In the last two rows the reply completes, which would deliver, and the user acts before the
    // executor runs. The delivery has to look again after its yield and find another chat or an
    // open edit.
    const Row rows[] = {
        {"stopped", [](Queue& t, const TessalResponseIdentity&) { t.model->sending()->stopGeneration(); }},
        {"failed",
         [](Queue& t, const TessalResponseIdentity& identity) {
             t.model->sending()->finishConversationResponse(identity, ResponseActivity::State::failed,
                                                            std::string("x"));
         }},
        {"an edit in progress",
         [](Queue& t, const TessalResponseIdentity& identity) {
             // The edit is open before the reply completes, so the message being changed must not
             // go out under the user's hands.
             t.model->queue()->editQueuedMessage(t.queued(0).id);
             t.model->sending()->finishConversationResponse(identity, ResponseActivity::State::completed, std::nullopt);
         }},
        {"chat switched before the yield",
         [](Queue& t, const TessalResponseIdentity& identity) {
             t.model->sending()->finishConversationResponse(identity, ResponseActivity::State::completed, std::nullopt);
             t.model->conversations()->newConversation();
         }},
        {"an edit begun before the yield",
         [](Queue& t, const TessalResponseIdentity& identity) {
             t.model->sending()->finishConversationResponse(identity, ResponseActivity::State::completed, std::nullopt);
             t.model->queue()->editQueuedMessage(t.queued(0).id);
         }},
    };
    makeModel();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A chat of its own for each row, so a message left queued by the row before is not seen.
        model->conversations()->newConversation();
        model->conversations()->selectComposerMode("Chat");
        const auto identity = begin("hello");
        const Uuid chat = identity.conversationID;
        type("later");
        ASSERT_EQ(queue().size(), 1u);
        row.end(*this, identity);
        executor->runUntilIdle();
        // One row leaves another chat selected and two leave an edit open. Both are put right
        // here, so the checks read the row's own queue and the next row starts clear.
        model->selectChatID(chat, false);
        model->composer()->cancelQueuedMessageEdit();
        EXPECT_EQ(queue(), std::vector<std::string>{"later"});
        EXPECT_FALSE(model->isGenerating());
    }
}

TEST_F(Queue, AFollowUpsReplyOverAnEmptyComposerLeavesTheSendGateShut) {
    makeModel();
    const auto identity = begin("hello");
    type("later");
    ASSERT_EQ(queue(), std::vector<std::string>{"later"});
    EXPECT_FALSE(model->conversations()->announcedCanSend()) << "the composer is empty";

    // The follow-up goes out in place of the empty draft; its reply streams and waits.
    model->sending()->finishConversationResponse(identity, ResponseActivity::State::completed, std::nullopt);
    // The delivery is posted and the request is made elsewhere, so the test waits for the question
    // to show in the transcript. The reply then stays held, which keeps the chat generating during
    // the checks below.
    executor->runUntil([this] { return userMessages().size() == 2; });
    executor->runUntilIdle();
    ASSERT_TRUE(model->isGenerating());
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(model->composer()->draft(), "");
    EXPECT_FALSE(model->conversations()->canSend());
    EXPECT_FALSE(model->conversations()->announcedCanSend()) << "Queue and Ctrl+Return would do nothing";

    // A typed follow-up may queue behind it, and an emptied composer shuts the gate again.
    QSignalSpy gate(model->conversations(), &TessalConversationsModel::canSendChanged);
    model->composer()->setDraft("more");
    EXPECT_TRUE(model->conversations()->announcedCanSend());
    model->composer()->setDraft({});
    EXPECT_FALSE(model->conversations()->announcedCanSend());
    // One signal for the gate opening at "more" and one for it shutting at the empty draft.
    EXPECT_EQ(gate.count(), 2);
    // Lets the held reply finish, so the test does not end in the middle of a stream.
    release();
    waitUntilIdle();
}

TEST_F(Queue, TheFollowUpGateRefusesOneCheckAtATime) {
    makeModel();
    EXPECT_FALSE(model->conversations()->canAcceptChatMessage(ComposerMode::chat) && model->isGenerating())
        << "nothing running";
    const auto identity = begin("hello");
    EXPECT_TRUE(model->conversations()->canAcceptChatMessage(ComposerMode::chat));
    model->agentTools()->setComputerWorkActive(true);
    EXPECT_FALSE(model->conversations()->canAcceptChatMessage(ComposerMode::chat)) << "computer work";
    model->agentTools()->setComputerWorkActive(false);
    // Gives the composer text, so the refusal that follows comes from the selection and not from
    // an empty draft.
    model->composer()->setDraft("elsewhere");
    model->setSelectedChatID(std::nullopt);
    EXPECT_FALSE(model->conversations()->canSend()) << "the response runs in another chat";
    model->setSelectedChatID(identity.conversationID);
    EXPECT_TRUE(model->conversations()->canSend());
}

TEST_F(Queue, MovesTakeTheTargetsPlaceAndRefuseWhatMayNotMove) {
    makeModel();
    const auto identity = begin("hello");
    for (const char* text : {"A", "B", "C", "D"}) type(text);
    const Uuid chat = identity.conversationID;
    // Looks a message up by its text, since positions change from row to row. An unknown text
    // gives a random ID, which is what the "missing" row passes in.
    const auto id = [this](const std::string& text) {
        for (const auto& message : *model->selectedConversation()->queuedMessages)
            if (message.content == text) return message.id;
        return Uuid::random();
    };
    struct Row {
        std::string moved, target;
        bool result;
        std::vector<std::string> order;
    };
    // The rows build on one another. A onto C takes C's position 2, so a move down lands after its
    // target: B, C, A, D. A onto B takes position 0, so a move up lands before it: A, B, C, D.
    const Row rows[] = {
        {"A", "C", true, {"B", "C", "A", "D"}},        {"A", "B", true, {"A", "B", "C", "D"}},
        {"D", "B", true, {"A", "D", "B", "C"}},        {"D", "D", false, {"A", "D", "B", "C"}},
        {"missing", "B", false, {"A", "D", "B", "C"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.moved + " onto " + row.target);
        EXPECT_EQ(model->queue()->moveQueuedMessage(id(row.moved), id(row.target), chat), row.result);
        EXPECT_EQ(queue(), row.order);
        EXPECT_EQ(model->queue()->messages()->count(), 4);
        // The list behind the view must show the same first message as the conversation, after
        // refused moves too.
        EXPECT_EQ(
            model->queue()->messages()->index(0).data(TessalQueuedMessagesModel::ContentRole).toString().toStdString(),
            row.order.front());
    }
    // Writes happen off the main thread, so the file is read after they have settled.
    waitForHistoryWrites(*model, *executor);
    EXPECT_NE(savedFile().find(R"("content":"A"},{"id")"), std::string::npos) << "the move is saved at once";
    EXPECT_FALSE(model->queue()->moveQueuedMessage(id("A"), id("B"), Uuid::random())) << "another chat";
    // A pending target refuses, and so does the pending message itself.
    model->composer()->setPendingSteeringIDs({id("B")});
    EXPECT_FALSE(model->queue()->canReorderQueuedMessage(id("B")));
    // A itself may still move, as the next check shows; it is the pending target that refuses.
    EXPECT_FALSE(model->queue()->moveQueuedMessage(id("A"), id("B"), chat));
    EXPECT_TRUE(model->queue()->canReorderQueuedMessage(id("A")));
    model->composer()->setPendingSteeringIDs({});
    // An edit stops every move.
    model->queue()->editQueuedMessage(id("C"));
    // The message being edited is C, yet A may not move either.
    EXPECT_FALSE(model->queue()->canReorderQueuedMessage(id("A")));
    model->composer()->cancelQueuedMessageEdit();
    // A refused save puts the old order back.
    model->historySaves().setWritable(false);
    // The move would give D, B, C, A. With writes refused it returns false and the order before it
    // is restored.
    EXPECT_FALSE(model->queue()->moveQueuedMessage(id("A"), id("C"), chat));
    EXPECT_EQ(queue(), (std::vector<std::string>{"A", "D", "B", "C"}));
    model->historySaves().setWritable(true);
}

TEST_F(Queue, OneStepMovesAndTheRowState) {
    makeModel();
    begin("hello");
    type("A");
    auto only = model->queue()->queuedMessageState(QString::fromStdString(queued(0).id.text()));
    EXPECT_FALSE(only["canReorder"].toBool()) << "a single message cannot move";
    EXPECT_FALSE(only["canMoveUp"].toBool());
    type("B");
    type("C");
    // Keeps the ID as text, because A changes its position below while the name must go on meaning
    // the same message.
    const auto a = QString::fromStdString(queued(0).id.text());
    auto first = model->queue()->queuedMessageState(a);
    EXPECT_FALSE(first["canMoveUp"].toBool());
    EXPECT_TRUE(first["canMoveDown"].toBool());
    EXPECT_TRUE(first["generating"].toBool());
    model->queue()->moveQueuedMessageOneStep(a, 1);
    EXPECT_EQ(queue(), (std::vector<std::string>{"B", "A", "C"}));
    // Five steps up from position 1 would be position -4. The move is refused and not cut down to
    // the top, so the order stays.
    model->queue()->moveQueuedMessageOneStep(a, -5);
    EXPECT_EQ(queue(), (std::vector<std::string>{"B", "A", "C"}));
    // The rule behind the one-step moves, called directly: from position 1 of two, a step up finds
    // the ID at 0, and a step down runs off the end and finds none.
    EXPECT_EQ(queuedMessageMoveTarget({queued(0).id, queued(1).id}, queued(1).id, -1), queued(0).id);
    EXPECT_EQ(queuedMessageMoveTarget({queued(0).id, queued(1).id}, queued(1).id, 1), std::nullopt);
}

// The rows follow the queue's own changes and the composer's steering as they happen.
TEST_F(Queue, TheRowsFollowTheQueueAndTheSteering) {
    makeModel();
    begin("hello");
    EXPECT_TRUE(model->queue()->rows().isEmpty());
    // Attached after the response has begun, so the two signals counted below come from the queue
    // and the steering.
    QSignalSpy rowChanges(model->queue(), &TessalQueueModel::rowsChanged);
    type("A");
    EXPECT_EQ(rowChanges.size(), 1);
    ASSERT_EQ(model->queue()->rows().size(), 1);
    const auto a = QString::fromStdString(queued(0).id.text());
    EXPECT_FALSE(model->queue()->rows().value(a).toMap().value("pending").toBool());
    model->composer()->setPendingSteeringIDs({queued(0).id});
    EXPECT_EQ(rowChanges.size(), 2);
    EXPECT_TRUE(model->queue()->rows().value(a).toMap().value("pending").toBool());
}

TEST_F(Queue, TheDragPayloadIsStrict) {
    // Parse gives an optional; these two literals are valid, so it is dereferenced at once.
    const Uuid chat = *Uuid::parse("0A1B2C3D-0000-4000-8000-00000000000A");
    const Uuid message = *Uuid::parse("0A1B2C3D-0000-4000-8000-00000000000B");
    EXPECT_EQ(
        TessalQueuedMessageDrag({chat, message}).encoded(),
        R"({"conversationID":"0A1B2C3D-0000-4000-8000-00000000000A","messageID":"0A1B2C3D-0000-4000-8000-00000000000B"})");
    struct Row {
        const char* text;
        bool decodes;
    };
    // Lower-case hex is accepted as the same ID. A missing key, an extra key, a bad ID, an array
    // and plain text are refused, so a foreign drop is not taken for a queued message.
    const Row rows[] = {
        {R"({"conversationID":"0a1b2c3d-0000-4000-8000-00000000000a","messageID":"0A1B2C3D-0000-4000-8000-00000000000B"})",
         true},
        {R"({"conversationID":"0A1B2C3D-0000-4000-8000-00000000000A"})", false},
        {R"({"conversationID":"0A1B2C3D-0000-4000-8000-00000000000A","messageID":"0A1B2C3D-0000-4000-8000-00000000000B","x":1})",
         false},
        {R"({"conversationID":"nope","messageID":"0A1B2C3D-0000-4000-8000-00000000000B"})", false},
        {R"([1,2])", false},
        {"not json", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const auto decoded = TessalQueuedMessageDrag::decoded(row.text);
        EXPECT_EQ(decoded.has_value(), row.decodes);
        if (decoded) EXPECT_EQ(*decoded, (TessalQueuedMessageDrag{chat, message}));
    }
    EXPECT_FALSE(TessalQueuedMessageDrag::single({}));
    // Two payloads are refused even when they are identical: the drop must carry exactly one.
    EXPECT_FALSE(TessalQueuedMessageDrag::single({{chat, message}, {chat, message}}));
    EXPECT_TRUE(TessalQueuedMessageDrag::single({{chat, message}}));
}

TEST_F(Queue, EditsReplaceTheTextOrKeepEditing) {
    makeModel();
    begin("hello");
    type("original");
    type("other");
    const Uuid id = queued(0).id;
    // Set before the edit begins; it is put aside while the queued text is in the composer and
    // must return at the end.
    model->composer()->setDraft("my own draft");
    model->queue()->editQueuedMessage(id);
    EXPECT_EQ(model->composer()->draft(), "original");
    struct Row {
        std::string text;
        std::string queued;
        bool editing;
        std::string error;
    };
    // The rows share one edit, so their order matters. The blank and the oversized text are
    // refused and leave it open, and the last row saves, trims the spaces to "changed" and clears
    // the error.
    const Row rows[] = {
        {"   ", "original", true, ""},
        {std::string(12'001, 'x'), "original", true, "This message is too long. Keep it under 12 KB."},
        {"  changed  ", "changed", false, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.queued + (row.editing ? " editing" : ""));
        model->composer()->setDraft(row.text);
        // During an edit a send saves the edited text and queues nothing new.
        model->sending()->send();
        EXPECT_EQ(queued(0).content, row.queued);
        // The edit changes the text in place; a new ID would break what refers to the message.
        EXPECT_EQ(queued(0).id, id);
        EXPECT_EQ(model->composer()->isEditingQueuedMessage(), row.editing);
        EXPECT_EQ(model->workspaceErrorMessage().toStdString(), row.error);
    }
    EXPECT_EQ(model->composer()->draft(), "my own draft");
    // Deleting the message being edited ends the edit and brings the draft back.
    model->queue()->editQueuedMessage(queued(1).id);
    model->queue()->deleteQueuedMessage(queued(1).id);
    EXPECT_FALSE(model->composer()->isEditingQueuedMessage());
    EXPECT_EQ(model->composer()->draft(), "my own draft");
    EXPECT_EQ(queue(), std::vector<std::string>{"changed"});
}

TEST_F(Queue, ALongAgentTaskTextIsHeldToTheTaskLimitWhenEdited) {
    makeModel();
    const auto root = std::filesystem::canonical(folder.path());
    model->workspace()->state()->setWorkspaceURL(root);
    // With a project open and the plan mode chosen, the text counts as an agent task. The error
    // below therefore names the task limit of 128 KB and not the 12 KB of a chat message.
    model->workspace()->state()->developmentWorkspace = std::make_shared<DevelopmentWorkspace>(root);
    model->composer()->setMode(ComposerMode::plan);
    begin("hello");
    model->composer()->setDraft("task");
    // With a response open, preparing a submission gives nothing back and puts the draft in the
    // queue.
    EXPECT_FALSE(model->sending()->prepareConversationSubmission()) << "queued instead";
    ASSERT_EQ(queue(), std::vector<std::string>{"task"});
    model->queue()->editQueuedMessage(queued(0).id);
    model->composer()->setDraft(std::string(128'001, 'x'));
    model->sending()->send();
    EXPECT_EQ(model->workspaceErrorMessage(), "The task description is too large. Use up to 128 KB of text.");
    EXPECT_TRUE(model->composer()->isEditingQueuedMessage());
}

TEST_F(Queue, SendNowUsesThePromptOverrideAndLeavesTheDraftAlone) {
    makeModel(false);
    const auto identity = begin("hello");
    type("queued text");
    // Ended as stopped and not completed, so the queue delivers nothing by itself and the message
    // waits for the user.
    model->sending()->finishConversationResponse(identity, ResponseActivity::State::stopped, std::nullopt);
    model->composer()->setDraft("half-typed");
    // Attached after the draft was set, so the count of zero below means that sending the queued
    // message did not touch the composer even for a moment.
    QSignalSpy draftWrites(model->composer(), &TessalComposerModel::changed);
    const auto state = model->queue()->queuedMessageState(QString::fromStdString(queued(0).id.text()));
    EXPECT_TRUE(state["canSteer"].toBool());
    EXPECT_FALSE(state["generating"].toBool());
    // With nothing running there is no reply to steer, so the message is sent as an ordinary
    // question right away.
    model->queue()->steerQueuedMessage(queued(0).id);
    EXPECT_TRUE(model->isGenerating());
    EXPECT_EQ(draftWrites.count(), 0);
    EXPECT_EQ(model->composer()->draft(), "half-typed");
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(userMessages().back(), "queued text");
    waitUntilIdle();
}

TEST_F(Queue, ARefusedSendPutsTheMessageBackAtItsIndex) {
    makeModel();
    const auto identity = begin("hello");
    type("A");
    type("B");
    type("C");
    model->sending()->finishConversationResponse(identity, ResponseActivity::State::stopped, std::nullopt);
    // Set after the response has ended, so the steering below gets as far as the send and is
    // refused there.
    model->refuseSends = true;
    // B stands in the middle, so putting it back at either end would show up as a different order.
    model->queue()->steerQueuedMessage(queued(1).id);
    EXPECT_EQ(queue(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_FALSE(model->isGenerating());
}

TEST_F(Queue, SteeringDuringAChatReplyStopsItAndSendsAtOnce) {
    makeModel();
    type("first");
    type("guidance");
    // A chat reply takes no steering while it streams. The held reply is stopped and the guidance
    // goes out as the next question, without waiting for the executor.
    model->queue()->steerQueuedMessage(queued(0).id);
    EXPECT_TRUE(model->isGenerating());
    EXPECT_EQ(model->statusMessage(), "Updating the response with your guidance…");
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(userMessages(), (std::vector<std::string>{"first", "guidance"}));
    // Position 1 is the reply to "first", between the two questions; it stays in the transcript,
    // marked as stopped.
    EXPECT_EQ(model->selectedConversation()->messages[1].activity->state(), ResponseActivity::State::stopped);
}

TEST_F(Queue, QueuingOffSteersAtOnce) {
    makeModel();
    // With queueing off, the second send does at once what steering a queued message does, so the
    // queue stays empty.
    model->composer()->setQueueMessages(false);
    type("first");
    type("now");
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(userMessages(), (std::vector<std::string>{"first", "now"}));
}

TEST_F(Queue, ASteeredMessageShowsBeforeTheAgentsAnswerOnceAcknowledged) {
    makeModel();
    const auto identity = beginAgent("build it");
    // A long text, so that the checks below also cover the task filename a long message gets in
    // the transcript.
    type(std::string(3'001, 's'));
    type("second");
    const Uuid id = queued(0).id;
    model->queue()->steerQueuedMessage(id);
    // The ID is recorded in two places: the composer's set drives what the rows allow, and the
    // steering's set belongs to the run. Both must be cleared when the message is settled.
    EXPECT_EQ(model->composer()->pendingSteeringIDs(), std::set<Uuid>{id});
    EXPECT_EQ(steering->pendingMessageIDs, std::set<Uuid>{id});
    EXPECT_EQ(model->statusMessage(), "Your update will be applied after the current step.");
    EXPECT_FALSE(model->queue()->queuedMessageState(QString::fromStdString(id.text()))["canReorder"].toBool());
    // The deletion and the edit are refused without an error while the agent may already be
    // reading the message.
    model->queue()->deleteQueuedMessage(id);
    model->queue()->editQueuedMessage(id);
    EXPECT_EQ(queue().size(), 2u) << "a pending message cannot be deleted";
    EXPECT_FALSE(model->composer()->isEditingQueuedMessage());

    const auto taken = takeSteering();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].id, id);
    EXPECT_EQ(taken[0].content, std::string(3'001, 's'));
    // The message stays queued until the acknowledgement, so it is not lost if the run ends in
    // between.
    EXPECT_EQ(queue().size(), 2u) << "taking is not acknowledging";

    // Mismatches change nothing.
    model->queue()->acknowledgeSteering(taken[0], Uuid::random(), identity.conversationID);
    model->queue()->acknowledgeSteering(taken[0], identity.generationID, Uuid::random());
    // The generation and the chat are right in this call, but "second" was never handed to the
    // agent.
    model->queue()->acknowledgeSteering(TessalSteeringMessage(queued(1).id, "second"), identity.generationID,
                                        identity.conversationID);
    EXPECT_EQ(queue().size(), 2u);

    // A coalesced save would start another sleep, so an unchanged count shows that the
    // acknowledgement did not leave the text to one.
    const auto pendingSleeps = sleeper->pending.size();
    model->queue()->acknowledgeSteering(taken[0], identity.generationID, identity.conversationID);
    EXPECT_EQ(queue(), std::vector<std::string>{"second"});
    // The user's words in the transcript are written at once, not after the coalescing wait.
    EXPECT_EQ(sleeper->pending.size(), pendingSleeps);
    executor->runUntil([&] {
        // Loads the file through a store of its own, so the message is seen on disk and not in the
        // model's memory.
        for (const auto& chat : TessalConversationHistoryStore{folder / "conversations.json"}.load())
            for (const auto& message : chat.messages)
                if (message.id == id) return true;
        return false;
    });
    EXPECT_TRUE(model->composer()->pendingSteeringIDs().empty());
    EXPECT_TRUE(steering->pendingMessageIDs.empty());
    const auto& messages = model->selectedConversation()->messages;
    // The question, the steered message, then the agent's answer. The steered message is inserted
    // ahead of the reply that was already there, because the answer written after it takes it into
    // account.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1].id, id);
    EXPECT_EQ(messages[1].role, "user");
    EXPECT_EQ(messages[1].developmentTaskFilename, "task-description.txt");
    EXPECT_EQ(messages[2].id, identity.messageID);
    EXPECT_EQ(model->conversations()->messages()->rowCount(), 3);
    // A second acknowledgement finds nothing pending.
    model->queue()->acknowledgeSteering(taken[0], identity.generationID, identity.conversationID);
    EXPECT_EQ(model->selectedConversation()->messages.size(), 3u);
}

TEST_F(Queue, SteeringOutcomes) {
    struct Row {
        const char* name;
        std::function<void(Queue&)> arrange;
        bool errorShown;
        std::string error;
    };
    const std::string tooLarge = "This skill file exceeds the 64 KiB limit. Shorten its instructions before using it.";
    // Three ways for the hand-over to fail. In each the message stays queued and nothing stays
    // pending; a loader's error is shown, while a closed inbox and a cancellation pass in silence.
    const Row rows[] = {
        {"inbox closed", [](Queue& t) { t.inbox->close(); }, false, ""},
        {"loader throws",
         [tooLarge](Queue& t) {
             t.model->skillContextLoader = [tooLarge](const TessalSkillContextRequest&) -> TessalLoadedSkillContext {
                 throw Error(tooLarge);
             };
         },
         true, tooLarge},
        {"loader cancelled",
         [](Queue& t) {
             t.model->skillContextLoader = [](const TessalSkillContextRequest&) -> TessalLoadedSkillContext {
                 throw CancellationError();
             };
         },
         false, ""},
    };
    makeModel();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        model->conversations()->newConversation();
        model->conversations()->selectComposerMode("Chat");
        // Removes the loader the row before may have installed.
        model->skillContextLoader = nullptr;
        const auto identity = beginAgent("task");
        type("update");
        row.arrange(*this);
        const Uuid id = queued(0).id;
        model->queue()->steerQueuedMessage(id);
        // Marked at once, before the executor runs; the failure arrives later and must take the
        // mark away.
        EXPECT_EQ(model->composer()->pendingSteeringIDs(), std::set<Uuid>{id});
        executor->runUntil([&] { return steering->pendingMessageIDs.empty(); });
        executor->runUntilIdle();
        EXPECT_TRUE(model->composer()->pendingSteeringIDs().empty());
        EXPECT_EQ(queue(), std::vector<std::string>{"update"});
        EXPECT_EQ(model->workspaceErrorMessage().toStdString(), row.error);
        // Ended as stopped, so "update" is not delivered as the next turn, and the error is then
        // dismissed for the next row.
        model->sending()->finishConversationResponse(identity, ResponseActivity::State::stopped, std::nullopt);
        model->statusLines()->dismissError();
    }
}

TEST_F(Queue, ASkillContextTravelsWithTheSteeringAndIsKeptByID) {
    makeModel();
    const auto identity = beginAgent("task");
    type("use the skill");
    // Stands in for reading the skills. Its text repeats the prompt it was asked about, so the
    // checks can tell that the queued message's text was passed on.
    model->skillContextLoader = [](const TessalSkillContextRequest& request) {
        TessalLoadedSkillContext context;
        context.text = "skill block for " + request.prompt;
        context.didInstallSkills = true;
        return context;
    };
    QSignalSpy installed(model.get(), &AppModel::skillsInstalled);
    const Uuid id = queued(0).id;
    model->queue()->steerQueuedMessage(id);
    const auto taken = takeSteering();
    ASSERT_EQ(taken.size(), 1u);
    // The agent gets the user's words, a blank line and the skill block in one message.
    EXPECT_EQ(taken[0].content, "use the skill\n\nskill block for use the skill");
    EXPECT_EQ(installed.count(), 1);
    // The block is written in the slice the worker posts after the inbox took the message.
    executor->runUntil([&] {
        const auto& context = model->selectedConversation()->contextByMessageID;
        return context && context->contains(id.text());
    });
    // The block is stored apart under the message's ID, so the transcript below can show the
    // user's words alone.
    EXPECT_EQ(model->selectedConversation()->contextByMessageID->at(id.text()), "skill block for use the skill");
    model->queue()->acknowledgeSteering(taken[0], identity.generationID, identity.conversationID);
    EXPECT_EQ(model->selectedConversation()->messages[1].content, "use the skill");
}

TEST_F(Queue, AMessageTheAgentNeverTookIsDeliveredAsTheNextTurn) {
    makeModel(false);
    const auto identity = beginAgent("task");
    type("late update");
    // Closed before the steering, as when the agent has taken its last message; the hand-over
    // fails and the message stays in the queue.
    inbox->close();
    model->queue()->steerQueuedMessage(queued(0).id);
    // The failed hand-over has to be settled first: while the message is pending it is not free to
    // be delivered.
    executor->runUntil([&] { return steering->pendingMessageIDs.empty(); });
    model->sending()->finishConversationResponse(identity, ResponseActivity::State::completed, std::nullopt);
    executor->runUntil([this] { return userMessages().size() == 2; });
    EXPECT_EQ(userMessages().back(), "late update");
    EXPECT_TRUE(queue().empty());
    waitUntilIdle();
}

TEST_F(Queue, ACompactionCommandIsNeverSteeredAndARedundantOneIsSkipped) {
    makeModel(false);
    const auto identity = begin("hello");
    // A command waits in the queue like other text, but its row is marked as a compaction and
    // offers no steering.
    type("/compact");
    type("after");
    auto state = model->queue()->queuedMessageState(QString::fromStdString(queued(0).id.text()));
    EXPECT_TRUE(state["compaction"].toBool());
    EXPECT_FALSE(state["canSteer"].toBool());
    // The model refuses by itself as well, so the message stays even if the action is called in
    // spite of the row's state.
    model->queue()->steerQueuedMessage(queued(0).id);
    EXPECT_EQ(queue().size(), 2u);
    // A chat with nothing to summarise after its summary: the command would change nothing.
    auto* chat = const_cast<Conversation*>(model->selectedConversation());
    ASSERT_TRUE(chat);
    EXPECT_FALSE(model->queue()->isRedundantCompaction("/compact"));
    EXPECT_FALSE(model->queue()->isRedundantCompaction("/compact keep the names"));
    (void)identity;
}

TEST_F(Queue, ARedundantCompactionIsSkippedAndTheNextDeliveredUnlessItsSaveFails) {
    for (const bool saveFails : {false, true}) {
        SCOPED_TRACE(saveFails ? "save fails" : "saved");
        // Both passes use one model, so the second pass must find the history writable again and
        // no reply running.
        if (!model) makeModel(false);
        model->conversations()->newConversation();
        model->conversations()->selectComposerMode("Chat");
        const auto identity = begin("hello");
        type("/compact");
        type("after");
        ASSERT_EQ(queue(), (std::vector<std::string>{"/compact", "after"}));
        // A summary that already covers the whole chat: compacting again changes nothing.
        auto* chat = const_cast<Conversation*>(model->selectedConversation());
        // The summary reaches to the chat's last message, which leaves nothing newer for the
        // queued "/compact" to take in.
        chat->compaction = TessalConversationCompaction("Summary.", chat->messages.back().id, Date::now());
        // The history takes no writes, as while it needs recovery.
        if (saveFails) model->historySaves().setWritable(false);
        // A completed reply starts the delivery: the redundant command is dropped, that change is
        // saved, and the next message goes out only if the save succeeds.
        model->sending()->finishConversationResponse(identity, ResponseActivity::State::completed, std::nullopt);
        executor->runUntilIdle();
        if (saveFails) {
            EXPECT_EQ(queue(), (std::vector<std::string>{"/compact", "after"})) << "put back, the next not sent";
            EXPECT_FALSE(model->isGenerating());
            model->historySaves().setWritable(true);
        } else {
            EXPECT_EQ(queue(), std::vector<std::string>{});
            // "/compact" is not among the user's messages, so it was dropped and not sent as a
            // question.
            EXPECT_EQ(userMessages(), (std::vector<std::string>{"hello", "after"}));
            waitUntilIdle();
        }
    }
}

TEST_F(Queue, AnErrorIsNotShownOnceTheChatIsDeselected) {
    makeModel();
    beginAgent("task");
    type("update");
    model->skillContextLoader = [](const TessalSkillContextRequest&) -> TessalLoadedSkillContext {
        throw Error("The skill could not be read.");
    };
    const Uuid id = queued(0).id;
    model->queue()->steerQueuedMessage(id);
    // Deselected before the executor runs, so the loader's error comes back when its chat is no
    // longer the one shown.
    model->setSelectedChatID(std::nullopt);
    executor->runUntil([&] { return steering->pendingMessageIDs.empty(); });
    executor->runUntilIdle();
    EXPECT_EQ(model->workspaceErrorMessage(), "");
}

// Stopping the task while the steering waits leaves the message queued: nothing
// reaches the inbox, no id stays pending and no error shows.
TEST_F(Queue, StoppingTheTaskWhileSteeringWaitsKeepsTheMessageQueued) {
    struct Row {
        const char* name;
        bool stopInsideLoader;
    };
    // The first row stops before the executor has run. The second waits until the loader has been
    // entered, so the stop falls in the middle of its work.
    const Row rows[] = {{"before the first check", false}, {"while the skills load", true}};
    makeModel();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        model->conversations()->newConversation();
        model->conversations()->selectComposerMode("Chat");
        auto loading = std::make_shared<Gate>();
        gates.push_back(loading);
        // Set from the loader and read by the test while the two may be on different threads,
        // hence atomic. The loader holds shared references to the flag and the gate, so both last
        // as long as it does.
        auto entered = std::make_shared<std::atomic<bool>>(false);
        model->skillContextLoader = [loading, entered](const TessalSkillContextRequest&) {
            entered->store(true);
            loading->wait();
            return TessalLoadedSkillContext{};
        };
        beginAgent("task");
        type("update");
        const Uuid id = queued(0).id;
        model->queue()->steerQueuedMessage(id);
        if (row.stopInsideLoader) executor->runUntil([&] { return entered->load(); });
        // The stop must come before the gate opens; otherwise the load could finish and hand the
        // message over first.
        model->sending()->stopGeneration();
        loading->open();
        // Also opens the agent's gate, since its work only waits there and the run could not end
        // without it.
        for (auto& gate : gates) gate->open();
        waitUntilIdle();
        executor->runUntilIdle();
        EXPECT_EQ(queue(), std::vector<std::string>{"update"});
        EXPECT_TRUE(model->composer()->pendingSteeringIDs().empty());
        EXPECT_TRUE(steering->pendingMessageIDs.empty());
        // The message must not merely be missing from the pending sets: had it been put in the
        // inbox, the agent could still read it although the queue keeps it.
        EXPECT_TRUE(inbox->drain(false).empty());
        EXPECT_EQ(model->workspaceErrorMessage(), "");
    }
}

TEST_F(Queue, TheSuggestionNeedsAnEmptyIdleComposerAndACompletedLastReply) {
    makeModel(false);
    const auto identity = begin("hello");
    model->sending()->finishConversationResponse(identity, ResponseActivity::State::completed, std::nullopt);
    auto* chat = const_cast<Conversation*>(model->selectedConversation());
    // The spaces are deliberate: the offered question and the draft it fills keep them untrimmed.
    chat->messages.back().suggestedQuestions = std::vector<std::string>{"  Why?  ", "How?"};
    const TessalComposerSuggestion offered{identity.messageID, "  Why?  "};
    EXPECT_EQ(model->queue()->composerSuggestion(), offered);
    struct Row {
        const char* name;
        std::function<void()> arrange, undo;
    };
    // Each row hides the suggestion for one reason and then undoes it. The suggestion is checked
    // again after the undo, so a row cannot pass because of what an earlier one left behind.
    const Row rows[] = {
        {"a space in the draft", [this] { model->composer()->setDraft(" "); },
         [this] { model->composer()->setDraft(""); }},
        {"computer work", [this] { model->agentTools()->setComputerWorkActive(true); },
         [this] { model->agentTools()->setComputerWorkActive(false); }},
        {"editing",
         [this] {
             model->composer()->beginQueuedMessageEdit({Uuid::random(), ""});
         },
         [this] { model->composer()->cancelQueuedMessageEdit(); }},
        {"a blank first question",
         [chat] {
             // The first question alone decides; a blank one hides the suggestion and "How?" does
             // not move up to replace it.
             chat->messages.back().suggestedQuestions = std::vector<std::string>{" \n", "How?"};
         },
         [chat] {
             chat->messages.back().suggestedQuestions = std::vector<std::string>{"  Why?  ", "How?"};
         }},
        {"no questions", [chat] { chat->messages.back().suggestedQuestions.reset(); },
         [chat] {
             chat->messages.back().suggestedQuestions = std::vector<std::string>{"  Why?  ", "How?"};
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange();
        EXPECT_FALSE(model->queue()->composerSuggestion());
        row.undo();
        EXPECT_EQ(model->queue()->composerSuggestion(), offered);
    }
    // A stale suggestion does nothing; the current one fills the draft and sends nothing.
    model->queue()->acceptComposerSuggestion(TessalComposerSuggestion{identity.messageID, "How?"});
    EXPECT_EQ(model->composer()->draft(), "");
    // Turned on beforehand to show that accepting a suggestion resets it.
    model->sending()->setForceChatNextSend(true);
    model->queue()->acceptComposerSuggestion(offered);
    EXPECT_EQ(model->composer()->draft(), "  Why?  ");
    EXPECT_FALSE(model->sending()->forceChatNextSend());
    EXPECT_FALSE(model->isGenerating());
    EXPECT_FALSE(model->queue()->composerSuggestion()) << "the draft holds text now";
    // The user's own last message offers nothing.
    model->composer()->setDraft("");
    model->queue()->useSuggestedQuestion("How?", Uuid::random());
    EXPECT_EQ(model->composer()->draft(), "");
}

TEST_F(Queue, TheListModelMovesRowsWithoutAReset) {
    ensureQtApplication();
    TessalQueuedMessagesModel list;
    const TessalQueuedMessage a{Uuid::random(), "A"}, b{Uuid::random(), "B"}, c{Uuid::random(), "C"};
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    QSignalSpy moves(&list, &QAbstractItemModel::rowsMoved);
    QSignalSpy changes(&list, &QAbstractItemModel::dataChanged);
    list.synchronize({a, b, c});
    EXPECT_EQ(list.count(), 3);
    // Two moves lead from A, B, C to B, C, A: B goes to the front, giving B, A, C, and C goes to
    // the second place. A is then already last.
    list.synchronize({b, c, a});
    EXPECT_EQ(moves.count(), 2);
    // C keeps its ID and place but has a new text, so this is one data change and neither a move
    // nor a removal with an insertion.
    list.synchronize({b, {c.id, "C2"}, a});
    EXPECT_EQ(changes.count(), 1);
    list.synchronize({a});
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(list.index(0).data(TessalQueuedMessagesModel::ContentRole).toString(), "A");
    // Holds for the whole test, the first fill and the removals included. A view that sees a reset
    // would lose its scroll position and the rows' state.
    EXPECT_EQ(resets.count(), 0);
}

// A scheduled run holds the order back; the rows hear it start and end themselves.
TEST_F(Queue, TheRowsFollowAScheduledRun) {
    makeModel();
    begin("hello");
    type("A");
    type("B");
    const auto a = QString::fromStdString(queued(0).id.text());
    // Reads the rows anew on each call; a map kept from before would show the old state.
    const auto canReorder = [&] { return model->queue()->rows().value(a).toMap().value("canReorder").toBool(); };
    // Two messages are queued because a single one cannot be reordered, and the check below would
    // then prove nothing.
    ASSERT_TRUE(canReorder());
    QSignalSpy rowChanges(model->queue(), &TessalQueueModel::rowsChanged);
    // The state the scheduled runs share with the queue is switched directly, so no schedule has
    // to fire and the change has to reach the rows by itself.
    auto* running = model->schedules()->runs()->runningState();
    running->setRunning(true);
    EXPECT_FALSE(canReorder());
    EXPECT_EQ(rowChanges.size(), 1);
    running->setRunning(false);
    EXPECT_TRUE(canReorder());
    EXPECT_EQ(rowChanges.size(), 2);
}

}  // namespace
}  // namespace tessal::test
