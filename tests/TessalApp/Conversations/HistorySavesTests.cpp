#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AtomicFile.h"
#include "Platform/Date.h"
#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Conversations/TessalHistorySaveFailure.h"
#include "TessalApp/Conversations/TessalHistorySaves.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/TestSupport.h"

// The history's saves over a chat list of their own, a manual executor and
// sleeper, and a real history file.

namespace tessal::test {
namespace {

class SavesHost : public TessalHistorySavesHost {
public:
    void historyWritten() override { ++written; }

    int written = 0;
};

// Counts posts, so a test can wait for a worker that reports nothing visible.
class CountingExecutor : public ManualExecutor {
public:
    void post(std::function<void()> work) override {
        ++posts;
        ManualExecutor::post(std::move(work));
    }
    std::atomic<int> posts = 0;
};

class HistorySaves : public ::testing::Test {
protected:
    HistorySaves() {
        ensureQtApplication();
        QObject::connect(&statusLines, &TessalStatusLines::errorChanged,
                         [this] { errors.push_back(statusLines.errorMessage().toStdString()); });
    }

    std::unique_ptr<TessalHistorySaves> make(const std::filesystem::path& file) {
        return std::make_unique<TessalHistorySaves>(
            host, TessalHistorySaves::Collaborators{executor, sleeper, TessalConversationHistoryStore{file}, &chatList,
                                                    &quit, &statusLines, run});
    }
    static Conversation chat(const std::string& text) {
        Conversation conversation;
        conversation.id = Uuid::random();
        conversation.title = "Chat";
        conversation.updatedAt = Date::now();
        conversation.messages.emplace_back(Uuid::random(), TessalChatMessageRole::user, text);
        return conversation;
    }
    std::vector<std::string> savedTexts() const {
        std::vector<std::string> texts;
        for (const auto& conversation : TessalConversationHistoryStore{file}.load())
            for (const auto& message : conversation.messages) texts.push_back(message.content);
        std::sort(texts.begin(), texts.end());  // the file is read newest first
        return texts;
    }

    TemporaryDirectory folder;
    std::filesystem::path file = folder / "conversations.json";
    SavesHost host;
    TessalChatList chatList;
    std::vector<Conversation>& chats = chatList.items();
    TessalQuitState quit;
    TessalStatusLines statusLines;
    std::vector<std::string> errors;
    std::shared_ptr<CountingExecutor> executor = std::make_shared<CountingExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
};

TEST_F(HistorySaves, RequestsWithinTheIntervalMakeOneSaveOfTheLatestState) {
    auto saves = make(file);
    chats = {chat("first")};
    saves->requestSave();
    saves->requestSave();
    ASSERT_EQ(sleeper->pending.size(), 1u) << "one save for both requests";
    EXPECT_EQ(sleeper->delays.front(), std::chrono::milliseconds(250));

    // Written after the request, before the interval ends: the save carries it.
    chats.front().messages.front().content = "edited";
    saves->markChanged(chats.front().id);
    sleeper->fireNext();
    executor->runUntil([this] { return host.written == 1; });
    EXPECT_EQ(savedTexts(), std::vector<std::string>{"edited"});

    // A chat not marked since is written from its copy; a marked one afresh.
    chats.push_back(chat("second"));
    saves->requestSave();
    sleeper->fireNext();
    executor->runUntil([this] { return host.written == 2; });
    EXPECT_EQ(savedTexts(), (std::vector<std::string>{"edited", "second"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(HistorySaves, ASaveMadeNowIsNotOverwrittenByAnOlderCoalescedOne) {
    auto saves = make(file);
    chats = {chat("older")};
    saves->requestSave();
    sleeper->fireNext();  // the older snapshot is taken; its write may still be running
    chats.front().messages.front().content = "newer";
    saves->markChanged(chats.front().id);
    ASSERT_TRUE(saves->saveInBackground());
    // Both writes ended (they always report back): the coalesced one ran first, or was skipped as older.
    executor->runUntil([this] { return executor->posts == 2; });
    executor->runUntilIdle();
    const auto texts = savedTexts();
    EXPECT_EQ(texts, std::vector<std::string>{"newer"});
}

// A save in the background writes at once, off the main thread, and in order with the
// others: an older snapshot never overwrites a newer one, of either kind.
TEST_F(HistorySaves, ASaveInTheBackgroundWritesAtOnceInOrderWithTheOthers) {
    auto saves = make(file);
    chats = {chat("first")};
    auto& text = chats.front().messages.front().content;
    saves->saveInBackground();
    EXPECT_TRUE(sleeper->pending.empty()) << "no wait for the interval";
    executor->runUntil([this] { return host.written == 1; });
    EXPECT_EQ(savedTexts(), std::vector<std::string>{"first"});

    text = "older";
    saves->markChanged(chats.front().id);
    saves->saveInBackground();
    text = "newer";
    saves->markChanged(chats.front().id);
    ASSERT_TRUE(saves->saveInBackground());
    executor->runUntil([this] { return executor->posts == 3; });
    executor->runUntilIdle();
    EXPECT_EQ(savedTexts(), std::vector<std::string>{"newer"});

    text = "latest";
    saves->markChanged(chats.front().id);
    saves->saveInBackground();
    executor->runUntil([this] { return executor->posts == 4; });
    executor->runUntilIdle();
    EXPECT_EQ(savedTexts(), std::vector<std::string>{"latest"});

    // Nothing while the file is protected or the application quits.
    for (const bool quitting : {false, true}) {
        saves->setWritable(quitting);
        if (quitting) quit.beginQuit();
        text = "kept out";
        saves->markChanged(chats.front().id);
        EXPECT_EQ(saves->saveInBackground(), quitting) << "a quit writes it last";
        executor->runUntilIdle();
        EXPECT_EQ(executor->posts, 4) << quitting;
    }
    EXPECT_EQ(savedTexts(), std::vector<std::string>{"latest"});
    EXPECT_TRUE(errors.empty());
}

// The saves' text, as large as the history, is kept for the next save while a reply
// streams (its start, the coalesced saves), and let go by the save at a reply's end.
TEST_F(HistorySaves, TheSavesTextIsKeptWhileAReplyStreamsAndLetGoAtItsEnd) {
    auto saves = make(file);
    chats = {chat(std::string(200'000, 'x'))};
    const TessalResponseIdentity reply{Uuid::random(), chats.front().id, Uuid::random()};
    run->begin(reply, std::nullopt);
    saves->saveInBackground(false);
    executor->runUntil([this] { return host.written == 1; });
    EXPECT_GE(TessalConversationHistoryStore::keptSaveBytes(), 200'000u);

    saves->markChanged(chats.front().id);
    saves->requestSave();
    ASSERT_EQ(sleeper->pending.size(), 1u);
    ASSERT_TRUE(sleeper->fireNext());
    executor->runUntil([this] { return host.written == 2; });
    EXPECT_GE(TessalConversationHistoryStore::keptSaveBytes(), 200'000u);

    run->complete(reply.generationID);
    saves->markChanged(chats.front().id);
    saves->saveInBackground();
    executor->runUntil([this] { return host.written == 3; });
    EXPECT_EQ(TessalConversationHistoryStore::keptSaveBytes(), std::string().capacity());
    EXPECT_EQ(savedTexts(), std::vector<std::string>{std::string(200'000, 'x')});
}

// Any save made while no reply streams lets the text go once written: a save that comes
// after a reply's end (its suggested questions, a rename) must not keep a history's worth.
TEST_F(HistorySaves, ASaveMadeWhileNoReplyStreamsLetsTheTextGo) {
    const auto kept = [] { return TessalConversationHistoryStore::keptSaveBytes(); };
    const auto released = [&kept] { return kept() == std::string().capacity(); };
    const struct {
        const char* name;
        std::function<void(TessalHistorySaves&)> save;
    } cases[] = {
        {"coalesced",
         [this](TessalHistorySaves& saves) {
             saves.requestSave();
             ASSERT_TRUE(sleeper->fireNext());
         }},
        {"at once", [](TessalHistorySaves& saves) { ASSERT_TRUE(saves.saveInBackground()); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto saves = make(file);
        chats = {chat(std::string(300'000, 'y'))};
        // A reply streams: the text stays for the next save.
        saves->saveInBackground(false);
        const int before = host.written;
        executor->runUntil([&] { return host.written == before + 1; });
        ASSERT_GE(kept(), 300'000u);
        // Its end lets it go; a later save grows it again, and must let it go again.
        saves->saveInBackground();
        executor->runUntil([&] { return host.written == before + 2 && released(); });
        saves->markChanged(chats.front().id);
        row.save(*saves);
        executor->runUntil([&] { return host.written == before + 3; });
        // The text may go just after the report: wait, boundedly.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        executor->runUntil([&] { return released() || std::chrono::steady_clock::now() > until; });
        EXPECT_TRUE(released()) << kept();
        EXPECT_EQ(savedTexts(), std::vector<std::string>{std::string(300'000, 'y')});
    }
}

// The re-read at start seeds the coalesced saves' copies; the pictures in it are the chats'
// own bytes, not a second copy of every picture in the history. A picture the chat no
// longer holds as the file does keeps the file's bytes.
TEST_F(HistorySaves, TheReReadSharesThePicturesTheChatsHold) {
    auto saves = make(file);
    Conversation conversation = chat("two pictures");
    const TessalImageAttachment same(Uuid::random(), "a.png", "image/png", std::string(50'000, 'a'));
    const TessalImageAttachment other(Uuid::random(), "b.png", "image/png", std::string(50'000, 'b'));
    conversation.messages.front().images = std::vector{same, other};
    TessalConversationHistoryStore{file}.save({conversation});
    chats = {conversation};
    // As the file holds it: another copy of each picture, as the start's own read gives.
    auto& held = *chats.front().messages.front().images;
    held[0].data = TessalImageBytes(same.data.str());
    held[1].data = TessalImageBytes(std::string(50'000, 'c'));

    saves->seed();
    executor->runUntil([&] { return saves->snapshot(conversation.id) != nullptr; });
    const auto seeded = saves->snapshot(conversation.id);
    ASSERT_EQ(seeded->messages.size(), 1u);
    const auto& pictures = *seeded->messages.front()->images;
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_TRUE(pictures[0].data.sharesBytesWith(held[0].data));
    EXPECT_EQ(pictures[0].data, same.data);
    EXPECT_FALSE(pictures[1].data.sharesBytesWith(held[1].data));
    EXPECT_EQ(pictures[1].data, other.data) << "the file's bytes";
    EXPECT_EQ(seeded->conversation().messages, conversation.messages);
}

TEST_F(HistorySaves, NothingIsWrittenWhileTheFileIsProtectedOrTheApplicationQuits) {
    auto saves = make(file);
    chats = {chat("kept out")};
    QSignalSpy writability(saves.get(), &TessalHistorySaves::writableChanged);
    saves->setWritable(false);
    saves->setWritable(false);
    EXPECT_EQ(writability.count(), 1);
    EXPECT_FALSE(saves->saveInBackground());
    saves->requestSave();
    EXPECT_TRUE(sleeper->pending.empty());

    saves->setWritable(true);
    EXPECT_EQ(writability.count(), 2);
    saves->requestSave();
    quit.beginQuit();  // the shut-down ends with a save of its own
    sleeper->fireNext();
    executor->runUntilIdle();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(host.written, 0);
}

// The quit's last save is a worker's too: it ends the quit once the file holds the
// chats, after an older save still running, and at once when nothing may be written.
TEST_F(HistorySaves, TheQuitsLastSaveEndsTheQuitOnceWritten) {
    auto saves = make(file);
    chats = {chat("older")};
    saves->saveInBackground();
    chats.front().messages.front().content = "last";
    saves->markChanged(chats.front().id);
    quit.beginQuit();
    EXPECT_TRUE(saves->saveInBackground()) << "left to the quit's save";
    bool ended = false;
    saves->saveAtQuit([&ended] { ended = true; });
    EXPECT_FALSE(ended) << "not before it is written";
    executor->runUntil([&ended] { return ended; });
    EXPECT_EQ(savedTexts(), std::vector<std::string>{"last"});

    saves->setWritable(false);
    chats.front().messages.front().content = "kept out";
    saves->markChanged(chats.front().id);
    bool refused = false;
    saves->saveAtQuit([&refused] { refused = true; });
    EXPECT_TRUE(refused);
    executor->runUntilIdle();
    EXPECT_EQ(savedTexts(), std::vector<std::string>{"last"});
}

// A change that comes after the quit's last save took the chats (a menu's choice handled
// right after the quit began) is written too, and the quit ends only once it is.
TEST_F(HistorySaves, AChangeAfterTheQuitsSaveTookTheChatsIsWrittenBeforeTheQuitEnds) {
    const struct {
        const char* name;
        std::function<void(TessalHistorySaves&)> save;
    } rows[] = {
        {"at once", [](TessalHistorySaves& saves) { EXPECT_TRUE(saves.saveInBackground()); }},
        {"coalesced",
         [this](TessalHistorySaves& saves) {
             saves.requestSave();
             ASSERT_TRUE(sleeper->fireNext());
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryDirectory own;
        file = own / "conversations.json";
        TessalQuitState quitting;
        auto saves = std::make_unique<TessalHistorySaves>(
            host, TessalHistorySaves::Collaborators{executor, sleeper, TessalConversationHistoryStore{file}, &chatList,
                                                    &quitting, &statusLines, run});
        chats = {chat("first")};
        quitting.beginQuit();
        bool ended = false;
        saves->saveAtQuit([&ended] { ended = true; });
        chats.push_back(chat("late"));
        row.save(*saves);
        executor->runUntil([&ended] { return ended; });
        EXPECT_EQ(saves->writesInFlight(), 0);
        EXPECT_EQ(savedTexts(), (std::vector<std::string>{"first", "late"}));
    }
}

TEST_F(HistorySaves, AFailedWriteGoesToTheErrorLineAndIsNotReportedAsWritten) {
    // The history's folder is a file, so every write fails.
    const auto blocked = folder / "blocked";
    std::ofstream(blocked) << "not a folder";
    auto saves = make(blocked / "conversations.json");
    chats = {chat("lost?")};

    EXPECT_TRUE(saves->saveInBackground()) << "started; its failure is reported when it ends";
    saves->requestSave();
    sleeper->fireNext();
    executor->runUntil([this] { return errors.size() == 2; });
    // Which folder refused and why, in the table's words: no temporary file, no system text.
    const std::string sentence =
        "Conversation could not be saved: the folder " + blocked.string() + " is missing or is not a folder.";
    for (const auto& error : errors) EXPECT_EQ(error, sentence);
    EXPECT_EQ(host.written, 0);
}

// The line that said the chats were not saved goes once a later write holds them; a line
// another feature wrote since stays.
TEST_F(HistorySaves, AWriteThatSucceedsTakesTheFailureOutOfTheErrorLine) {
    const auto store = folder / "store";
    std::ofstream(store) << "not a folder";
    auto saves = make(store / "conversations.json");
    chats = {chat("kept")};
    saves->saveInBackground();
    executor->runUntil([this] { return statusLines.error().has_value(); });
    const auto failed = statusLines.errorMessage().toStdString();
    EXPECT_NE(failed.find(store.string()), std::string::npos) << failed;
    EXPECT_EQ(failed.find(".tmp"), std::string::npos) << failed;

    std::filesystem::remove(store);
    saves->markChanged(chats.front().id);
    saves->saveInBackground();
    executor->runUntil([this] { return host.written == 1; });
    EXPECT_FALSE(statusLines.error()) << statusLines.errorMessage().toStdString();
    EXPECT_EQ(TessalConversationHistoryStore{store / "conversations.json"}.load().size(), 1u);

    // Failing again, and another feature's line written over it, which a success leaves.
    std::filesystem::remove_all(store);
    std::ofstream(store) << "not a folder";
    saves->markChanged(chats.front().id);
    saves->saveInBackground();
    executor->runUntil([this] { return statusLines.error().has_value(); });
    statusLines.setErrorMessage(std::string("Elsewhere"));
    std::filesystem::remove(store);
    saves->markChanged(chats.front().id);
    saves->saveInBackground();
    executor->runUntil([this] { return host.written == 2; });
    EXPECT_EQ(statusLines.errorMessage().toStdString(), "Elsewhere");
}

// Each refusal of the system names the folder and says why in the interface language,
// and follows a switch of language while it is on screen.
TEST_F(HistorySaves, AFailureSaysWhichFolderRefusedAndWhyInTheInterfaceLanguage) {
    auto defaults = UserDefaults::inMemory();
    defaults->setString("TessalLanguage", "en");
    UserDefaults::setStandard(defaults);
    const std::filesystem::path where = "/home/user/.local/share/TessalAI";
    const auto thrown = [](int code) {
        return std::make_exception_ptr(AtomicWriteError(AtomicWriteError::Step::createTemporary, code,
                                                        "cannot create /x/.conversations.json.A.tmp: system text"));
    };
    const struct {
        const char* name;
        std::exception_ptr failure;
        const char* key;
        std::string english;
    } rows[] = {
        {"read-only", thrown(EROFS), "statusHistorySaveReadOnly", "the folder " + where.string() + " is read-only."},
        {"full", thrown(ENOSPC), "statusHistorySaveFull",
         "the disk that holds the folder " + where.string() + " is full."},
        {"quota", thrown(EDQUOT), "statusHistorySaveQuota",
         "your disk quota for the folder " + where.string() + " is used up."},
        {"denied", thrown(EACCES), "statusHistorySaveDenied",
         "you have no permission to write in the folder " + where.string() + "."},
        {"not permitted", thrown(EPERM), "statusHistorySaveDenied",
         "you have no permission to write in the folder " + where.string() + "."},
        {"missing", thrown(ENOENT), "statusHistorySaveMissing",
         "the folder " + where.string() + " is missing or is not a folder."},
        {"disk error", thrown(EIO), "statusHistorySaveDiskError",
         "the disk could not write in the folder " + where.string() + " (an input/output error)."},
        {"other", thrown(ELOOP), "statusHistorySaveRefused", "the folder " + where.string() + " refused the write."},
        {"folder not made",
         std::make_exception_ptr(FileError(FileError::Kind::io, "cannot create /x: Read-only file system", EROFS)),
         "statusHistorySaveReadOnly", "the folder " + where.string() + " is read-only."},
        {"not the file system", std::make_exception_ptr(std::runtime_error("encoding")), "statusHistorySaveRefused",
         "the folder " + where.string() + " refused the write."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        defaults->setString("TessalLanguage", "en");
        const auto shown = historySaveFailure(where, row.failure);
        EXPECT_EQ(shown.text(), "Conversation could not be saved: " + row.english);
        for (const char* language : {"tr", "uk"}) {
            defaults->setString("TessalLanguage", language);
            const auto translated = shown.text();
            EXPECT_EQ(translated, TessalAppText::bundle().format(row.key, "", {where.string()})) << language;
            EXPECT_NE(translated.find(where.string()), std::string::npos) << language;
            EXPECT_EQ(translated.find("Conversation"), std::string::npos) << language;
            EXPECT_EQ(translated.find("system text"), std::string::npos) << language;
        }
    }
    UserDefaults::setStandard(nullptr);
}

}  // namespace
}  // namespace tessal::test
