#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "Platform/StoreWrites.h"
#include "Platform/UserDefaults.h"
#include "support/HeldStoreWrites.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

TEST(StoreWrites, WritesRunInOrderOffTheCallersThreadAndTheWaitComesAfterThem) {
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    bool afterAll = false;
    {
        test::HeldStoreWrites held;
        for (int index = 0; index < 3; ++index)
            store_writes::submit([&, index] {
                std::lock_guard lock(mutex);
                order.push_back(index);
                threads.push_back(std::this_thread::get_id());
            });
        store_writes::afterPending([&] {
            std::lock_guard lock(mutex);
            afterAll = order.size() == 3;
        });
        std::lock_guard lock(mutex);
        EXPECT_TRUE(order.empty()) << "held";
    }
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(afterAll);
    for (const auto& thread : threads) EXPECT_NE(thread, std::this_thread::get_id());
    // A write that throws is logged and the writer goes on.
    store_writes::submit([] { throw std::runtime_error("refused"); });
    bool next = false;
    store_writes::submit([&next] { next = true; });
    store_writes::waitForPending();
    EXPECT_TRUE(next);
}

// A change of the settings is in the store at once and in the file once the writer gets
// to it: the thread that made it never writes.
TEST(StoreWrites, TheSettingsAreWrittenByTheWriterWithTheLatestValues) {
    test::TemporaryDirectory directory;
    const auto file = directory / "defaults.json";
    UserDefaults defaults(file);
    {
        test::HeldStoreWrites held;
        defaults.setString("key", "first");
        defaults.setString("key", "latest");
        defaults.setBool("flag", true);
        EXPECT_EQ(defaults.stringForKey("key"), "latest");
        EXPECT_FALSE(std::filesystem::exists(file)) << "not written by the caller";
    }
    UserDefaults reopened(file);
    EXPECT_EQ(reopened.stringForKey("key"), "latest");
    EXPECT_EQ(reopened.boolForKey("flag"), true);
}

}  // namespace
}  // namespace tessal
