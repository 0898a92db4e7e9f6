/*
 * Takes three ways of adding a chat through one table and holds them to one set of checks. For
 * each row, start() writes a history file with a single source chat and builds a model over it,
 * the row's function inserts a chat and returns its id, and the test compares the list, the
 * signals, the sidebar and the selection. stop() then drains the model's work before the next row
 * builds another. The scripted engine and the source chat are shared by the rows; the folder and
 * the model are not.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>

#include "Platform/StoragePaths.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Handoff/TessalHandoffModel.h"
#include "TessalApp/SideChats/TessalConversationWindowsModel.h"
#include "TessalApp/SideChats/TessalSideChatSession.h"
#include "TessalApp/SideChats/TessalSideChatsModel.h"
#include "TessalApp/Sidebar/TessalSidebarModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/OllamaScriptedEngine.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// Every way a new chat comes into the list: each ends with the chat first, registered in the
// sidebar, and the list announced to the views, the sidebar and the notifications.
class ChatInsertion : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        // The listed model has the name that start() selects, so a send finds its model on this
        // engine.
        engine.answer("GET", "/api/tags", 200, R"({"models":[{"name":"qwen3","size":5}]})");
        engine.start();
        source.id = Uuid::random();
        source.title = "Source";
        source.updatedAt = Date::now();
        source.mode = "Chat";
        source.messages = {ChatMessage::make("user", "Hi"), ChatMessage::make("assistant", "Hello")};
    }
    // stop() returns at once when the last row has already dropped its model. After a failed
    // ASSERT the model is still there, and its work ends here before the engine does.
    void TearDown() override {
        stop();
        engine.stop();
    }
    // A model of its own over a folder of its own, holding the one source chat.
    void start(const std::string& name) {
        const auto root = folder / name;
        StoragePaths::overrideStorageRoot(root);
        std::filesystem::create_directories(root);
        // Saved before the model is built, so the model finds the source chat in its history.
        TessalConversationHistoryStore{root / "conversations.json"}.save({source});
        model = std::make_unique<TracedAppModel>(root, trace, executor, sleeper);
        auto client = std::make_shared<OllamaClient>(engine.baseURL());
        client->applyTestSeams({nullptr, {}, nullptr});
        model->selection()->useClient(client);
        model->selection()->useModel("qwen3");
        model->selection()->setAutomaticModelSelection(false);
        ASSERT_TRUE(model->sidebar()->changeSidebar(
            [&](SidebarOrganization& organization) { organization.registerConversation(source.id); }));
    }
    // The order matters: runs are asked to stop, the executor is driven until they are done, and
    // only then is the model destroyed. The storage override goes last, so the model does not
    // outlive its folder setting.
    void stop() {
        if (!model) return;
        engine.release();
        std::vector<TessalRunHandle> handles = model->foregroundRun()->shutdown();
        // A side chat runs in its own session, apart from the foreground run. Its stop() may
        // return no handle, and then there is nothing to wait for.
        for (const auto& [id, session] : model->sideChats()->windows()->sessions())
            if (auto handle = session->stop()) handles.push_back(*handle);
        for (const auto& handle : handles) executor->runUntil([&handle] { return handle.isDone(); });
        stopModelWork(*model, *executor);
        executor->runUntilIdle();
        model.reset();
        StoragePaths::overrideStorageRoot({});
    }

    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    OllamaScriptedEngine engine;
    Conversation source;
    // Declared last and so destroyed first, while the executor, the engine and the folder it uses
    // still exist.
    std::unique_ptr<TracedAppModel> model;
};

TEST_F(ChatInsertion, EveryPathAnnouncesTheNewChatTheSameWay) {
    struct Path {
        const char* name;
        std::function<std::optional<Uuid>(TracedAppModel&, const Conversation&)> insert;
        // Whether the new chat also becomes the selected one.
        bool selects;
    };
    const Path paths[] = {
        {"a send with no chat selected",
         [](TracedAppModel& app, const Conversation&) -> std::optional<Uuid> {
             app.composer()->setMode(ComposerMode::chat);
             app.composer()->setDraft("A new question");
             auto submission = app.sending()->prepareConversationSubmission();
             if (!submission) return std::nullopt;
             auto started = app.sending()->beginConversationResponse(*submission);
             if (!started) return std::nullopt;
             // The row needs just the inserted chat, so the reply is stopped at once; the id is
             // read from the started response.
             app.sending()->stopGeneration();
             return started->identity.conversationID;
         },
         true},
        {"continuing a chat as a copy",
         [](TracedAppModel& app, const Conversation& from) {
             return app.handoff()->continueChat(from.id, ComposerMode::agent);
         },
         true},
        {"a side chat",
         [](TracedAppModel& app, const Conversation& from) { return app.sideChats()->newSideChat(from.id); }, false},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        start(path.name);
        ASSERT_FALSE(model->selectedConversationID());
        // The spies are made after start(), so signals from loading the history are not counted.
        QSignalSpy listed(model.get(), &AppModel::conversationsChanged);
        QSignalSpy sidebarWork(model->sidebar(), &TessalSidebarModel::workChanged);

        const auto created = path.insert(*model, source);
        ASSERT_TRUE(created);
        ASSERT_FALSE(model->chatList()->chats().empty());
        EXPECT_EQ(model->chatList()->chats().front().id, *created);
        // The source chat and the new one.
        EXPECT_EQ(model->chatList()->chats().size(), 2u);
        EXPECT_GE(listed.count(), 1) << "the views and the notifications follow the list";
        EXPECT_GE(sidebarWork.count(), 1);
        EXPECT_TRUE(model->sidebar()->state()->sidebarOrganization().contains(SidebarItem::conversation(*created)));
        // Compares two truth values: a side chat must leave the selection elsewhere, while the
        // other two rows must move it to the new chat.
        EXPECT_EQ(model->selectedConversationID() == created, path.selects);
        stop();
    }
}

}  // namespace
}  // namespace tessal::test
