/*
 * Pins how changes, files, command requests and command results convert to and from JSON, and when
 * a command counts as successful.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Development/Basics/DevelopmentChange.h"
#include "Development/Commands/CommandRequest.h"
#include "Development/Commands/CommandResult.h"
#include "Development/Workspace/DevelopmentFile.h"

namespace tessal {
namespace {

TEST(DevelopmentRecords, ChangeWithoutBeforeLeavesTheKeyOutAndReadsNullAsAbsent) {
    DevelopmentChange change{Uuid::random(), "src/a.c", std::nullopt, "x\n", "diff"};
    Json json = change;
    EXPECT_FALSE(json.contains("before"));
    EXPECT_EQ(json.get<DevelopmentChange>(), change);

    // An absent key and an explicit null both read as no earlier content, whereas writing uses
    // only the absent key.
    json["before"] = nullptr;
    EXPECT_EQ(json.get<DevelopmentChange>().before, std::nullopt);
    json["before"] = "old";
    EXPECT_EQ(json.get<DevelopmentChange>().before, "old");
}

TEST(DevelopmentRecords, MissingRequiredKeysFail) {
    Json change = DevelopmentChange{Uuid::random(), "a", std::nullopt, "b", "c"};
    // Each key is erased from a fresh copy, so each failure is due to that key alone; "before" is
    // not listed because it is optional.
    for (const char* key : {"id", "path", "after", "unifiedDiff"}) {
        Json copy = change;
        copy.erase(key);
        EXPECT_THROW(copy.get<DevelopmentChange>(), DecodingError) << key;
    }
    Json file = DevelopmentFile{"a/b.txt", 3};
    EXPECT_EQ(file.get<DevelopmentFile>().name(), "b.txt");
    file.erase("size");
    EXPECT_THROW(file.get<DevelopmentFile>(), DecodingError);
    EXPECT_THROW(Json::parse(R"({"command":"ls"})").get<CommandRequest>(), DecodingError);
}

TEST(DevelopmentRecords, CommandResultRoundTripsAndSucceedsOnlyWithExitZeroInTime) {
    CommandResult result{Uuid::random(), "make", 0, "ok", false, false, 1.5};
    Json json = result;
    EXPECT_EQ(json.get<CommandResult>(), result);
    EXPECT_TRUE(result.succeeded());
    // Exit code 0 is not enough: a timed-out command fails even with it, and exit code 2 fails
    // even in time.
    result.timedOut = true;
    EXPECT_FALSE(result.succeeded());
    result.timedOut = false;
    result.exitCode = 2;
    EXPECT_FALSE(result.succeeded());
}

}  // namespace
}  // namespace tessal
