#pragma once

// A test of an application model of type `Model` started over saved chats, in a temporary
// storage root, with a manual executor and sleeper; its runs are shut down before it goes.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/StoragePaths.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/TestSupport.h"

namespace tessal::test {

template <class Model>
class SavedChatsAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        StoragePaths::overrideStorageRoot(folder / "storage");
        std::filesystem::create_directories(folder / "storage");
    }
    void TearDown() override {
        if (model)
            for (const auto& handle : model->foregroundRun()->shutdown()) (void)handle;
        if (executor) executor->runUntilIdle();
        model.reset();
        StoragePaths::overrideStorageRoot({});
    }
    // A chat changed now, in `workspace` when one is given.
    Conversation chat(const std::string& title, std::optional<std::string> workspace = std::nullopt) {
        Conversation conversation;
        conversation.id = Uuid::random();
        conversation.title = title;
        conversation.workspacePath = workspace;
        conversation.projectPath = workspace;
        conversation.updatedAt = Date::now();
        return conversation;
    }
    void start(const std::vector<Conversation>& chats) {
        TessalConversationHistoryStore{folder / "storage" / "conversations.json"}.save(chats);
        model = std::make_unique<Model>(folder / "storage", trace, executor, sleeper, defaults);
    }
    std::string error() { return model->workspaceErrorMessage().toStdString(); }

    TemporaryDirectory folder;
    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    std::unique_ptr<Model> model;
};

}  // namespace tessal::test
