#include <gtest/gtest.h>

#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalComputerWorkState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/SideChats/TessalSideChatsModel.h"
#include "TessalApp/Sidebar/TessalSidebarState.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

// The side chats' model over a stand-in of the application without a connected model:
// every creation is refused before it touches the chats, the sidebar or the history.

namespace tessal::test {
namespace {

class FakeHost : public TessalSideChatsHost {
public:
    std::vector<Conversation> saved;
    std::optional<Uuid> selected;
    bool shuttingDown = false;
    int inserted = 0;
    int sidebarChanges = 0;
    int saves = 0;
    std::optional<std::string> errorMessage;

    bool isQuitting() const override { return shuttingDown; }
    const std::optional<Uuid>& selectedConversationID() const override { return selected; }
    const std::vector<Conversation>& chats() const override { return saved; }
    Conversation* conversation(const Uuid& id) override {
        for (auto& chat : saved)
            if (chat.id == id) return &chat;
        return nullptr;
    }
    ChatMessage* message(const Uuid&, const Uuid&) override { return nullptr; }
    void sideChatsInsertConversation(const Conversation& chat) override {
        ++inserted;
        saved.insert(saved.begin(), chat);
    }
    void sideChatsWithdrawConversation(const Uuid& id) override {
        std::erase_if(saved, [&id](const Conversation& chat) { return chat.id == id; });
    }
    bool changeSidebarOrganization(const std::function<void(SidebarOrganization&)>&) override {
        ++sidebarChanges;
        return true;
    }
    bool saveHistory() override {
        ++saves;
        return true;
    }
    std::optional<std::string> sideChatsErrorMessage() const override { return errorMessage; }
    void sideChatsSetErrorMessage(const std::string& message) override { errorMessage = message; }
    void chatsChanged() override {}
    void conversationChanged(const Uuid&) override {}
    void sideChatsMessageChanged(const Uuid&, const Uuid&) override {}
    void sideChatsSelectedContentChanged(const Uuid&) override {}
    void sideChatsSelectedLivenessChanged() override {}
    void sideChatsInputChanged() override {}
    std::optional<std::string> linkedChatContext(std::string_view, const Uuid&) const override { return std::nullopt; }
};

class SideChatsModel : public ::testing::Test {
public:
    void SetUp() override {
        ensureQtApplication();
        Conversation chat;
        chat.id = Uuid::random();
        chat.title = "Source";
        chat.mode = "Chat";
        host.saved.push_back(chat);
        host.selected = chat.id;
    }

    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
    TessalModelSelectionModel selection;
    TessalSidebarState sidebar;
    TessalComposerModel composer{UserDefaults::inMemory()};
    TessalComputerWorkState computerWork;
    FakeHost host;
    // No windows: a refused creation never reaches them.
    TessalSideChatsModel model{{executor, run, &selection, &sidebar, &composer, &computerWork, nullptr, &host}};
};

TEST_F(SideChatsModel, ACreationWithoutAConnectedModelIsRefusedBeforeItChangesAnything) {
    struct Row {
        const char* name;
        std::function<Uuid()> source;
    };
    const Row rows[] = {
        {"a held chat", [&] { return host.saved.front().id; }},
        {"a chat that is gone", [] { return Uuid::random(); }},
        {"while quitting",
         [&] {
             host.shuttingDown = true;
             return host.saved.front().id;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host.errorMessage.reset();
        const Uuid source = row.source();
        EXPECT_FALSE(model.canCreateSideChat(source));
        EXPECT_FALSE(model.newSideChat(source));
        EXPECT_EQ(host.errorMessage, std::optional<std::string>("Connect a model before starting a side chat."));
        EXPECT_EQ(host.saved.size(), 1u);
        EXPECT_EQ(host.inserted + host.sidebarChanges + host.saves, 0);
    }
}

}  // namespace
}  // namespace tessal::test
