#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TessalConversation/History/ConversationHistoryCoding.h"
#include "TessalConversation/History/TessalConversationHistoryRestoration.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

namespace fs = std::filesystem;

Conversation chatAt(const std::string& title, double updatedAt) {
    Conversation chat;
    chat.id = Uuid::random();
    chat.title = title;
    chat.updatedAt = Date::fromReferenceSeconds(updatedAt);
    return chat;
}

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

std::vector<fs::path> recoveryCopies(const fs::path& folder) {
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("conversations-recovery-")) copies.push_back(entry.path());
    }
    return copies;
}

class HistoryStore : public testing::Test {
protected:
    test::TemporaryDirectory root;
    fs::path folder = root / "TessalAI";
    TessalConversationHistoryStore store{folder / "conversations.json"};
};

struct StorageCase {
    const char* name;
    // Sets up the history path; none leaves it absent.
    void (*prepare)(const fs::path& history);
    std::optional<std::string> message;
    bool writable;
    std::size_t copies;
};

class HistoryStorage : public HistoryStore, public testing::WithParamInterface<StorageCase> {};

TEST_P(HistoryStorage, RestoresOrProtectsTheFile) {
    const StorageCase& row = GetParam();
    fs::create_directories(folder);
    if (row.prepare) row.prepare(store.historyURL);
    const std::string before = fs::is_regular_file(store.historyURL) ? test::readFile(store.historyURL) : "";

    const auto restored = restoreConversationHistory(store);

    EXPECT_TRUE(restored.conversations.empty());
    EXPECT_EQ(restored.errorMessage, row.message);
    EXPECT_EQ(restored.historyIsWritable, row.writable);
    EXPECT_FALSE(restored.repaired);
    const auto copies = recoveryCopies(folder);
    ASSERT_EQ(copies.size(), row.copies);
    for (const fs::path& copy : copies) {
        EXPECT_EQ(test::readFile(copy), before);
        EXPECT_EQ(copy.filename().string().size(), std::string("conversations-recovery-.json").size() + 36);
        EXPECT_EQ(modeOf(copy), 0600u);
    }
    if (fs::is_regular_file(store.historyURL)) {
        EXPECT_EQ(test::readFile(store.historyURL), before) << "the original stays until the next save";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HistoryStorage,
    testing::Values(StorageCase{"absent", nullptr, std::nullopt, true, 0},
                    StorageCase{"emptyArray", [](const fs::path& history) { test::writeFile(history, "[]"); },
                                std::nullopt, true, 0},
                    StorageCase{"corruptCopied", [](const fs::path& history) { test::writeFile(history, "[{\"id\":"); },
                                "Your previous history could not be read. A recovery copy has been kept alongside your "
                                "conversation history.",
                                true, 1},
                    StorageCase{"corruptNotCopyable", [](const fs::path& history) { fs::create_directory(history); },
                                "History could not be read or backed up. New chats will stay in memory to preserve the "
                                "original file.",
                                false, 0}),
    [](const testing::TestParamInfo<StorageCase>& info) { return std::string(info.param.name); });

TEST_F(HistoryStore, EveryUnreadableStartMakesOneMoreCopy) {
    fs::create_directories(folder);
    test::writeFile(store.historyURL, "not json");
    restoreConversationHistory(store);
    restoreConversationHistory(store);
    EXPECT_EQ(recoveryCopies(folder).size(), 2u);
}

TEST_F(HistoryStore, LoadSortsNewestFirstStablyAndSaveKeepsTheGivenOrder) {
    const std::vector<Conversation> saved{chatAt("five", 5), chatAt("nine first", 9), chatAt("nine second", 9)};
    store.load();
    store.save(saved);
    EXPECT_EQ(ConversationHistoryCoding::decode(test::readFile(store.historyURL)), saved);

    const auto loaded = store.load();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].title, "nine first");
    EXPECT_EQ(loaded[1].title, "nine second");
    EXPECT_EQ(loaded[2].title, "five");
}

// A thread keeps its reader between small documents, and lets it go after a history as
// large as a heavy chat's, whose buffers are several times its size; either reads the same.
TEST_F(HistoryStore, AHistoryReadLetsGoOfItsReadersBuffers) {
    auto heavy = chatAt("heavy", 2);
    for (int reply = 0; reply < 12; ++reply)
        heavy.messages.push_back(ChatMessage::make(TessalChatMessageRole::assistant, std::string(100'000, 'y')));
    const struct {
        const char* name;
        std::vector<Conversation> chats;
        bool kept;
    } cases[] = {{"small", {chatAt("a", 1), chatAt("b", 3)}, true}, {"heavy", {heavy, chatAt("c", 1)}, false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        store.save(row.chats);
        std::thread([&] {
            EXPECT_EQ(store.load().size(), row.chats.size());
            EXPECT_EQ(ConversationHistoryCoding::keepsReader(), row.kept);
            EXPECT_EQ(ConversationHistoryCoding::decode(test::readFile(store.historyURL)), row.chats);
            EXPECT_EQ(ConversationHistoryCoding::keepsReader(), row.kept);
        }).join();
    }
}

// The saves share one kept buffer across threads: each writes exactly its own list, shorter
// or longer than the one before, from the thread it runs on.
TEST_F(HistoryStore, EverySaveWritesItsOwnBytesOnAnyThread) {
    auto longer = chatAt("long", 2);
    longer.messages.push_back(ChatMessage::make(TessalChatMessageRole::user, std::string(100'000, 'x')));
    const std::vector<std::vector<Conversation>> lists{{longer, chatAt("a", 1)}, {chatAt("b", 1)}, {longer}, {}};
    for (const bool onWorker : {false, true})
        for (const auto& list : lists) {
            if (onWorker)
                std::thread([&] { store.save(list); }).join();
            else
                store.save(list);
            EXPECT_EQ(test::readFile(store.historyURL), ConversationHistoryCoding::encode(list)) << onWorker;
        }
}

TEST_F(HistoryStore, LoadAndSaveSetPrivateModesAndLeaveNoTemporaryFile) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms(0755), fs::perm_options::replace);
    test::writeFile(store.historyURL, "[]");
    fs::permissions(store.historyURL, fs::perms(0644), fs::perm_options::replace);

    store.load();
    EXPECT_EQ(modeOf(folder), 0700u);
    store.save({chatAt("one", 1)});
    EXPECT_EQ(modeOf(store.historyURL), 0600u);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"conversations.json"});
}

TEST_F(HistoryStore, RepairsRunningRepliesAtTheirLatestRecordedTime) {
    Conversation chat = chatAt("chat", 1);
    ResponseActivity running(Date::fromReferenceSeconds(10));
    running.record("Reading", std::nullopt, ResponseActivityEntryKind::tool, Date::fromReferenceSeconds(20));
    ResponseActivity done(Date::fromReferenceSeconds(10));
    done.finish(ResponseActivity::State::completed, Date::fromReferenceSeconds(11));
    chat.messages = {ChatMessage(Uuid::random(), TessalChatMessageRole::assistant, "half", running),
                     ChatMessage(Uuid::random(), TessalChatMessageRole::assistant, "whole", done)};
    store.load();
    store.save({chat});

    const auto restored = restoreConversationHistory(store);

    EXPECT_TRUE(restored.repaired);
    ASSERT_EQ(restored.conversations.size(), 1u);
    const ResponseActivity& repaired = *restored.conversations[0].messages[0].activity;
    EXPECT_EQ(repaired.state(), ResponseActivity::State::stopped);
    EXPECT_EQ(repaired.finishedAt(), Date::fromReferenceSeconds(20));
    ASSERT_EQ(repaired.entries().size(), 2u);
    EXPECT_EQ(repaired.entries().back().title(), "Interrupted when Tessal closed");
    EXPECT_EQ(repaired.entries().back().kind(), ResponseActivityEntryKind::status);
    EXPECT_EQ(repaired.entries().back().date, Date::fromReferenceSeconds(20));
    EXPECT_EQ(restored.conversations[0].messages[1], chat.messages[1]);

    store.save(restored.conversations);
    EXPECT_FALSE(restoreConversationHistory(store).repaired) << "a repaired history needs no second save";
}

}  // namespace
}  // namespace tessal
