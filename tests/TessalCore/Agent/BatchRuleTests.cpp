/*
 * Sends batches of tool names through the batch rules and checks which calls are refused, by which
 * rule and with what text. The facts are collected once from the whole batch; each call is then
 * judged against them, together with two flags that the tests switch on from a chosen position.
 * Because the facts cover the whole batch, a call can be refused on account of one that comes
 * after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TessalCore/Agent/DevelopmentBatchRules.h"

namespace tessal {
namespace {

using Rule = DevelopmentBatchRefusal::Rule;

// Arguments are left empty, so the results expected in these tests rest on the tool names and
// their positions alone.
std::vector<DevelopmentToolCall> batchOf(const std::vector<std::string>& names) {
    std::vector<DevelopmentToolCall> calls;
    for (const auto& name : names) calls.emplace_back(name, DevelopmentJSONObject{});
    return calls;
}

// The rule each call of the batch meets, in order (nullopt: it runs).
std::vector<std::optional<Rule>> rulesMet(const std::vector<std::string>& names, std::size_t steeringFrom = 99,
                                          std::size_t answersFrom = 99) {
    const auto calls = batchOf(names);
    const auto facts = DevelopmentBatchFacts::of(calls);
    std::vector<std::optional<Rule>> met;
    for (std::size_t index = 0; index < calls.size(); ++index) {
        // A flag turns on at its index and stays on for the rest of the batch. With steeringFrom 1
        // and three calls, index 0 is judged without new guidance and indexes 1 and 2 with it. The
        // default 99 lies beyond the batches used here, so the flag stays off.
        auto refusal = developmentBatchRefusal(facts, calls[index].name(), index >= steeringFrom, index >= answersFrom);
        met.push_back(refusal ? std::optional<Rule>(refusal->rule) : std::nullopt);
    }
    return met;
}

TEST(DevelopmentBatchRuleTable, AnswersTheCallsThatMustNotShareABatch) {
    struct Case {
        std::string label;
        std::vector<std::string> names;
        std::size_t steeringFrom;
        std::size_t answersFrom;
        std::vector<std::optional<Rule>> expected;
    };
    const auto none = std::optional<Rule>();
    // In the row "plan beats steering" both calls have the steering flag set: read_file meets
    // planFirst because the batch holds update_plan, while update_plan itself falls through to
    // newGuidance. With resume_task as the neighbour, update_plan is the one refused and
    // resume_task runs.
    const std::vector<Case> cases = {
        {"move with read", {"move_item", "read_file"}, 99, 99, {Rule::fileOperationAlone, Rule::fileOperationAlone}},
        {"folder with rename",
         {"create_folder", "rename_item"},
         99,
         99,
         {Rule::fileOperationAlone, Rule::fileOperationAlone}},
        {"folder with search",
         {"search", "open_project_folder"},
         99,
         99,
         {Rule::folderToolAlone, Rule::folderToolAlone}},
        {"single folder", {"create_folder"}, 99, 99, {none}},
        {"single trash", {"trash_item"}, 99, 99, {none}},
        {"plan with write", {"update_plan", "write_file"}, 99, 99, {none, Rule::planFirst}},
        {"plan with resume", {"update_plan", "resume_task"}, 99, 99, {Rule::planFirst, none}},
        {"steering after the first",
         {"read_file", "search", "list_files"},
         1,
         99,
         {none, Rule::newGuidance, Rule::newGuidance}},
        {"plan beats steering", {"update_plan", "read_file"}, 0, 99, {Rule::newGuidance, Rule::planFirst}},
        {"question with delegation", {"request_user_input", "parallel_tasks"}, 99, 99, {none, Rule::clarification}},
        {"two questions", {"request_user_input", "request_user_input"}, 99, 1, {none, Rule::clarification}},
        {"delegation with search", {"parallel_tasks", "search"}, 99, 99, {none, Rule::delegation}},
        {"plain files", {"read_file", "write_file", "edit_file", "run_command"}, 99, 99, {none, none, none, none}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.label);
        EXPECT_EQ(rulesMet(entry.names, entry.steeringFrom, entry.answersFrom), entry.expected);
    }
}

TEST(DevelopmentBatchRuleTable, OnlyTheAloneRulesReportAnEvent) {
    const auto facts = DevelopmentBatchFacts::of(batchOf({"move_item", "search"}));
    // The refused call is search, yet the expected text speaks of the move tool: the reason lies
    // in its neighbour in the batch.
    auto refusal = developmentBatchRefusal(facts, "search", false, false);
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->sendsEvent);
    EXPECT_EQ(refusal->text, "Call a move, rename or Trash tool alone, then inspect the resulting file layout.");
    // A batch of one meets no sharing rule, so the steering flag alone decides here.
    const auto steering =
        developmentBatchRefusal(DevelopmentBatchFacts::of(batchOf({"search"})), "search", true, false);
    ASSERT_TRUE(steering);
    EXPECT_FALSE(steering->sendsEvent);
    EXPECT_EQ(steering->text,
              "Not executed: the user supplied new guidance. Reconsider this action using the latest update.");
}

// The facts one call brings to its batch, by name.
TEST(DevelopmentBatchRuleTable, FactsOfEachName) {
    struct Case {
        std::string name;
        DevelopmentBatchFacts facts;
    };
    // A row names just the facts it expects and the others keep their defaults, so comparing whole
    // structs also catches a fact that should not be set. Update_Plan brings no fact, which shows
    // that upper and lower case count in a name.
    const Case cases[] = {
        {"request_user_input", {.hasQuestion = true, .callCount = 1}},
        {"parallel_tasks", {.hasDelegation = true, .callCount = 1}},
        {"create_folder", {.hasFolderTool = true, .callCount = 1}},
        {"open_project_folder", {.hasFolderTool = true, .callCount = 1}},
        {"move_item", {.hasFileOperation = true, .callCount = 1}},
        {"rename_item", {.hasFileOperation = true, .callCount = 1}},
        {"trash_item", {.hasFileOperation = true, .callCount = 1}},
        {"resume_task", {.hasResume = true, .hasPlanOrResume = true, .callCount = 1}},
        {"update_plan", {.hasPlanOrResume = true, .callCount = 1}},
        {"read_file", {.callCount = 1}},
        {"run_command", {.callCount = 1}},
        {"lookup", {.callCount = 1}},
        {"Update_Plan", {.callCount = 1}},
    };
    for (const Case& row : cases) EXPECT_EQ(DevelopmentBatchFacts::of(batchOf({row.name})), row.facts) << row.name;
}

}  // namespace
}  // namespace tessal
