/*
 * Runs side chats end to end through a whole application model, over a temporary folder holding
 * conversations.json and a scripted engine that answers /api/tags and /api/chat. A test hands its
 * conversations to start(), creates a side chat with newSideChat and then drives the session that
 * the windows model keeps for it. Answers and history writes happen on other threads, and their
 * results reach the model through the hand-driven executor, so a test pumps it with runUntil or
 * runUntilIdle before it looks. Order matters at both ends: the chats are on disk before the model
 * is built, and held streams are released before teardown waits for runs.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Platform/StoragePaths.h"
#include "Platform/Text.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/SideChats/TessalConversationWindowsModel.h"
#include "TessalApp/SideChats/TessalSideChatSession.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/OllamaScriptedEngine.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// Builds one line of the engine's chat stream, a JSON object ended by a line break. The content is
// pasted in unescaped, so it must not hold quotes, backslashes or line breaks. piece("", true) is
// the closing line: no text, done set.
std::string piece(const std::string& content, bool done = false) {
    return std::string(R"({"model":"qwen3","message":{"role":"assistant","content":")") + content + R"("},"done":)" +
           (done ? "true" : "false") + "}\n";
}

// Where the history is encoded and written: the test's thread runs the main thread's work.
std::thread::id mainThread;
// Atomic, since the writing thread raises the counters while the test's thread reads and resets
// them.
std::atomic<int> savesOnMain{0};
std::atomic<int> savesOnWorkers{0};
// The conditional yields the counter itself, so the increment lands on whichever one was picked.
// mainThread has to be set before this is registered: a default thread id equals no running
// thread, and a save on the main thread would then count as a worker's.
void noteSave() { ++(std::this_thread::get_id() == mainThread ? savesOnMain : savesOnWorkers); }

// The count is of repeats, not bytes: a two-byte letter repeated 7000 times gives 14,000 bytes.
// The tests of byte limits depend on that.
std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// Its quit step is called on its own here; the ordered shut-down is the real window's test.
class SideChatModel : public TracedAppModel {
public:
    using AppModel::isSideChatGenerating;
    using AppModel::stopSideChatsForShutdown;
    using TracedAppModel::TracedAppModel;
};

// One model over one temporary folder, with the executor and the sleeper it runs on moved by hand.
// The model stays null until start(), so a test can first put together the conversations to be
// loaded.
class SideChats : public ::testing::Test {
protected:
    // The model list is scripted before start() opens the engine, so qwen3 is already there for
    // the first request.
    void SetUp() override {
        ensureQtApplication();
        engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"qwen3","size":5}]})");
    }
    // Held streams are let go before anything waits here, so a run blocked on the engine can come
    // to its end.
    void TearDown() override {
        engine.release();
        // A test that doesn't call start(), such as the one on the snapshot's length, has no model
        // to wind down.
        if (model) {
            // The foreground run and each session are told to stop first, and the waiting comes
            // after, so the runs wind down side by side. A session that isn't answering gives no
            // handle.
            std::vector<TessalRunHandle> handles = model->foregroundRun()->shutdown();
            for (const auto& [id, session] : model->sideChats()->windows()->sessions())
                if (auto handle = session->stop()) handles.push_back(*handle);
            // The wait has to pump the executor, as nothing else runs the main thread's work. The
            // model is destroyed after the handles are done and the queue is empty; otherwise
            // posted work could run against a model that is gone.
            for (const auto& handle : handles) executor->runUntil([&handle] { return handle.isDone(); });
            executor->runUntilIdle();
            model.reset();
        }
        engine.stop();
    }
    // Builds a value and stores nothing: the chat exists for the model once it is passed to
    // start(). The id is random, so tests keep the returned value to find the chat again.
    Conversation chat(const std::string& title) {
        Conversation conversation;
        conversation.id = Uuid::random();
        conversation.title = title;
        conversation.updatedAt = Date::now();
        conversation.mode = "Chat";
        return conversation;
    }
    // The file is written before the model is constructed on the same folder, so the chats come in
    // from disk as at a launch. Client and model are then set by hand and automatic choice is
    // switched off, which makes qwen3 the model of each side chat unless a test turns the choice
    // back on.
    void start(const std::vector<Conversation>& chats) {
        engine.start();
        TessalConversationHistoryStore{folder / "conversations.json"}.save(chats);
        model = std::make_unique<SideChatModel>(folder.path(), trace, executor, sleeper);
        auto client = std::make_shared<OllamaClient>(engine.baseURL());
        client->applyTestSeams({nullptr, {}, nullptr});
        model->selection()->useClient(client);
        model->selection()->useModel("qwen3");
        model->selection()->setAutomaticModelSelection(false);
    }
    // The pointer leads into the model's own list, so a change to that list can leave it stale.
    // Tests look the chat up again after a further turn.
    const Conversation* find(const Uuid& id) const {
        for (const auto& conversation : model->chatList()->chats())
            if (conversation.id == id) return &conversation;
        return nullptr;
    }
    TessalSideChatSession* session(const Uuid& id) const { return model->sideChats()->windows()->session(id); }
    // Two steps: the first pumps until the session reports the end of its answer, the second
    // drains what that end posted in turn.
    void waitIdle(TessalSideChatSession* side) {
        executor->runUntil([side] { return !side->isGenerating(); });
        executor->runUntilIdle();
    }
    // The history takes no writes, as while it needs recovery: every save is refused.
    void breakHistory() { model->historySaves().setWritable(false); }
    // Lifts the refusal, so a test can go on to a question that saves after one that did not.
    void mendHistory() { model->historySaves().setWritable(true); }

    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    OllamaScriptedEngine engine;
    // Declared last, so that by the order of destruction it would go before the executor, sleeper
    // and folder it uses, even without the reset in TearDown.
    std::unique_ptr<SideChatModel> model;
};

// Each prompt gives either chat a alone or nothing. Full stops, commas, colons and exclamation
// marks behind the id are taken as the sentence's own, while a question mark, slash, fragment or
// port makes the link no chat link. A link that doesn't count, to the selected chat or to an
// unknown id, is passed over and the search goes on to the next.
TEST_F(SideChats, LinksAreRecognisedAsThePromptWritesThem) {
    auto a = chat("A");
    auto b = chat("B");
    start({a, b});
    // With nullopt as the second argument the selected chat is the one left out, which is why b's
    // own link yields nothing in the table.
    model->selectChatID(b.id, false);
    const std::string link = "tessal://chat/" + a.id.text();
    const std::string other = "tessal://chat/" + b.id.text();
    struct Case {
        const char* name;
        std::string prompt;
        bool found;
    };
    // The last rows form a pair: set apart by a space the direction mark does no harm, glued to
    // the front of the link it hides it. The explicit length 2 keeps the zero byte in the prompt,
    // since a plain literal would end before it.
    const Case cases[] = {
        {"Markdown link with a full stop", "See [the plan](" + link + ").", true},
        {"sentence end", "Summarise " + link + ".", true},
        {"comma, colon, exclamation", link + ",:!", true},
        {"angle brackets and quotes", "<" + link + "> \"x\"", true},
        {"capitals", text::uppercased(link), true},
        {"question mark", link + "?", false},
        {"trailing slash", link + "/", false},
        {"extra path", link + "/more", false},
        {"port", "tessal://chat:1/" + a.id.text(), false},
        {"fragment", link + "#top", false},
        {"the selected chat itself", other, false},
        {"self then another", other + " " + link, true},
        {"deleted chat then another", "tessal://chat/" + Uuid::random().text() + " " + link, true},
        {"empty", "", false},
        {"invalid UTF-8 and controls apart", "\xff\xfe \u202E " + link + std::string(" \0", 2), true},
        {"a direction mark glued to the link", "\u202E" + link, false},
    };
    // The ids and the context text are asked for the same prompt, so the two cannot come to
    // disagree about what counts as a link.
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto ids = model->linkedChats()->referenceIDs(entry.prompt, std::nullopt);
        EXPECT_EQ(ids, entry.found ? std::vector<Uuid>{a.id} : std::vector<Uuid>{});
        EXPECT_EQ(model->linkedChats()->referenceContext(entry.prompt, std::nullopt).has_value(), entry.found);
    }
    // Two linked chats: only the first counts.
    EXPECT_EQ(model->linkedChats()->referenceIDs(other + " " + link, Uuid{}), std::vector<Uuid>{b.id});
    // The empty Uuid matches neither chat, so nothing is left out, not even the selected b, and
    // the order in the prompt alone decides.
    EXPECT_EQ(model->linkedChats()->referenceIDs(link + " " + other, Uuid{}), std::vector<Uuid>{a.id});
}

// Thirty messages of 300 two-byte letters make 18,000 bytes, far over the limit of 3600, so the
// block has to be cut. With two-byte letters in title and messages a cut at an arbitrary byte
// could split one, and the UTF-8 check would show it.
TEST_F(SideChats, TheReferenceBlockIsCutOnACharacterBoundary) {
    auto a = chat(repeated("\u0436", 100));
    for (int i = 0; i < 30; ++i)
        a.messages.push_back(ChatMessage::make(i % 2 ? "assistant" : "user", repeated("\u00e9", 300)));
    start({a});
    const auto block = model->linkedChats()->referenceContext("tessal://chat/" + a.id.text(), std::nullopt);
    ASSERT_TRUE(block);
    EXPECT_LE(block->size(), 3600u);
    EXPECT_TRUE(text::isValidUtf8(*block));
}

// The response belongs to b while the prompt links a, so the one snapshot must hold a's messages:
// role, line break and content, with an empty line between messages. Without links there are no
// snapshots, and a tool entry over an empty context has nothing to handle calls with.
TEST_F(SideChats, TheToolContextFreezesOnlyTheLinkedChat) {
    auto a = chat("A");
    a.messages = {ChatMessage::make("user", "Hi"), ChatMessage::make("assistant", "Hello")};
    auto b = chat("B");
    start({a, b});
    // This identity is not begun as a run anywhere in the test, and the refusal at the end depends
    // on that.
    const TessalResponseIdentity response{Uuid::random(), b.id, Uuid::random()};
    const auto context = model->linkedChats()->toolContext(response, "Read tessal://chat/" + a.id.text());
    ASSERT_EQ(context.snapshots.size(), 1u);
    EXPECT_EQ(context.snapshots[0].snapshot.text, "user:\nHi\n\nassistant:\nHello");
    EXPECT_TRUE(model->linkedChats()->toolContext(response, "no links").snapshots.empty());
    EXPECT_FALSE(TessalLinkedChats::toolEntry(model->linkedChats(), executor,
                                              std::make_shared<TessalLinkedChatToolContext>(), {})
                     .handles);
    // A response that does not own the run gets a cancellation, not a page.
    EXPECT_THROW(
        model->linkedChats()->executeTool({"tessal_read_linked_chat", {{"conversation_id", a.id.text()}}}, context),
        CancellationError);
}

// The source's title is 130 letters so that the new one must be shortened. "Side chat · " takes 12
// of the 120 places, which leaves room for 108 of the letters.
TEST_F(SideChats, CreationCopiesTheSourceAndPlacesItInTheSourcesFolder) {
    auto source = chat(repeated("t", 130));
    source.workspacePath = "/work/site";
    // Numbers 2, 5, 8, 11, 14 and 17 become tool messages; of the others the odd ones are the
    // assistant's and the even ones the user's. That leaves 14 messages besides the tools' output,
    // enough for the snapshot to drop the oldest.
    for (int i = 0; i < 20; ++i)
        source.messages.push_back(
            ChatMessage::make(i % 3 == 2 ? "tool" : (i % 2 ? "assistant" : "user"), "message " + std::to_string(i)));
    // Message 19 comes out of the loop as the assistant's (19 % 3 is 1, and 19 is odd). It is made
    // a user's message with an image, to bring out the line about pixels that are not included.
    source.messages.back().images = std::vector<TessalImageAttachment>{TessalImageAttachment{}};
    source.messages.back().role = "user";
    start({source});
    Uuid folderID;
    // The source is registered before it is moved, and the folder's id is carried out of the
    // change for the comparison with the new chat's folder.
    ASSERT_TRUE(model->sidebar()->changeSidebar([&](SidebarOrganization& organization) {
        folderID = organization.createFolder("Work");
        organization.registerConversation(source.id);
        organization.move(SidebarItem::conversation(source.id), folderID);
    }));
    ASSERT_TRUE(model->canCreateSideChat(source.id));
    const auto created = model->sideChats()->newSideChat(source.id);
    ASSERT_TRUE(created);
    const auto* side = find(*created);
    ASSERT_TRUE(side);
    EXPECT_EQ(side->title, text::graphemePrefix("Side chat \u00B7 " + source.title, 120));
    EXPECT_EQ(text::graphemeCount(side->title), 120u);
    EXPECT_EQ(side->mode, "Chat");
    EXPECT_EQ(side->workspacePath, "/work/site");
    EXPECT_EQ(side->projectPath, "/work/site");
    EXPECT_TRUE(side->messages.empty());
    EXPECT_EQ(model->sidebar()->state()->sidebarOrganization().folderID(SidebarItem::conversation(*created)), folderID);
    EXPECT_EQ(model->sideChats()->sessionCount(), 1);
    // The new chat lives in its own session and does not become the main window's selected chat.
    EXPECT_EQ(model->selectedConversationID(), std::nullopt);

    const auto snapshot = session(*created)->context().snapshot;
    // This text can match the first message alone, as "message 10" and its followers continue with
    // a 1. Its absence shows that the oldest messages are the ones dropped.
    EXPECT_EQ(snapshot.find("message 0"), std::string::npos);
    EXPECT_EQ(snapshot.find("tool:"), std::string::npos);
    EXPECT_NE(snapshot.find("user: message 19\n[Attached screenshot pixels are not included in this text snapshot.]"),
              std::string::npos);
    EXPECT_TRUE(text::startsWith(snapshot, "Read-only snapshot of another conversation"));
    EXPECT_TRUE(text::endsWith(snapshot, "\n</conversation-snapshot>"));
}

// The window's connection line reads as one opened in the language of the moment: the
// built-in engine's name follows a live switch, the model's name stays as it is.
TEST_F(SideChats, TheConnectionLineFollowsTheInterfaceLanguage) {
    auto source = chat("Source");
    start({source});
    const auto created = model->sideChats()->newSideChat(source.id);
    ASSERT_TRUE(created);
    TessalSideChatSession* side = session(*created);
    ASSERT_NE(side, nullptr);
    // The spy is attached after the creation, so signals from setting up the session are not
    // counted.
    QSignalSpy changes(side, &TessalSideChatSession::connectionLineChanged);
    struct Row {
        const char* language;
        const char* line;
    };
    for (const Row& row : {Row{"tr", "Bu bilgisayarda \u00B7 qwen3"}, Row{"uk", "На цьому комп’ютері \u00B7 qwen3"},
                           Row{"en", "On this computer \u00B7 qwen3"}}) {
        SCOPED_TRACE(row.language);
        auto defaults = UserDefaults::inMemory();
        defaults->setString("TessalLanguage", row.language);
        UserDefaults::setStandard(defaults);
        // Counted afresh for each row, so one announcement must bring exactly one change: a
        // missing signal and a doubled one both fail.
        const int before = changes.count();
        TessalLanguageChanges::instance().announce();
        EXPECT_EQ(changes.count(), before + 1);
        EXPECT_EQ(side->connectionLine().toStdString(), row.line);
    }
    // The standard defaults are shared by the whole process. They are put back, and the change
    // announced, so that later tests don't inherit the last row's language.
    UserDefaults::setStandard(nullptr);
    TessalLanguageChanges::instance().announce();
}

// The function needs no model, so start() is not called. 7000 two-byte letters are 14,000 bytes,
// over the limit of 12,000. The note about the cut stands before the closing tag, so a shortened
// snapshot is still closed; an empty chat gives both tags with an empty line between them.
TEST_F(SideChats, TheSnapshotIsCutAtTwelveThousandBytes) {
    auto source = chat("Long");
    source.messages.push_back(ChatMessage::make("user", repeated("\u0436", 7000)));
    EXPECT_NE(TessalSideChatsModel::sideChatSnapshot(source).find(
                  "\n[Snapshot content was truncated.]\n</conversation-snapshot>"),
              std::string::npos);
    const auto empty = TessalSideChatsModel::sideChatSnapshot(chat("Empty"));
    EXPECT_NE(empty.find("<conversation-snapshot>\n\n</conversation-snapshot>"), std::string::npos);
}

// Accepts two outcomes, since it is the automatic choice that decides whether the listed model is
// eligible. Either way the result must be whole: a session whose effort is still automatic, or an
// error with no chat added.
TEST_F(SideChats, AutoChoosesWithBalancedEffortAndKeepsAutomatic) {
    auto source = chat("Source");
    start({source});
    // Turns back on what start() switched off.
    model->selection()->setAutomaticModelSelection(true);
    const auto created = model->sideChats()->newSideChat(source.id);
    if (!created) {
        // No installed model is eligible: the Auto text stands, nothing was made.
        EXPECT_EQ(model->workspaceErrorMessage().toStdString().rfind("No installed model is eligible for Auto.", 0),
                  0u);
        EXPECT_EQ(model->chatList()->chats().size(), 1u);
        return;
    }
    EXPECT_EQ(session(*created)->configuration().effort, AgentEffort::automatic);
}

// A refused save must leave no trace: no chat in the list, no session, and a sidebar equal to the
// copy taken beforehand.
TEST_F(SideChats, AFailedSaveRollsBackTheHistoryAndTheSidebar) {
    auto source = chat("Source");
    start({source});
    const auto sidebarBefore = model->sidebar()->state()->sidebarOrganization();
    breakHistory();
    EXPECT_FALSE(model->sideChats()->newSideChat(source.id));
    EXPECT_EQ(model->chatList()->chats().size(), 1u);
    EXPECT_TRUE(model->sidebar()->state()->sidebarOrganization() == sidebarBefore);
    EXPECT_EQ(model->sideChats()->sessionCount(), 0);
    EXPECT_EQ(model->workspaceErrorMessage(), "Could not save this side chat. Your draft was preserved.");

    // Without a connection nothing is made.
    mendHistory();
    // The history takes writes again, so the missing connection alone can refuse here. The gate
    // and the creation are both asked, because newSideChat has to refuse even when a caller skips
    // the gate.
    model->selection()->setIsConnected(false);
    EXPECT_FALSE(model->canCreateSideChat(source.id));
    EXPECT_FALSE(model->sideChats()->newSideChat(source.id));
    EXPECT_EQ(model->workspaceErrorMessage(), "Connect a model before starting a side chat.");
}

// Follows two turns of one side chat. The first question gets the source's snapshot and the linked
// chat's text, kept under the question's id in contextByMessageID; the second gets no entry there.
TEST_F(SideChats, ATurnStreamsWhileTheMainChatKeepsItsHeldReply) {
    auto source = chat("Plan the release");
    source.messages = {ChatMessage::make("user", "Plan the release"), ChatMessage::make("assistant", "Step one")};
    auto linked = chat("Linked");
    start({source, linked});
    const auto created = model->sideChats()->newSideChat(source.id);
    ASSERT_TRUE(created);
    auto* side = session(*created);
    engine.stream("/api/chat", {piece("Being"), piece(" planned"), piece("", true)});
    side->setDraft("  What is being planned? tessal://chat/" + linked.id.text() + "  ");
    ASSERT_TRUE(side->canSend());
    // From here to the empty draft nothing has pumped the executor: send() itself marks the
    // session as answering, closes the way into the main window and clears the field.
    side->send();
    EXPECT_TRUE(side->isGenerating());
    EXPECT_TRUE(model->isSideChatGenerating(*created));
    EXPECT_FALSE(model->conversations()->canOpenSideChatInMain(*created));
    EXPECT_EQ(side->draft(), "");
    // A second send while it answers does nothing.
    side->setDraft("next");
    // Refused because an answer is running. Two later checks prove it: a single request body
    // reached the engine, and "next" is still in the field.
    side->send();
    waitIdle(side);

    const auto* chatRecord = find(*created);
    ASSERT_EQ(chatRecord->messages.size(), 2u);
    EXPECT_EQ(chatRecord->messages[1].content, "Being planned");
    EXPECT_EQ(chatRecord->messages[1].activity->state(), ResponseActivity::State::completed);
    EXPECT_EQ(chatRecord->messages[1].activity->entries().back().title(), "Response ready");
    // The snapshot and the linked chat's reference, under the first question only.
    const auto& context = chatRecord->contextByMessageID->at(chatRecord->messages[0].id.text());
    EXPECT_TRUE(text::startsWith(context, "Read-only snapshot of another conversation"));
    EXPECT_NE(context.find("Context from another chat"), std::string::npos);
    const auto bodies = engine.bodies("/api/chat");
    ASSERT_EQ(bodies.size(), 1u);
    // "Step one" stands in the source chat alone, so its presence in the request shows that the
    // snapshot really travels with the question.
    EXPECT_NE(bodies[0].find("Step one"), std::string::npos);
    EXPECT_EQ(side->draft(), "next");
    EXPECT_FALSE(side->errorMessage());

    // The second question carries no snapshot; a link to the side chat itself adds nothing.
    engine.stream("/api/chat", {piece("Again"), piece("", true)});
    side->setDraft("Again tessal://chat/" + created->text());
    side->send();
    waitIdle(side);
    // Looked up again, since the second turn has added messages to the record.
    chatRecord = find(*created);
    ASSERT_EQ(chatRecord->messages.size(), 4u);
    EXPECT_EQ(chatRecord->contextByMessageID->count(chatRecord->messages[2].id.text()), 0u);
}

TEST_F(SideChats, StoppingKeepsTheTextAndIgnoresLateTokens) {
    auto source = chat("Source");
    start({source});
    const auto created = model->sideChats()->newSideChat(source.id);
    auto* side = session(*created);
    // The stream gives its first piece and then stays open until release(), which leaves time to
    // stop in the middle of an answer.
    engine.stream("/api/chat", {piece("Partial")}, true, 1);
    side->setDraft("Question");
    side->send();
    // Without this wait the stop could come before the first piece, and there would be no text to
    // keep.
    executor->runUntil([&] { return !find(*created)->messages[1].content.empty(); });
    // Copied before the stop, so that the late token and the late finish below can carry the
    // identity of the response that has ended.
    const auto response = *side->activeResponse();
    // The turn ends in the model at once, while the worker may still sit in the held stream. The
    // handle is what tells when that worker is through.
    const auto handle = side->stop();
    ASSERT_TRUE(handle);
    EXPECT_FALSE(side->isGenerating());
    EXPECT_FALSE(side->stop()) << "a second stop finds nothing to stop";
    // Calls the model directly, as a worker that is slow to notice the stop would. Neither the
    // token nor the completed state may change the stopped answer.
    model->sideChats()->appendSideChatToken(" late", response);
    EXPECT_FALSE(
        model->sideChats()->finishSideChatResponse(response, "late", ResponseActivity::State::completed, std::nullopt));
    engine.release();
    executor->runUntil([&] { return handle->isDone(); });
    executor->runUntilIdle();
    const auto& answer = find(*created)->messages[1];
    EXPECT_EQ(answer.content, "Partial");
    EXPECT_EQ(answer.activity->state(), ResponseActivity::State::stopped);
    EXPECT_EQ(answer.activity->entries().back().title(), "Side chat stopped");
    EXPECT_FALSE(side->errorMessage());
}

TEST_F(SideChats, EmptyAnswersProviderErrorsAndLongDraftsAreReported) {
    auto source = chat("Source");
    start({source});
    const auto created = model->sideChats()->newSideChat(source.id);
    auto* side = session(*created);

    // One byte over the limit. The refusal sends nothing and leaves the long draft in the field.
    side->setDraft(repeated("a", 12'001));
    side->send();
    EXPECT_FALSE(side->isGenerating());
    EXPECT_EQ(side->errorMessage(),
              "This message is too long for the local context window. Keep it under 12 KB, or "
              "include a selected project file instead.");
    EXPECT_EQ(side->draft().size(), 12'001u);

    // The engine's client refuses a blank answer itself: the turn fails with its sentence.
    engine.stream("/api/chat", {piece("  "), piece("", true)});
    // 12,002 bytes as typed, 12,000 once the space and the line break are trimmed. The limit is
    // therefore measured on the trimmed text, and the limit itself is still allowed.
    side->setDraft(" " + repeated("a", 12'000) + "\n");
    side->send();
    EXPECT_TRUE(side->isGenerating()) << "12,000 bytes after trimming are accepted";
    waitIdle(side);
    ASSERT_TRUE(side->errorMessage());
    // Index 1 is the first answer: the draft that was too long added no messages.
    EXPECT_EQ(find(*created)->messages[1].activity->state(), ResponseActivity::State::failed);

    engine.answer("POST", "/api/chat", 500, R"({"error":"model exploded"})");
    side->setDraft("Again");
    side->send();
    waitIdle(side);
    ASSERT_TRUE(side->errorMessage());
    EXPECT_NE(side->errorMessage()->find("model exploded"), std::string::npos);
    const auto& failed = find(*created)->messages.back();
    EXPECT_EQ(failed.activity->state(), ResponseActivity::State::failed);
    EXPECT_EQ(failed.activity->entries().back().title(), "Response failed");
    // The failed answer is last and its question stands just before it, so a failed turn keeps
    // both in the history.
    EXPECT_EQ(find(*created)->messages[find(*created)->messages.size() - 2].content, "Again");
}

TEST_F(SideChats, AFailedFinalSaveGivesTheQuestionBackAndKeepsTheAnswerForCopying) {
    auto source = chat("Source");
    start({source});
    const auto created = model->sideChats()->newSideChat(source.id);
    auto* side = session(*created);
    // Both rows run on the same side chat. When the final save is refused the question goes back
    // to the field if that is empty; words typed in the meantime win over it.
    for (const bool typedMeanwhile : {false, true}) {
        SCOPED_TRACE(typedMeanwhile ? "with a new draft" : "with an empty draft");
        // The row before left the history refusing writes, and this question has to be saved
        // before it can be sent.
        mendHistory();
        engine.stream("/api/chat", {piece("Answer")}, true, 1);
        side->setDraft("Question");
        side->send();
        // Reads the last message instead of index 1, as the second row's turn comes after the
        // first one's.
        executor->runUntil([&] { return find(*created)->messages.back().content == "Answer"; });
        if (typedMeanwhile) side->setDraft("new words");
        // Broken once the question is saved and the answer has arrived, so the save at the end of
        // the turn is the one refused.
        breakHistory();
        side->stop();
        EXPECT_EQ(side->draft(), typedMeanwhile ? "new words" : "Question");
        EXPECT_EQ(side->unsavedAnswer(), "Answer");
        EXPECT_EQ(side->errorMessage(), "Could not save this side chat. Your draft was preserved.");
        // The stop could not be saved, so the record still says working; the text is held beside
        // it as the unsaved answer.
        EXPECT_EQ(find(*created)->messages.back().activity->state(), ResponseActivity::State::working);
        engine.release();
        executor->runUntilIdle();
    }
    // A refused begin keeps the draft and changes nothing.
    const auto before = *find(*created);
    // The history still refuses writes from the last row, so the question's own save fails. The
    // comparison is with a copy taken just before, which makes any added message show.
    side->setDraft("Kept");
    side->send();
    EXPECT_EQ(*find(*created), before);
    EXPECT_EQ(side->draft(), "Kept");
    EXPECT_EQ(side->errorMessage(), "Could not save this side chat. Your draft was preserved.");
    // Kept from the tables, the message follows a switch of the interface language.
    auto language = UserDefaults::inMemory();
    language->setString("TessalLanguage", "tr");
    UserDefaults::setStandard(language);
    QSignalSpy told(side, &TessalSideChatSession::errorMessageChanged);
    TessalLanguageChanges::instance().announce();
    // The two checks belong together: the first says the text comes from the table, the second
    // that the table gave something other than the English fallback.
    EXPECT_EQ(
        side->errorMessage().value_or(""),
        TessalAppText::string("headerSideChatSaveFailed", "Could not save this side chat. Your draft was preserved."));
    EXPECT_NE(side->errorMessage().value_or(""), "Could not save this side chat. Your draft was preserved.");
    EXPECT_GE(told.count(), 1);
    UserDefaults::setStandard(nullptr);
}

// Two side chats answer at once, both held after "Half". The stopped state is then read from the
// file and not from the model, so it must have been written before the quit goes on.
TEST_F(SideChats, QuittingStopsEveryStreamingSideChatAndReturnsTheirTasks) {
    auto a = chat("A");
    auto b = chat("B");
    start({a, b});
    engine.stream("/api/chat", {piece("Half")}, true, 1);
    std::vector<TessalSideChatSession*> sides;
    for (const auto& source : {a, b}) {
        const auto created = model->sideChats()->newSideChat(source.id);
        ASSERT_TRUE(created);
        sides.push_back(session(*created));
        sides.back()->setDraft("Question");
        sides.back()->send();
    }
    // Both requests must have reached the engine, or one of the chats might be stopped before its
    // turn is under way.
    executor->runUntil([&] { return engine.bodies("/api/chat").size() == 2; });
    // Stops the sessions without waiting: they are idle on return, and the handles are for the
    // caller to wait on.
    const auto handles = model->stopSideChatsForShutdown();
    EXPECT_EQ(handles.size(), 2u);
    for (auto* side : sides) EXPECT_FALSE(side->isGenerating());
    engine.release();
    for (const auto& handle : handles) executor->runUntil([&handle] { return handle.isDone(); });
    // The file is read after the pending writes are through; before that it could still hold an
    // older state.
    waitForHistoryWrites(*model, *executor);
    int stopped = 0;
    for (const auto& conversation : TessalConversationHistoryStore{folder / "conversations.json"}.load())
        for (const auto& message : conversation.messages)
            if (message.activity && message.activity->state() == ResponseActivity::State::stopped) ++stopped;
    EXPECT_EQ(stopped, 2);
}

// The order of the steps is the point. Deletion is refused while the chat answers, closing the
// window ends the answer but keeps the session, and the same deletion then takes both chat and
// session.
TEST_F(SideChats, DeletingAChatDropsItsSessionUnlessItAnswers) {
    auto source = chat("Source");
    start({source});
    const auto created = model->sideChats()->newSideChat(source.id);
    engine.stream("/api/chat", {piece("x")}, true, 1);
    session(*created)->setDraft("Question");
    session(*created)->send();
    model->conversations()->actions()->deleteConversation(*created);
    EXPECT_TRUE(find(*created)) << "a streaming side chat is not deleted";
    model->sideChats()->closeSideChatWindow(*created);
    EXPECT_EQ(model->sideChats()->sessionCount(), 1) << "closing the window keeps the session";
    model->conversations()->actions()->deleteConversation(*created);
    EXPECT_FALSE(find(*created));
    EXPECT_EQ(model->sideChats()->sessionCount(), 0);
}

// Every save of the history, whichever change asks for it, is encoded and written on a
// worker; the main thread only takes the snapshot. The change reaches the file all the
// same, and the quit's last write carries what changed after the others.
TEST_F(SideChats, EverySaveIsWrittenOffTheMainThreadAndReachesTheFile) {
    auto source = chat("Source");
    auto other = chat("Other");
    start({source, other});
    // Set before the observer goes in, as noteSave compares against it from the first save on.
    mainThread = std::this_thread::get_id();
    TessalConversationHistoryStore::observeSaves(noteSave);
    std::optional<Uuid> created;
    const auto saved = [this] { return TessalConversationHistoryStore{folder / "conversations.json"}.load(); };
    // Returns a copy, because the list loaded from the file lives no longer than the loop.
    const auto savedChat = [&saved](const Uuid& id) -> std::optional<Conversation> {
        for (auto& conversation : saved())
            if (conversation.id == id) return conversation;
        return std::nullopt;
    };
    // The rows run in order and build on each other: the turn needs the side chat that the first
    // row created. The lambdas capture by reference, so they see its id once it is set.
    const struct {
        const char* name;
        std::function<void()> change;
        std::function<bool()> written;
    } rows[] = {
        {"a side chat's creation", [&] { created = model->sideChats()->newSideChat(source.id); },
         [&] { return created && savedChat(*created); }},
        {"a side chat's turn",
         [&] {
             engine.stream("/api/chat", {piece("Answer"), piece("", true)});
             session(*created)->setDraft("Question");
             session(*created)->send();
             waitIdle(session(*created));
         },
         [&] {
             const auto chat = savedChat(*created);
             return chat && chat->messages.size() == 2 && chat->messages[1].content == "Answer" &&
                    chat->messages[1].activity->state() == ResponseActivity::State::completed;
         }},
        {"a rename", [&] { EXPECT_TRUE(model->sidebar()->renameConversation(source.id, "Renamed")); },
         [&] { return savedChat(source.id)->title == "Renamed"; }},
        {"an unread mark", [&] { EXPECT_TRUE(model->conversations()->setChatUnread(source.id, true)); },
         [&] { return savedChat(source.id)->isUnread.value_or(false); }},
        {"a deletion", [&] { model->conversations()->actions()->deleteConversation(other.id); },
         [&] { return !savedChat(other.id); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        savesOnMain = 0;
        savesOnWorkers = 0;
        row.change();
        // Checked right after the change, before the executor is pumped; the workers' count is
        // read after the wait, when the write has had time to happen.
        EXPECT_EQ(savesOnMain, 0) << "written on the main thread";
        waitForHistoryWrites(*model, *executor);
        EXPECT_GE(savesOnWorkers, 1);
        EXPECT_TRUE(row.written());
        EXPECT_FALSE(model->workspaceError());
    }

    // A change whose own save is still to come is written by the quit's last save.
    savesOnMain = 0;
    if (auto* chat = model->chatList()->edit(source.id)) chat->title = "At quit";
    bool finished = false;
    model->shutdownAsync([&finished] { finished = true; });
    // The quit moves on through posted work and through timed waits. Posted work is run first,
    // then one pending sleep is fired per round; with no sleep pending, only the executor can
    // bring the end, so the loop hands over to it.
    while (!finished) {
        executor->runUntilIdle();
        if (sleeper->pending.empty()) {
            executor->runUntil([&finished] { return finished; });
            break;
        }
        // Fails the test if no sleep can be fired, where the loop would otherwise go round without
        // progress.
        ASSERT_TRUE(sleeper->fireNext());
    }
    EXPECT_EQ(savesOnMain, 0) << "the quit's save written on the main thread";
    EXPECT_EQ(savedChat(source.id)->title, "At quit");
    // The observer is shared by all stores, so it is taken off before other tests save.
    TessalConversationHistoryStore::observeSaves(nullptr);
}

}  // namespace
}  // namespace tessal::test
