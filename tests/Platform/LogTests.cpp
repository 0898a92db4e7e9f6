/*
 * Checks that log lines go to the innermost installed sink and return to the outer one when the
 * inner scope ends. Its one test nests two sinks, logs in each scope and once after both are gone,
 * then looks at what each collected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Log.h"

namespace tessal {
namespace {

// Holds strings because the sinks are handed views, which need not outlive the call.
struct LoggedLine {
    log::Level level;
    std::string category;
    std::string message;
};

TEST(LogSink, ReceivesEveryLineWhileInstalledAndHandsBackWhenItEnds) {
    std::vector<LoggedLine> outer;
    std::vector<LoggedLine> inner;
    {
        log::ScopedSink first([&](log::Level level, std::string_view category, std::string_view message) {
            outer.push_back({level, std::string(category), std::string(message)});
        });
        log::error("Development inference", "issue=emptyCompletion");
        {
            log::ScopedSink second([&](log::Level level, std::string_view category, std::string_view message) {
                inner.push_back({level, std::string(category), std::string(message)});
            });
            log::info("area", "inner line");
        }
        log::debug("area", "outer again");
    }
    log::info("area", "to the system log");

    // Exactly two: the inner line or the one logged after both scopes would make it more.
    ASSERT_EQ(outer.size(), 2u);
    EXPECT_EQ(outer[0].level, log::Level::error);
    EXPECT_EQ(outer[0].category, "Development inference");
    EXPECT_EQ(outer[0].message, "issue=emptyCompletion");
    EXPECT_EQ(outer[1].level, log::Level::debug);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].message, "inner line");
}

}  // namespace
}  // namespace tessal
