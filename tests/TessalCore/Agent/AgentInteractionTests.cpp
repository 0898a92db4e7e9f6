// The steering inbox and the project approval mode, as the application and a run use them.

#include <gtest/gtest.h>

#include <thread>

#include "TessalCore/Steering/TessalProjectApprovalMode.h"
#include "TessalCore/Steering/TessalSteeringInbox.h"
#include "TessalLocalization/TessalProjectApprovalText.h"

namespace tessal::test {
namespace {

TessalSteeringMessage steeringMessage(const std::string& content) {
    return TessalSteeringMessage(Uuid::random(), content);
}

// Message ids are random, so tests compare the texts alone, in the order they were handed out.
std::vector<std::string> steeringContents(const std::vector<TessalSteeringMessage>& messages) {
    std::vector<std::string> result;
    for (const auto& message : messages) result.push_back(message.content);
    return result;
}

TEST(SteeringInbox, DrainsInArrivalOrderAndClosesForGood) {
    TessalSteeringInbox inbox;
    // An empty drain with `false` must not close the inbox; the append on the next line is
    // accepted only because of that.
    EXPECT_TRUE(inbox.drain(false).empty());
    EXPECT_TRUE(inbox.append(steeringMessage("one")));
    EXPECT_TRUE(inbox.append(steeringMessage("two")));
    EXPECT_TRUE(inbox.append(steeringMessage("three")));
    EXPECT_EQ(steeringContents(inbox.drain(false)), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(inbox.drain(false).empty());

    // A finishing drain that finds a message leaves the inbox open.
    inbox.append(steeringMessage("late"));
    // Passing `true` asks to close only if nothing is waiting. "late" is waiting, so it is handed
    // out and "later" is still accepted.
    EXPECT_EQ(steeringContents(inbox.drain(true)), std::vector<std::string>{"late"});
    EXPECT_TRUE(inbox.append(steeringMessage("later")));
    inbox.drain(false);

    // One that finds nothing closes it in the same step.
    EXPECT_TRUE(inbox.drain(true).empty());
    EXPECT_FALSE(inbox.append(steeringMessage("refused")));
    // The refused message was not queued: nothing comes out even though a closed inbox can still
    // be drained.
    EXPECT_TRUE(inbox.drain(false).empty());
}

TEST(SteeringInbox, AClosedInboxStillHandsOutWhatWasQueued) {
    TessalSteeringInbox inbox;
    inbox.append(steeringMessage("first"));
    inbox.append(steeringMessage("second"));
    inbox.close();
    // A second close must be harmless and must not discard the two queued messages.
    inbox.close();
    EXPECT_FALSE(inbox.append(steeringMessage("third")));
    EXPECT_EQ(steeringContents(inbox.drain(false)), (std::vector<std::string>{"first", "second"}));
}

TEST(SteeringInbox, EveryAppendIsEitherDrainedOrRefused) {
    TessalSteeringInbox inbox;
    // Written by the sender thread and read by the test after the join. It counts only appends
    // that returned true, which is the number the drains have to match.
    std::atomic<int> accepted = 0;
    std::thread sender([&] {
        for (int index = 0; index < 2000; ++index) {
            if (inbox.append(steeringMessage(std::to_string(index)))) ++accepted;
        }
    });
    std::size_t drained = 0;
    while (true) {
        // The first passes may run before the sender has queued anything, so an empty drain must
        // not close the inbox yet. Only after 500 of the 2000 messages does the flag turn true,
        // which makes the close race with appends still in progress.
        auto messages = inbox.drain(drained >= 500);
        drained += messages.size();
        // An empty drain leaves `drained` unchanged, so this condition holds exactly when the
        // drain above was called with `true`. The loop therefore ends only after a drain that
        // closed the inbox.
        if (messages.empty() && drained >= 500) break;
    }
    // Join before the last drain and the comparison, so that neither total can still change.
    sender.join();
    drained += inbox.drain(false).size();
    EXPECT_EQ(drained, static_cast<std::size_t>(accepted.load()));
}

TEST(ProjectApprovalMode, ReviewReasonTable) {
    const std::string defaultReason = TessalProjectApprovalText::defaultReviewReason();
    struct Row {
        TessalProjectApprovalMode mode;
        std::optional<std::string> policyReason;
        std::optional<std::string> expected;
    };
    // Asking mode always yields a reason, falling back to the default text. `approveForMe` passes
    // on the policy's reason or none, and `fullAccess` drops even a given one.
    const Row rows[] = {
        {TessalProjectApprovalMode::askForApproval, std::nullopt, defaultReason},
        {TessalProjectApprovalMode::askForApproval, "Changes project files", "Changes project files"},
        {TessalProjectApprovalMode::approveForMe, std::nullopt, std::nullopt},
        {TessalProjectApprovalMode::approveForMe, "Changes project files", "Changes project files"},
        {TessalProjectApprovalMode::fullAccess, std::nullopt, std::nullopt},
        {TessalProjectApprovalMode::fullAccess, "Changes project files", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(commandReviewReason(row.mode, row.policyReason), row.expected) << toRaw(row.mode);
}

TEST(ProjectApprovalMode, StoredSettingAndRawValues) {
    EXPECT_EQ(projectApprovalModeFromSetting("fullAccess"), TessalProjectApprovalMode::fullAccess);
    EXPECT_EQ(projectApprovalModeFromSetting("askForApproval"), TessalProjectApprovalMode::askForApproval);
    // An absent setting, or one that does not match exactly such as "FULLACCESS", falls back to
    // `approveForMe`, so a misspelt value never grants full access.
    for (const std::optional<std::string>& stored :
         {std::optional<std::string>("approveForMe"), std::optional<std::string>(""),
          std::optional<std::string>("FULLACCESS"), std::optional<std::string>()})
        EXPECT_EQ(projectApprovalModeFromSetting(stored), TessalProjectApprovalMode::approveForMe);
    std::vector<std::string> raw;
    for (auto mode : allTessalProjectApprovalModes) {
        raw.emplace_back(toRaw(mode));
        EXPECT_EQ(projectApprovalModeFromRaw(raw.back()), mode);
        EXPECT_EQ(Json(mode).get<TessalProjectApprovalMode>(), mode);
    }
    // Pins both the spelling of the raw values and the order of the mode list; the round trips
    // above would still pass if a name were changed on both sides.
    EXPECT_EQ(raw, (std::vector<std::string>{"askForApproval", "approveForMe", "fullAccess"}));
    EXPECT_EQ(projectApprovalModeFromRaw("full"), std::nullopt);
    // JSON reading throws on an unknown name, where the raw lookup returns nullopt.
    EXPECT_ANY_THROW(Json("full").get<TessalProjectApprovalMode>());
}

}  // namespace
}  // namespace tessal::test
