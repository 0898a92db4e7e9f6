/*
 * Passes plain input structs to free decision functions and compares the structs, numbers or
 * strings that come back, so no fixture or shared state is involved. The start rule is tested from
 * a baseline that satisfies every condition, with rows that break it in a chosen place. The
 * planner and advanced tables fill their inputs by position, so the field order of PlannerInputs
 * and AdvancedInputs is part of what the rows mean. Expected columns are compared one by one, with
 * the row's inputs or index as the failure message.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TessalApp/Automation/TessalAutomationPanels.h"

// The planner panel's and advanced controls' decisions: the start rule's eleven
// conditions in order, the action area and boxes, the proposal box's heading, the
// countdown, and which advanced controls may be used.

namespace tessal::test {
namespace {

using namespace TessalAutomationPanels;

// Baseline that meets every start condition. The fields not set here, such as generating,
// downloadActive and executing, must default to false for that to hold. The mode is "agent"
// because automatic app choice satisfies condition 5 there, which it does not in "task" or "one".
StartInputs ready() {
    StartInputs inputs;
    inputs.builtinConnection = true;
    inputs.mode = "agent";
    inputs.accessibilityGranted = true;
    inputs.automaticAppChoice = true;
    inputs.connected = true;
    inputs.modelAvailable = true;
    inputs.instruction = "Press the button";
    return inputs;
}

// The first check proves the baseline, without which a row could fail for a reason other than its
// own change. Condition numbers start at 1. An instruction made only of spaces, newlines, tabs and
// no-break spaces counts as empty, condition 11.
TEST(AutomationPanels, TheStartRuleTestsElevenConditionsInOrder) {
    EXPECT_EQ(unmetStartCondition(ready()), std::nullopt);
    struct Row {
        // Edits a copy of the baseline in place, so a row states only what differs from a
        // startable panel.
        std::function<void(StartInputs&)> change;
        int condition;
    };
    const Row rows[] = {
        {[](StartInputs& in) { in.builtinConnection = false; }, 1},
        {[](StartInputs& in) { in.connectionOperationInProgress = true; }, 2},
        {[](StartInputs& in) { in.mode = "one"; }, 3},
        {[](StartInputs& in) { in.accessibilityGranted = false; }, 4},
        {[](StartInputs& in) { in.automaticAppChoice = false; }, 5},
        {[](StartInputs& in) { in.mode = "task"; }, 5},
        {[](StartInputs& in) { in.connected = false; }, 6},
        {[](StartInputs& in) { in.modelAvailable = false; }, 7},
        {[](StartInputs& in) { in.generating = true; }, 8},
        {[](StartInputs& in) { in.downloadActive = true; }, 9},
        {[](StartInputs& in) { in.executing = true; }, 10},
        {[](StartInputs& in) { in.instruction = " \n\t\u00A0\n"; }, 11},
        {[](StartInputs& in) { in.instruction.clear(); }, 11},
        // The first unmet condition is the one named.
        {[](StartInputs& in) {
             // Breaks conditions 1 and 11 together; the answer must be 1, the lower number.
             in.builtinConnection = false;
             in.instruction.clear();
         },
         1},
    };
    for (const auto& row : rows) {
        // A fresh baseline for each row, so that one row's change cannot leak into the next and
        // hide behind an earlier condition.
        auto inputs = ready();
        row.change(inputs);
        EXPECT_EQ(unmetStartCondition(inputs), std::optional(row.condition)) << row.condition;
        EXPECT_FALSE(canStart(inputs));
    }
    // One action needs a snapshot and a selected app, not automatic app choice.
    auto one = ready();
    // With the baseline's missing snapshot, "one" stops at condition 3, as the table shows. Adding
    // the snapshot moves the answer on to 5, although automaticAppChoice is still true, and
    // selecting an app then clears the last obstacle.
    one.mode = "one";
    one.snapshotPresent = true;
    EXPECT_EQ(unmetStartCondition(one), std::optional(5));
    one.applicationSelected = true;
    EXPECT_TRUE(canStart(one));
}

TEST(AutomationPanels, ThePlannerFollowsTheRunPlanningAndReviews) {
    struct Row {
        // Filled by position, with trailing fields left at their defaults. A field inserted in the
        // middle of PlannerInputs would silently shift the flags of these rows.
        PlannerInputs inputs;
        PlannerAction action;
        bool spinner, picker, field, options, progress, review;
    };
    // The three enabling columns are independent: {"one", true} disables the picker and the field
    // but keeps the agent options enabled, and {"task", false, true} disables only the picker.
    // Stopping the task wins over stopping the planning: {"agent", true, false, true, true} still
    // shows the spinner, but its action is stopTask.
    const Row rows[] = {
        {{"agent"}, PlannerAction::start, false, true, true, true, false, false},
        {{"one", true}, PlannerAction::stopPlanning, true, false, false, true, false, false},
        {{"task", false, true}, PlannerAction::start, false, false, true, true, false, false},
        {{"agent", false, false, true, true}, PlannerAction::stopTask, false, false, false, false, true, false},
        {{"agent", true, false, true, true}, PlannerAction::stopTask, true, false, false, false, true, false},
        {{"task", false, true, true, false, true}, PlannerAction::stopTask, true, false, false, false, true, false},
        // A run that ended keeps its box outside "one".
        {{"task", false, false, false, true, true}, PlannerAction::start, false, true, true, true, true, false},
        {{"one", false, false, false, true, true}, PlannerAction::start, false, true, true, true, false, false},
        // A review kept waiting with its dialog lowered offers "Review this action".
        {{"agent", false, false, true, true, true, true, false},
         PlannerAction::stopTask,
         false,
         false,
         false,
         false,
         true,
         true},
        {{"agent", false, false, true, true, true, true, true},
         PlannerAction::stopTask,
         false,
         false,
         false,
         false,
         true,
         false},
    };
    for (const auto& row : rows) {
        const auto state = plannerState(row.inputs);
        // The mode followed by three digits for the flags, such as "agent100" when only planning
        // is set. Rows that differ in other fields only share a label.
        const auto label = row.inputs.mode + std::to_string(row.inputs.planning) +
                           std::to_string(row.inputs.executing) + std::to_string(row.inputs.following);
        EXPECT_EQ(state.action, row.action) << label;
        EXPECT_EQ(state.spinner, row.spinner) << label;
        EXPECT_EQ(state.modePickerEnabled, row.picker) << label;
        EXPECT_EQ(state.instructionEnabled, row.field) << label;
        EXPECT_EQ(state.agentOptionsEnabled, row.options) << label;
        EXPECT_EQ(state.showsProgress, row.progress) << label;
        EXPECT_EQ(state.showsReviewAction, row.review) << label;
        // Whether the agent options are visible depends on the mode alone, apart from whether they
        // are enabled: an idle "one" panel has them enabled yet hidden.
        EXPECT_EQ(state.showsAgentOptions, row.inputs.mode == "agent") << label;
    }
}

// Only "complete" is a report. "complete" and "wait" leave nothing to review, and "inspect" is
// reviewable on its own but not while a run is being followed, whereas "click" stays reviewable
// during a run.
TEST(AutomationPanels, TheProposalHeadingKeyAndCountdown) {
    struct Row {
        const char* kind;
        bool following, report, reviewable;
    };
    for (const auto& row :
         {Row{"complete", false, true, false}, Row{"wait", false, false, false}, Row{"inspect", false, false, true},
          Row{"inspect", true, false, false}, Row{"click", true, false, true}, Row{"openURL", false, false, true}}) {
        const auto heading = proposalHeading(row.kind, row.following);
        EXPECT_EQ(heading.report, row.report) << row.kind;
        EXPECT_EQ(heading.kindWord, row.kind);
        EXPECT_EQ(heading.reviewable, row.reviewable) << row.kind << row.following;
    }
    EXPECT_EQ(keyTitle("return"), "Return");
    EXPECT_EQ(keyTitle("reload"), "Reload");
    // Not one of the known keys or commands, so the title falls back to capitalising each word.
    EXPECT_EQ(keyTitle("page down"), "Page Down");

    // The countdown drops fractions and stops at zero: 1009.7 - 1000 = 9.7 gives 9, 0.9 gives 0,
    // and a time ten seconds in the past gives 0 instead of -10.
    const auto now = Date::fromReferenceSeconds(1000);
    EXPECT_EQ(secondsUntil(Date::fromReferenceSeconds(1009.7), now), 9);
    EXPECT_EQ(secondsUntil(Date::fromReferenceSeconds(1000.9), now), 0);
    EXPECT_EQ(secondsUntil(Date::fromReferenceSeconds(990), now), 0);
    EXPECT_EQ(secondsUntil(Date::fromReferenceSeconds(1060), now), 60);
}

TEST(AutomationPanels, AdvancedControlsNeedPermissionAnAppAndAnIdleModel) {
    struct Row {
        AdvancedInputs inputs;
        // The click column also stands for typeText, which must follow the same rule, so seven
        // columns cover eight results.
        bool manual, click, sendKey, browser, commands, openURL, monitor;
    };
    // The first two rows show that the browser section does not depend on permission or an app,
    // while the commands inside it do. In the third, an address of blanks and a newline counts as
    // empty, so openURL is off although the section is on. The last three rows set one busy flag
    // each, and any one of them turns everything off, even opening an address.
    const Row rows[] = {
        // Nothing granted: only the address can be opened.
        {{false, false, false, false, false, false, "example.com"}, false, false, false, true, false, true, false},
        {{true, false, true, false, false, false, ""}, false, false, false, true, false, false, false},
        // An app without a snapshot: keys, not clicks.
        {{true, true, false, false, false, false, " \n "}, true, false, true, true, true, false, true},
        {{true, true, true, false, false, false, "https://a.example"}, true, true, true, true, true, true, true},
        // Busy in any way: manual, browser and the switch wait.
        {{true, true, true, true, false, false, "a"}, false, false, false, false, false, false, false},
        {{true, true, true, false, true, false, "a"}, false, false, false, false, false, false, false},
        {{true, true, true, false, false, true, "a"}, false, false, false, false, false, false, false},
    };
    // Index of the row in the table, from 0, printed when a check fails because these inputs have
    // no name of their own.
    int line = 0;
    for (const auto& row : rows) {
        const auto enabling = advancedEnabling(row.inputs);
        EXPECT_EQ(enabling.manualSection, row.manual) << line;
        EXPECT_EQ(enabling.click, row.click) << line;
        EXPECT_EQ(enabling.typeText, row.click) << line;
        EXPECT_EQ(enabling.sendKey, row.sendKey) << line;
        EXPECT_EQ(enabling.browserSection, row.browser) << line;
        EXPECT_EQ(enabling.browserCommands, row.commands) << line;
        EXPECT_EQ(enabling.openURL, row.openURL) << line;
        EXPECT_EQ(enabling.monitorSwitch, row.monitor) << line;
        ++line;
    }
}

}  // namespace
}  // namespace tessal::test
