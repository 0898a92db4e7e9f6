/*
 * Pins down the exact texts and events made for a command. The results are filled in by hand, so
 * no process is started. The summary, the decision and the reply body repeat the recorded exit
 * code and time-out flag, while the finished message and the failure text let a time-out take the
 * place of the code. The finished event carries the whole output, whereas the summary keeps just
 * the tail of a long one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TessalCore/Agent/DevelopmentCommandText.h"

namespace tessal::test {
namespace {

// The exit code and the time-out flag are set independently, since the texts treat them as two
// separate facts.
CommandResult exitedCommand(std::string command, std::int32_t exitCode, std::string output, bool timedOut) {
    CommandResult result;
    result.command = std::move(command);
    result.exitCode = exitCode;
    result.output = std::move(output);
    result.timedOut = timedOut;
    return result;
}

TEST(DevelopmentCommandText, TextsMadeFromAResult) {
    struct Row {
        CommandResult result;
        std::string summary;
        std::string decision;
        std::string message;
        std::optional<std::string> failure;
        std::string body;
    };
    // The failure text is absent for exit 0 without a time-out. Empty output still leaves the
    // summary's trailing space and the body's last newline, as the sleep 30 row shows. A code of
    // -1 is printed with its sign and counts as a failure.
    const std::vector<Row> rows{
        {exitedCommand("make", 0, "ok\n", false), "Exit 0; timed out: false. ok\n",
         "Command make exited 0; timed out: false.", "Command exited 0", std::nullopt,
         "Command: make\nExit code: 0\nTimed out: false\nok\n"},
        {exitedCommand("make check", 2, "boom", false), "Exit 2; timed out: false. boom",
         "Command make check exited 2; timed out: false.", "Command exited 2", "The command exited with status 2.",
         "Command: make check\nExit code: 2\nTimed out: false\nboom"},
        // A time-out keeps its recorded exit code in the texts.
        {exitedCommand("sleep 30", 124, "", true), "Exit 124; timed out: true. ",
         "Command sleep 30 exited 124; timed out: true.", "Command timed out", "The command timed out.",
         "Command: sleep 30\nExit code: 124\nTimed out: true\n"},
        {exitedCommand("x", -1, "", false), "Exit -1; timed out: false. ", "Command x exited -1; timed out: false.",
         "Command exited -1", "The command exited with status -1.", "Command: x\nExit code: -1\nTimed out: false\n"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(DevelopmentCommandText::outcomeSummary(row.result), row.summary);
        EXPECT_EQ(DevelopmentCommandText::decision(row.result), row.decision);
        EXPECT_EQ(DevelopmentCommandText::finishedMessage(row.result), row.message);
        EXPECT_EQ(DevelopmentCommandText::failureText(row.result), row.failure);
        EXPECT_EQ(DevelopmentCommandText::replyBody(row.result), row.body);
    }
}

TEST(DevelopmentCommandText, TheOutcomeSummaryKeepsTheLast800BytesOnACharacterBoundary) {
    // 500 two-byte letters: the last 800 bytes are exactly the last 400 letters.
    std::string cyrillic;
    for (int i = 0; i < 500; ++i) cyrillic += "\xD0\x96";
    auto summary = DevelopmentCommandText::outcomeSummary(exitedCommand("make", 1, "x" + cyrillic, false));
    // One x and 1000 bytes of letters make 1001 bytes. Keeping 800 drops the first 201, which are
    // the x and 100 whole letters, so the letters from offset 200 remain.
    EXPECT_EQ(summary, "Exit 1; timed out: false. " + cyrillic.substr(200));
    // An odd cut backs off to the next whole character.
    auto odd = DevelopmentCommandText::outcomeSummary(exitedCommand("make", 1, cyrillic + "x", false));
    // Here the last 800 of 1001 bytes would begin at offset 201, the second byte of a letter. The
    // cut moves forward to 202, which leaves 798 bytes of letters and the x: 799 bytes, under the
    // limit and not over it.
    EXPECT_EQ(odd, "Exit 1; timed out: false. " + cyrillic.substr(202) + "x");
}

TEST(DevelopmentCommandText, PreviouslyAttemptedNamesTheRecordsStatus) {
    TessalDevelopmentIntegrationProgress record;
    record.summary = "Exit 0; timed out: false. done";
    record.status = TessalDevelopmentIntegrationStatus::succeeded;
    EXPECT_EQ(DevelopmentCommandText::previouslyAttempted(record),
              "Previously attempted command (succeeded); it was not run again. Exit 0; timed out: false. done");
    // The word in brackets follows the record's status and the summary is appended as it stands,
    // so a record still at started makes no claim about an ending.
    record.status = TessalDevelopmentIntegrationStatus::started;
    record.summary = "S";
    EXPECT_EQ(DevelopmentCommandText::previouslyAttempted(record),
              "Previously attempted command (started); it was not run again. S");
}

TEST(DevelopmentCommandText, EventsOfACommand) {
    auto result = exitedCommand("make", 2, "whole output", false);
    auto finished = DevelopmentCommandText::finishedEvent("run_command", "make", result);
    EXPECT_EQ(finished.kind, DevelopmentEvent::Kind::commandFinished);
    EXPECT_EQ(finished.message, "Command exited 2");
    EXPECT_EQ(finished.tool, "run_command");
    EXPECT_EQ(finished.command, "make");
    EXPECT_EQ(finished.content, "whole output");
    // The failure field stays unset even though exit code 2 is a failure; the message alone tells
    // it here.
    EXPECT_FALSE(finished.path || finished.failure);

    auto started = DevelopmentCommandText::startedEvent("run_command", "make");
    EXPECT_EQ(started.kind, DevelopmentEvent::Kind::commandStarted);
    EXPECT_EQ(started.message, "Running a local command");
    EXPECT_FALSE(started.content || started.path || started.failure);

    auto review = DevelopmentCommandText::reviewEvent("make", "Because.");
    // A review has no event kind of its own: it is a status event known by its message, with the
    // reason in content.
    EXPECT_EQ(review.kind, DevelopmentEvent::Kind::status);
    EXPECT_EQ(review.message, "Command needs your review");
    EXPECT_EQ(review.command, "make");
    EXPECT_EQ(review.content, "Because.");
    EXPECT_FALSE(review.tool || review.path || review.failure);
}

}  // namespace
}  // namespace tessal::test
