/*
 * Tests the queue model with real collaborators (composer, chat list, foreground run, quit and
 * scheduled state) and a fake host for sends and saves. A draft passes through the model into the
 * chat's queued messages, and a delivered one comes out through the host's sendQueued, which by
 * default begins the next run. Tests call begin() before they queue, because a draft is taken only
 * behind a running reply. Delivery is posted to the manual executor, so they drain it before
 * looking at what was sent.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>

#include "ModelDomain/Chat/ChatMessage.h"
#include "Platform/Date.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Handoff/TessalChatHandoffFlow.h"
#include "TessalApp/Queue/TessalQueueModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

// The queue model over a stand-in of the application: one selected chat, a send that
// starts a run when asked to, and a history whose saves may fail.

namespace tessal::test {
namespace {

// The flags set what the host answers, and the counters and the list of sent prompts record what
// the model asked of it.
class FakeHost : public TessalQueueHost {
public:
    bool scheduledExecuting = false;
    bool savesSucceed = true;
    bool acceptsMessages = true;
    int saves = 0;
    int saveRequests = 0;
    std::vector<std::string> sent;
    // Left empty, a send is recorded but starts no run, which is how a test plays a send that came
    // to nothing.
    std::function<void(const std::string&)> onSend;
    std::string draft;

    // The history's saves of `chats`, counted.
    void keepHistoryOf(TessalChatList& chats) {
        // The second callback counts requests for a coalesced save. The third is the immediate
        // write, and its result decides whether the model keeps a change or rolls it back.
        chats.setSaves({[](const Uuid&) {}, [this] { ++saveRequests; },
                        [this] {
                            // Counted before the result is given, so this is the number of
                            // attempts, failed ones included.
                            ++saves;
                            return savesSucceed;
                        }});
    }

    bool isScheduledTaskExecuting() const override { return scheduledExecuting; }
    bool canAcceptCompactionCommand() const override { return true; }
    bool canAcceptChatMessage(ComposerMode) const override { return acceptsMessages; }
    void sendQueued(const std::string& prompt) override {
        // Recorded ahead of the hook, so the prompt is listed even where no run follows.
        sent.push_back(prompt);
        if (onSend) onSend(prompt);
    }
    void stopGeneration() override {}
    std::string draftPrompt() const override { return draft; }
    std::optional<std::string> promptLengthError(const std::string& prompt,
                                                 const std::string& fallback) const override {
        // A tiny limit that short test texts can pass: 20 characters are fine, 21 are refused. The
        // caller's own fallback text is handed back, so the error a test sees is worded by the
        // queue model.
        return prompt.size() > 20 ? std::optional<std::string>(fallback) : std::nullopt;
    }
    std::optional<std::string> linkedChatContext(std::string_view, const Uuid&) const override { return std::nullopt; }
    TessalSkillContextRequest skillContextRequest(const std::string& prompt, ComposerMode mode) const override {
        return {prompt, {}, std::nullopt, mode, {}};
    }
    SkillContextLoader skillLoader() const override { return nullptr; }
    void announceInstalledSkills() override {}
};

class QueueModel : public ::testing::Test {
public:
    void SetUp() override {
        ensureQtApplication();
        host.keepHistoryOf(chats);
        Conversation chat;
        chat.id = Uuid::random();
        chats.items() = {chat};
        // Selected after the chat is in the list, so the selection names a chat that can be found.
        chats.setSelectedID(chat.id);
        // A send starts a reply in the chat, as the pipeline does.
        host.onSend = [this](const std::string&) { begin(); };
    }
    void TearDown() override {
        // The send hook may have begun a run that the test did not end.
        if (run->activeResponse()) run->complete(run->activeResponse()->generationID);
        executor->runUntilIdle();
    }

    // Goes by position and not by selection, so the chat stays within reach while a test selects
    // another ID or none.
    Conversation& chat() { return chats.items().front(); }
    const Conversation& chat() const { return chats.chats().front(); }
    // The error line as it reads now.
    std::optional<std::string> errorMessage() const {
        const auto shown = statusLines.shownError();
        return shown ? std::optional(shown->text()) : std::nullopt;
    }
    // The generation and reply IDs are new on each call, and the reply ID names no message in the
    // chat; the run alone makes the chat count as generating.
    void begin() { run->begin({Uuid::random(), chat().id, Uuid::random()}, std::nullopt); }
    void end() {
        // Needs an active run, since the response is dereferenced unchecked. Ending the run here
        // delivers nothing by itself: the tests call finishQueuedMessageRun() for that.
        run->complete(run->activeResponse()->generationID);
        executor->runUntilIdle();
    }
    void queue(const std::vector<std::string>& prompts) {
        for (const auto& prompt : prompts) model.queueDraft(prompt);
    }
    std::vector<std::string> contents() const {
        std::vector<std::string> texts;
        // A chat without a queue and one with an empty queue both read as an empty list.
        if (chat().queuedMessages)
            for (const auto& message : *chat().queuedMessages) texts.push_back(message.content);
        return texts;
    }
    // Refers into the queue without a bounds check; copy the ID if it must outlive a move or a
    // deletion.
    const Uuid& idAt(std::size_t index) const { return (*chat().queuedMessages)[index].id; }

    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
    TessalComposerModel composer{nullptr};
    TessalChatHandoffFlow handoff;
    TessalAgentToolsModel computerWork;
    TessalChatList chats;
    TessalQuitState quitState;
    TessalStatusLines statusLines;
    FakeHost host;
    TessalScheduledRunState scheduledRun;
    // Comes last because it holds on to the members above, which must be built before it and
    // outlive it.
    TessalQueueModel model{
        host, {executor, &chats, &quitState, &statusLines, &composer, run, &handoff, &computerWork, scheduledRun}};
};

TEST_F(QueueModel, ADraftQueuesOnlyBehindTheSelectedChatsReply) {
    composer.setDraft("too early");
    model.queueDraft("too early");
    EXPECT_TRUE(contents().empty()) << "nothing runs";

    // From here on a reply runs in the selected chat, so what refuses a draft in the rows below is
    // the row's own block.
    begin();
    EXPECT_TRUE(model.canAcceptFollowUp());
    model.queueDraft("first");
    EXPECT_EQ(contents(), std::vector<std::string>{"first"});
    EXPECT_EQ(model.messages()->count(), 1);
    EXPECT_EQ(composer.draft(), "");
    // What the user typed is written at once, as a sent question is, never left to the
    // coalesced save a kill could beat.
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.saveRequests, 0);

    struct Row {
        const char* name;
        std::function<void()> block;
        std::function<void()> unblock;
    };
    const Row rows[] = {
        {"a scheduled run", [&] { host.scheduledExecuting = true; }, [&] { host.scheduledExecuting = false; }},
        {"computer work", [&] { computerWork.setComputerWorkActive(true); },
         [&] { computerWork.setComputerWorkActive(false); }},
        {"another chat selected", [&] { chats.setSelectedID(Uuid::random()); },
         [&] { chats.setSelectedID(chat().id); }},
        // A quit never ends, so it comes last.
        {"quitting", [&] { quitState.beginQuit(); }, [] {}},
    };
    // The row's name doubles as the draft, so a message that slipped through would show in the
    // queue which block failed to hold.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.block();
        EXPECT_FALSE(model.canAcceptFollowUp());
        model.queueDraft(row.name);
        row.unblock();
        // Read after the block is lifted, which shows the draft was refused and not merely held
        // back until then.
        EXPECT_EQ(contents(), std::vector<std::string>{"first"});
    }
}

TEST_F(QueueModel, ACompletedReplySendsTheFirstMessageAfterOneYield) {
    begin();
    queue({"one", "two"});
    end();
    // False stands for a reply that was stopped or failed; the executor is drained to show that
    // nothing was posted for later either.
    model.finishQueuedMessageRun(false);
    executor->runUntilIdle();
    EXPECT_TRUE(host.sent.empty()) << "a reply that did not complete sends nothing";

    model.finishQueuedMessageRun(true);
    EXPECT_TRUE(host.sent.empty()) << "the finishing code runs to its end first";
    executor->runUntilIdle();
    // "one" has left the queue for the host, whose hook began a new run, and "two" waits behind
    // that run.
    EXPECT_EQ(host.sent, std::vector<std::string>{"one"});
    EXPECT_EQ(contents(), std::vector<std::string>{"two"});
    EXPECT_TRUE(run->isGenerating());

    // A send that starts nothing puts the message back in its place.
    end();
    host.onSend = nullptr;
    model.finishQueuedMessageRun(true);
    executor->runUntilIdle();
    // "two" now appears twice: among the sent prompts, since the host was asked, and in the queue,
    // since no run began and the model put it back.
    EXPECT_EQ(host.sent, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(contents(), std::vector<std::string>{"two"});

    // A stop before the yield cancels the delivery.
    model.finishQueuedMessageRun(true);
    model.stopQueuedMessageDelivery();
    executor->runUntilIdle();
    // The two sends from before; a delivery that survived the stop would have sent "two" again and
    // made three.
    EXPECT_EQ(host.sent.size(), 2u);
}

TEST_F(QueueModel, MovesRefuseOtherChatsAndRollBackAFailedSave) {
    begin();
    queue({"a", "b", "c"});
    // Copied, because the moves below change what stands at these positions.
    const Uuid a = idAt(0), c = idAt(2);
    // Moving c onto a gives it a's place and pushes the others down: a, b, c becomes c, a, b.
    EXPECT_TRUE(model.moveQueuedMessage(c, a, chat().id));
    EXPECT_EQ(contents(), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_FALSE(model.moveQueuedMessage(c, a, Uuid::random()));
    EXPECT_FALSE(model.moveQueuedMessage(c, c, chat().id));

    host.savesSucceed = false;
    // The move would give a, c, b. The failed write makes the model return false and restore c, a,
    // b.
    EXPECT_FALSE(model.moveQueuedMessage(a, c, chat().id));
    EXPECT_EQ(contents(), (std::vector<std::string>{"c", "a", "b"})) << "the saved order stays";
    host.savesSucceed = true;

    // One step down from position 1 of c, a, b swaps a with b.
    model.moveQueuedMessageOneStep(QString::fromStdString(a.text()), 1);
    EXPECT_EQ(contents(), (std::vector<std::string>{"c", "b", "a"}));
    // c is first of three, so it can go down but not up. The run from begin() still goes on, hence
    // "generating".
    const QVariantMap first = model.queuedMessageState(QString::fromStdString(c.text()));
    EXPECT_FALSE(first.value("canMoveUp").toBool());
    EXPECT_TRUE(first.value("canMoveDown").toBool());
    EXPECT_TRUE(first.value("generating").toBool());

    // Marks c as being handed to the running agent; until that is cleared the message may be
    // neither moved nor deleted.
    composer.setPendingSteeringIDs({c});
    EXPECT_FALSE(model.canReorderQueuedMessage(c));
    model.deleteQueuedMessage(c);
    EXPECT_EQ(contents().size(), 3u) << "a message being applied stays";
    composer.setPendingSteeringIDs({});
    // The same deletion through the overload that takes the ID as text, now that nothing is
    // pending.
    model.deleteQueuedMessage(QString::fromStdString(c.text()));
    EXPECT_EQ(contents(), (std::vector<std::string>{"b", "a"}));
}

TEST_F(QueueModel, AnEditKeepsTheUsersDraftAndRefusesALongText) {
    begin();
    queue({"queued"});
    const Uuid id = idAt(0);
    // Beginning the edit puts the queued text in the composer and sets this draft aside; it must
    // come back when the edit is saved.
    composer.setDraft("mine");
    model.editQueuedMessage(id);
    ASSERT_TRUE(composer.isEditingQueuedMessage());
    EXPECT_EQ(composer.draft(), "queued");

    // The model reads the edited text from the host's draftPrompt(), not from the composer. At 29
    // characters it passes the fake's limit of 20, while the error still speaks of 12 KB because
    // that is the model's own wording.
    host.draft = "a text far longer than twenty";
    const int saves = host.saves;
    model.saveQueuedMessageEdit();
    EXPECT_EQ(errorMessage(), "This message is too long. Keep it under 12 KB.");
    EXPECT_EQ(contents(), std::vector<std::string>{"queued"});
    // The text is checked before anything is written, so the refusal costs no save.
    EXPECT_EQ(host.saves, saves);

    host.draft = "edited";
    const int requests = host.saveRequests;
    model.saveQueuedMessageEdit();
    EXPECT_EQ(contents(), std::vector<std::string>{"edited"});
    EXPECT_EQ(host.saves, saves + 1) << "the edited text is written at once";
    EXPECT_EQ(host.saveRequests, requests);
    EXPECT_FALSE(composer.isEditingQueuedMessage());
    EXPECT_EQ(composer.draft(), "mine");
    // A successful save also clears the error the refused one left.
    EXPECT_FALSE(errorMessage());
}

TEST_F(QueueModel, TheSuggestionIsTheLastCompletedRepliesFirstQuestion) {
    ResponseActivity activity(Date::now());
    // The reply counts as completed through its activity's state; its text plays no part in that.
    activity.finish(ResponseActivity::State::completed, Date::now());
    ChatMessage reply(Uuid::random(), TessalChatMessageRole::assistant, "Done.", activity);
    reply.suggestedQuestions = std::vector<std::string>{"Why?", "How?"};
    // Put straight into the chat without an announcement, so the call below has to work from the
    // chat as it stands.
    chat().messages.push_back(reply);
    const auto suggestion = model.composerSuggestion();
    ASSERT_TRUE(suggestion);
    EXPECT_EQ(suggestion->text, "Why?");
    EXPECT_EQ(model.composerSuggestionState().value("messageID").toString().toStdString(), reply.id.text());

    // "How?" does belong to this reply, but the second question is not the one on offer.
    model.acceptComposerSuggestion(QStringLiteral("How?"), QString::fromStdString(reply.id.text()));
    EXPECT_EQ(composer.draft(), "") << "only the offered question is accepted";
    // The reply's ID is right here, but the text is none of its questions.
    model.useSuggestedQuestion("Elsewhere?", reply.id);
    EXPECT_EQ(composer.draft(), "");
    model.acceptComposerSuggestion(QStringLiteral("Why?"), QString::fromStdString(reply.id.text()));
    EXPECT_EQ(composer.draft(), "Why?");
    EXPECT_FALSE(model.composerSuggestion()) << "a draft hides it";
}

// The rows' states and the suggestion are announced once per change, never for a refresh
// that leaves them as they were.
TEST_F(QueueModel, TheRowsAndTheSuggestionAreAnnouncedOnlyWhenTheyChange) {
    // Both spies are attached before the run begins, so whatever is announced from the start is
    // counted.
    QSignalSpy rowChanges(&model, &TessalQueueModel::rowsChanged);
    QSignalSpy suggestionChanges(&model, &TessalQueueModel::suggestionChanged);
    EXPECT_TRUE(model.rows().isEmpty());
    EXPECT_EQ(model.suggestion().value("text").toString(), QString());
    begin();
    queue({"one", "two"});
    // The model follows the queue and the composer itself: each queued message was told.
    const auto queued = rowChanges.size();
    // At least one per queued message. The start of the run may add its own, so the checks below
    // count from this value instead of a fixed number.
    EXPECT_GE(queued, 2);
    model.refresh();
    model.refresh();
    EXPECT_EQ(rowChanges.size(), queued);
    // The chat has no completed reply with questions, so the suggestion stays empty throughout.
    EXPECT_EQ(suggestionChanges.size(), 0);
    const auto first = QString::fromStdString(idAt(0).text());
    ASSERT_EQ(model.rows().size(), 2);
    EXPECT_FALSE(model.rows().value(first).toMap().value("pending").toBool());
    // No refresh() is called: the composer's change alone must reach the rows.
    composer.setPendingSteeringIDs({idAt(0)});
    EXPECT_EQ(rowChanges.size(), queued + 1);
    model.refresh();
    EXPECT_EQ(rowChanges.size(), queued + 1);
    EXPECT_TRUE(model.rows().value(first).toMap().value("pending").toBool());
}

// The rows and the suggestion follow their inputs among the queue's own collaborators, with
// no application around them: each change below hides the offered question at once.
TEST_F(QueueModel, TheSuggestionFollowsEachOfItsInputsByItself) {
    struct Row {
        const char* name;
        std::function<void(QueueModel&)> change;
    };
    // The changes take the fixture as an argument and do not capture this test's own, because each
    // row runs on a fixture made for it.
    const std::vector<Row> rows = {
        {"a keystroke in the draft", [](QueueModel& test) { test.composer.setDraft("W"); }},
        {"a reply that starts", [](QueueModel& test) { test.begin(); }},
        {"computer work that starts", [](QueueModel& test) { test.computerWork.setComputerWorkActive(true); }},
        {"a scheduled run that starts", [](QueueModel& test) { test.scheduledRun.setRunning(true); }},
        {"the quit", [](QueueModel& test) { test.quitState.beginQuit(); }},
        {"another chat selected", [](QueueModel& test) { test.chats.setSelectedID(std::nullopt); }},
        {"a queued message's edit",
         [](QueueModel& test) {
             test.composer.beginQueuedMessageEdit({Uuid::random(), "Edited"});
         }},
        {"the reply's question removed",
         [](QueueModel& test) {
             // The field is changed in place, which tells nobody; announce() is what lets the
             // model hear of it.
             test.chat().messages.back().suggestedQuestions.reset();
             test.chats.announce();
         }},
    };
    ResponseActivity activity(Date::now());
    activity.finish(ResponseActivity::State::completed, Date::now());
    ChatMessage reply(Uuid::random(), TessalChatMessageRole::assistant, "Done.", activity);
    reply.suggestedQuestions = std::vector<std::string>{"Why?"};
    // The fixture is abstract until TestBody() is defined, so an empty one allows it to be created
    // by hand. GoogleTest does not run such an object, which is why SetUp() and TearDown() are
    // called explicitly below.
    struct Fresh : QueueModel {
        void TestBody() override {}
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture per row, since some changes, the quit above all, cannot be undone for the
        // next.
        Fresh test;
        test.SetUp();
        test.chat().messages.push_back(reply);
        // Shows the question on offer first, so the empty text after the change is a real
        // difference and not the starting state.
        ASSERT_EQ(test.model.suggestion().value("text").toString(), "Why?");
        QSignalSpy suggestionChanges(&test.model, &TessalQueueModel::suggestionChanged);
        row.change(test);
        // Exactly one announcement, without a refresh() from the test.
        EXPECT_EQ(suggestionChanges.size(), 1);
        EXPECT_EQ(test.model.suggestion().value("text").toString(), QString());
        test.TearDown();
    }
}

// The list and the rows follow the selection and the chats' changes by themselves.
TEST_F(QueueModel, TheListFollowsTheSelectionByItself) {
    begin();
    queue({"one"});
    QSignalSpy rowChanges(&model, &TessalQueueModel::rowsChanged);
    ASSERT_EQ(model.rows().size(), 1);
    // The chat keeps its queue; the model shows nothing because no chat is selected.
    chats.setSelectedID(std::nullopt);
    EXPECT_EQ(model.messages()->rowCount(), 0);
    EXPECT_TRUE(model.rows().isEmpty());
    EXPECT_EQ(rowChanges.size(), 1);
    // The same queued message comes back with the selection, so deselecting removed it from view
    // and not from the chat.
    chats.setSelectedID(chat().id);
    EXPECT_EQ(model.messages()->rowCount(), 1);
    EXPECT_EQ(model.rows().size(), 1);
}

// Each saved change of the queue is announced once, so that what derives from it reads it
// again; a refused change announces nothing.
TEST_F(QueueModel, EachSavedChangeOfTheQueueIsAnnouncedOnce) {
    QSignalSpy saved(&model, &TessalQueueModel::savedStateChanged);
    begin();
    queue({"a", "b"});
    // One announcement per queued message.
    EXPECT_EQ(saved.size(), 2);
    // The random chat ID gets the move refused, and the count stays at two.
    EXPECT_FALSE(model.moveQueuedMessage(idAt(0), idAt(1), Uuid::random()));
    EXPECT_EQ(saved.size(), 2);
    EXPECT_TRUE(model.moveQueuedMessage(idAt(1), idAt(0), chat().id));
    EXPECT_EQ(saved.size(), 3);
    model.deleteQueuedMessage(idAt(0));
    EXPECT_EQ(saved.size(), 4);
    // The queue went from a, b to b, a by the move, and the deletion at position 0 then removed b.
    EXPECT_EQ(contents(), std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace tessal::test
