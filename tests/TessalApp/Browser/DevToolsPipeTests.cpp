// Waiting on the browser's pipe ends on a stop, also one requested before the wait began:
// a newer read stops the one under way at any moment.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <stop_token>

#include "TessalApp/Browser/TessalDevToolsPipe.h"

namespace tessal {
namespace {

using namespace std::chrono_literals;

TEST(DevToolsPipe, AWaitEndsOnAStopRequestedBeforeOrDuringIt) {
    // A program that never answers stands in for a busy browser.
    TessalDevToolsPipe pipe("/bin/sleep", {"60"});
    const auto far = std::chrono::steady_clock::now() + 60s;

    std::stop_source before;
    before.request_stop();
    auto early = std::async(std::launch::async, [&] { return pipe.next(far, before.get_token()); });
    ASSERT_EQ(early.wait_for(20s), std::future_status::ready);
    EXPECT_FALSE(early.get().has_value());

    std::stop_source during;
    auto waiting = std::async(std::launch::async, [&] { return pipe.next(far, during.get_token()); });
    EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout);
    during.request_stop();
    ASSERT_EQ(waiting.wait_for(20s), std::future_status::ready);
    EXPECT_FALSE(waiting.get().has_value());
}

}  // namespace
}  // namespace tessal
