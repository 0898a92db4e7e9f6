/*
 * Checks how a development event is reduced to an activity line, a category and a few yes/no
 * flags, and how agent errors become text. The line cases run through one parameterized test that
 * compares the whole optional result, so a missing line fails the same way as a wrong one.
 * Categories are then tested on their own, by tool name and, when no tool is given, by event kind.
 * The error tests compare messages with the shared text table first and with literal English
 * sentences after that.
 */
#include <gtest/gtest.h>

#include "ModelDomain/Basics/DevelopmentEvent.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {
namespace {

using Kind = DevelopmentEvent::Kind;
using EntryKind = ResponseActivityEntryKind;
using Category = TessalActivityCategory;
using Text = std::optional<std::string>;

// Events take their arguments in the order kind, message, tool, path, command, content, failure,
// and {} leaves one out. An expected nullopt means the event gives no line at all, which differs
// from a line with an empty detail.
struct LineCase {
    const char* name;
    DevelopmentEvent event;
    std::optional<TessalActivityContent> expected;
};

class DevelopmentEventLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(DevelopmentEventLine, RendersItsActivityLine) {
    EXPECT_EQ(GetParam().event.activityContent(), GetParam().expected);
}

// The kind decides which field becomes the detail. Status joins content and command with a newline
// ("Building" and "make") and falls back to an empty string, while a finished tool with nothing to
// show gives nullopt. A started tool puts content before path, and a finished one puts the failure
// before command and path, so "exit 2" wins over "make". A named tool outranks the kind for the
// category: a file change by "github_push" is integration, without a tool it is edit. Case names
// become part of the test names, so they must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevelopmentEventLine,
    ::testing::Values(
        LineCase{"statusContentAndCommand", DevelopmentEvent(Kind::status, "Working", {}, {}, "make", "Building"),
                 TessalActivityContent(EntryKind::status, "Working", "Building\nmake", Category::general)},
        LineCase{"statusNeither", DevelopmentEvent(Kind::status, "Working"),
                 TessalActivityContent(EntryKind::status, "Working", "", Category::general)},
        LineCase{"statusCommandOnly", DevelopmentEvent(Kind::status, "Working", {}, {}, "ls"),
                 TessalActivityContent(EntryKind::status, "Working", "ls", Category::general)},
        LineCase{"assistantRepeatsMessage", DevelopmentEvent(Kind::assistant, "I will edit"),
                 TessalActivityContent(EntryKind::explanation, "I will edit", "I will edit", Category::general)},
        LineCase{"assistantContent", DevelopmentEvent(Kind::assistant, "m", {}, {}, {}, "why"),
                 TessalActivityContent(EntryKind::explanation, "m", "why", Category::general)},
        LineCase{"readFileStarted", DevelopmentEvent(Kind::toolStarted, "Reading", "read_file", "a.swift"),
                 TessalActivityContent(EntryKind::tool, "Reading", "a.swift", Category::read)},
        LineCase{"startedPrefersCommandThenContent",
                 DevelopmentEvent(Kind::toolStarted, "t", "search", "p", {}, "query"),
                 TessalActivityContent(EntryKind::tool, "t", "query", Category::search)},
        LineCase{"finishedShowsFailureFirst",
                 DevelopmentEvent(Kind::toolFinished, "t", "run_command", "p", "make", {}, "exit 2"),
                 TessalActivityContent(EntryKind::tool, "t", "exit 2", Category::command)},
        LineCase{"finishedWithoutDetail", DevelopmentEvent(Kind::toolFinished, "t"),
                 TessalActivityContent(EntryKind::tool, "t", std::nullopt, Category::general)},
        LineCase{"fileChangedPath", DevelopmentEvent(Kind::fileChanged, "Edited", {}, "b.swift"),
                 TessalActivityContent(EntryKind::tool, "Edited", "b.swift", Category::edit)},
        LineCase{"mcpFileChanged", DevelopmentEvent(Kind::fileChanged, "Edited", "github_push", "b.swift"),
                 TessalActivityContent(EntryKind::tool, "Edited", "b.swift", Category::integration)},
        LineCase{"commandStarted", DevelopmentEvent(Kind::commandStarted, "Run", {}, "p", "swift build"),
                 TessalActivityContent(EntryKind::tool, "Run", "swift build", Category::command)},
        LineCase{"commandOutputNeverALine",
                 DevelopmentEvent(Kind::commandOutput, "out", "run_command", "p", "c", "chunk", "f"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// No case folding and no partial match: "Read_File" and "web_search" fall through to integration
// although "read_file" and "search" have categories of their own. An empty name still counts as a
// given tool, hence integration and not general.
TEST(DevelopmentEventCategory, ToolNamesAreComparedExactly) {
    const std::pair<const char*, Category> table[] = {
        {"request_user_input", Category::question},
        {"parallel_tasks", Category::agents},
        {"open_project_folder", Category::files},
        {"list_files", Category::files},
        {"create_folder", Category::files},
        {"read_file", Category::read},
        {"search", Category::search},
        {"edit_file", Category::edit},
        {"write_file", Category::edit},
        {"move_item", Category::edit},
        {"rename_item", Category::edit},
        {"trash_item", Category::edit},
        {"run_command", Category::command},
        {"Read_File", Category::integration},
        {"", Category::integration},
        {"web_search", Category::integration},
    };
    for (const auto& [tool, category] : table) {
        EXPECT_EQ(DevelopmentEvent(Kind::toolStarted, "m", std::string(tool)).activityCategory(), category) << tool;
    }
    // Without a tool the kind alone decides. Command output has a category here even though the
    // line case above expects no line for it.
    const std::pair<Kind, Category> withoutTool[] = {
        {Kind::status, Category::general},        {Kind::assistant, Category::general},
        {Kind::toolStarted, Category::general},   {Kind::toolFinished, Category::general},
        {Kind::fileChanged, Category::edit},      {Kind::commandStarted, Category::command},
        {Kind::commandOutput, Category::command}, {Kind::commandFinished, Category::command},
    };
    for (const auto& [kind, category] : withoutTool) {
        EXPECT_EQ(DevelopmentEvent(kind, "m").activityCategory(), category) << toRaw(kind);
    }
}

TEST(DevelopmentEventFlags, NamedTools) {
    EXPECT_TRUE(DevelopmentEvent(Kind::toolStarted, "m", "parallel_tasks").isParallelTask());
    EXPECT_TRUE(DevelopmentEvent(Kind::toolStarted, "m", "open_project_folder").isProjectFolderOpening());
    EXPECT_TRUE(DevelopmentEvent(Kind::toolStarted, "m", "request_user_input").isUserInput());
    EXPECT_FALSE(DevelopmentEvent(Kind::toolStarted, "m").isUserInput());
    // Identical arguments still give different ids, so an id stands for one event instance and not
    // for its contents.
    EXPECT_NE(DevelopmentEvent(Kind::status, "a").id, DevelopmentEvent(Kind::status, "a").id);
    // Raw text must convert back to the same kind, and spelling counts: the lower-case
    // "toolstarted" gives nullopt.
    for (auto kind : allDevelopmentEventKinds) EXPECT_EQ(developmentEventKindFromRaw(toRaw(kind)), kind);
    EXPECT_EQ(developmentEventKindFromRaw("toolstarted"), std::nullopt);
}

TEST(DevelopmentAgentError, DescriptionsComeFromTheMessageTable) {
    namespace text = TessalModelDomainText;
    EXPECT_EQ(DevelopmentAgentError::unsupportedModel("Too small.").message(),
              text::developmentUnsupportedModel("Too small."));
    EXPECT_EQ(DevelopmentAgentError::invalidTool("Bad path.").message(), text::developmentInvalidTool("Bad path."));
    EXPECT_EQ(DevelopmentAgentError::invalidGoal().message(), text::developmentInvalidGoal());
    EXPECT_EQ(DevelopmentAgentError::noCodingModel().message(), text::developmentNoCodingModel());
    EXPECT_EQ(DevelopmentAgentError::alreadyRunning().message(), text::developmentAlreadyRunning());
    EXPECT_EQ(DevelopmentAgentError::contextBudget().message(), text::contextBudget());
    // Equality takes in both the reason and the kind: "a" and "b" differ under one kind, and the
    // same "a" differs between two kinds.
    EXPECT_EQ(DevelopmentAgentError::unsupportedModel("a"), DevelopmentAgentError::unsupportedModel("a"));
    EXPECT_FALSE(DevelopmentAgentError::unsupportedModel("a") == DevelopmentAgentError::unsupportedModel("b"));
    EXPECT_FALSE(DevelopmentAgentError::unsupportedModel("a") == DevelopmentAgentError::invalidTool("a"));
}

// The reason follows the fixed sentence after one space and brings its own full stop. An error
// without a reason gives the bare sentence.
TEST(DevelopmentAgentError, EnglishSentenceHoldsTheReason) {
    EXPECT_EQ(DevelopmentAgentError::unsupportedModel("Too small.").errorDescription(TessalResourceLanguage::english),
              "The selected model cannot run this development task. Too small.");
    EXPECT_EQ(DevelopmentAgentError::invalidTool("Bad path.").errorDescription(TessalResourceLanguage::english),
              "The development tool request could not be used. Bad path.");
    EXPECT_EQ(DevelopmentAgentError::invalidGoal().errorDescription(TessalResourceLanguage::english),
              "Describe the development task.");
}

// The check needs the status kind and the whole text. One added full stop breaks the match, so an
// event meant to report this failure must carry the constant unchanged.
TEST(DevelopmentEvent, OnlyAStatusEventReportsAnUnsavedCheckpoint) {
    using Kind = DevelopmentEvent::Kind;
    const std::string message(DevelopmentEvent::taskCheckpointUnavailableMessage);
    EXPECT_TRUE(DevelopmentEvent(Kind::status, message).isTaskCheckpointFailure());
    EXPECT_FALSE(DevelopmentEvent(Kind::toolFinished, message).isTaskCheckpointFailure());
    EXPECT_FALSE(DevelopmentEvent(Kind::status, message + ".").isTaskCheckpointFailure());
}

}  // namespace
}  // namespace tessal
