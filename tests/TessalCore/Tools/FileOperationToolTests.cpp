/*
 * Follows a project file operation from the raw tool call to what the user is shown. The decoder
 * turns a call into a request or throws a fixed sentence, the review code builds a canonical
 * identity and an approval from a prepared operation, and the output code words the finished
 * result. The tests build their values in memory, so the paths in them need not exist. The
 * expected sentences are compared whole, so rewording one in the implementation means changing it
 * here too.
 */
#include <gtest/gtest.h>

#include "Development/FileOperations/TessalPreparedProjectFileOperation.h"
#include "TessalCore/TaskState/TaskStateTestSupport.h"
#include "TessalCore/Tools/TessalDevelopmentFileOperationTools.h"

namespace tessal::test {
namespace {

constexpr const char* kUnavailableTool = "This project file operation is unavailable.";
constexpr const char* kExactArguments = "Provide exactly the required project file operation arguments.";
constexpr const char* kBounded = "Use a bounded relative project path without control characters.";
constexpr const char* kTraversalMessage = "Project paths cannot contain traversal or empty components.";
constexpr const char* kNewNameMessage = "new_name must be one filename under 256 bytes.";

// Reduces a decode to its error sentence, so accepted and refused calls share one table; an
// accepted call shows up as the empty string.
std::string decodeError(const DevelopmentToolCall& call) {
    return agentErrorOf([&] { TessalDevelopmentFileOperationTools::decode(call); });
}

TEST(FileOperationTools, DecoderTable) {
    struct Case {
        std::string name;
        DevelopmentToolCall call;
        std::string message;
    };
    // Takes a JSON value rather than a string so that rows can also pass a wrong type, such as the
    // number 3.
    auto trash = [](DevelopmentJSONValue path) {
        return DevelopmentToolCall("trash_item", {{"path", std::move(path)}});
    };
    // Rows with two faults fix the order of the checks. The 4097-byte path is also one overlong
    // component, yet the bounded message wins, so total length is tested before components. With
    // new_name "b/c" and path "/a" the new name is reported, and with source "a//b" and
    // destination "/x" the source is. Components may have 255 bytes but not 256.
    const Case cases[] = {
        {"unknown tool", DevelopmentToolCall("delete_item", {{"path", "a"}}), kUnavailableTool},
        {"extra key", DevelopmentToolCall("move_item", {{"source", "a"}, {"destination", "b"}, {"force", true}}),
         kExactArguments},
        {"no arguments", DevelopmentToolCall("trash_item", {}), kExactArguments},
        {"number", trash(3), kBounded},
        {"empty", trash(""), kBounded},
        {"absolute", trash("/etc"), kBounded},
        {"home", trash("~/x"), kBounded},
        {"tab", trash("a\tb"), kBounded},
        {"zero-width space", trash("a\u200bb"), kBounded},
        {"right-to-left override", trash("a\u202eb"), kBounded},
        {"line separator", trash("a\u2028\u2192 b"), kBounded},
        {"paragraph separator", trash("a\u2029b"), kBounded},
        {"4097 bytes", trash(std::string(4097, 'a')), kBounded},
        {"double slash", trash("a//b"), kTraversalMessage},
        {"trailing slash", trash("dir/"), kTraversalMessage},
        {"dot", trash("./a"), kTraversalMessage},
        {"dot dot", trash("a/../b"), kTraversalMessage},
        {"final dot", trash("a/."), kTraversalMessage},
        {"256-byte component", trash(std::string(256, 'c')), kTraversalMessage},
        {"255-byte component", trash(std::string(255, 'c')), ""},
        {"leading space", trash(" a"), ""},
        {"new name with slash", DevelopmentToolCall("rename_item", {{"path", "a"}, {"new_name", "b/c"}}),
         kNewNameMessage},
        {"new name of two dots", DevelopmentToolCall("rename_item", {{"path", "a"}, {"new_name", ".."}}),
         kTraversalMessage},
        {"new name of 300 bytes",
         DevelopmentToolCall("rename_item", {{"path", "a"}, {"new_name", std::string(300, 'n')}}), kTraversalMessage},
        {"bad new name and bad path", DevelopmentToolCall("rename_item", {{"path", "/a"}, {"new_name", "b/c"}}),
         kNewNameMessage},
        {"bad source and destination", DevelopmentToolCall("move_item", {{"source", "a//b"}, {"destination", "/x"}}),
         kTraversalMessage},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeError(c.call), c.message) << c.name;
    // The path keeps its folder and the new name is a bare file name; joining the two is left to
    // later steps.
    auto request = TessalDevelopmentFileOperationTools::decode(
        DevelopmentToolCall("rename_item", {{"path", "docs/A.md"}, {"new_name", "B.md"}}));
    EXPECT_EQ(request, TessalProjectFileOperationRequest::rename("docs/A.md", "B.md"));
}

TEST(FileOperationTools, DefinitionsAndSummaries) {
    const auto& definitions = TessalDevelopmentFileOperationTools::definitions();
    // Must stop the test on failure, because definitions[1] is read next.
    ASSERT_EQ(definitions.size(), 3u);
    EXPECT_EQ(definitions[1].name, "rename_item");
    // arrayValue gives a pointer, which is tested before it is followed. The order of the required
    // list is part of the expectation: new_name comes first.
    const auto* required = definitions[1].inputSchema.at("required").arrayValue();
    ASSERT_TRUE(required);
    EXPECT_EQ(*(*required)[0].stringValue(), "new_name");
    EXPECT_FALSE(definitions[0].isReadOnly);
    TessalProjectFileOperationResult trash{
        Uuid::random(), TessalProjectFileOperationKind::trash, {{"old.txt", std::nullopt}, {}, true}, {}};
    EXPECT_EQ(TessalDevelopmentFileOperationOutput::summary(trash),
              "Moved old.txt to Trash. Restore it using the file manager’s Trash if needed.");
    TessalProjectFileOperationResult rename{
        Uuid::random(), TessalProjectFileOperationKind::rename, {{"a", "b"}, {}, true}, {}};
    EXPECT_EQ(TessalDevelopmentFileOperationOutput::summary(rename), "Renamed a → b");
}

// Fills in just the id, the request and the case rule of the volume; the rest of the operation
// keeps its defaults.
TessalPreparedProjectFileOperation preparedOperation(TessalProjectFileOperationRequest request, bool isCaseSensitive) {
    TessalPreparedProjectFileOperation operation;
    operation.id = Uuid::random();
    operation.request = std::move(request);
    operation.snapshot.isCaseSensitive = isCaseSensitive;
    return operation;
}

TEST(FileOperationTools, CanonicalIdentity) {
    // The name is spelt as A followed by a combining accent. Identity composes it into one
    // character and, on a volume that ignores case, lowers the whole path, so spellings that mean
    // the same file give the same call. The rename is also rewritten as a move within its folder:
    // "B.md" becomes docs/b.md.
    auto rename = TessalProjectFileOperationRequest::rename("Docs/A\u0301.md", "B.md");
    auto insensitive = TessalDevelopmentFileOperationReview::identity(preparedOperation(rename, false));
    EXPECT_EQ(insensitive,
              DevelopmentToolCall("move_item", {{"source", "docs/\u00e1.md"}, {"destination", "docs/b.md"}}));
    // With case sensitivity on, the accent is still composed but Docs and B.md keep their
    // capitals, since here they could name different files.
    auto sensitive = TessalDevelopmentFileOperationReview::identity(preparedOperation(rename, true));
    EXPECT_EQ(sensitive,
              DevelopmentToolCall("move_item", {{"source", "Docs/\u00c1.md"}, {"destination", "Docs/B.md"}}));
    auto trash = TessalDevelopmentFileOperationReview::identity(
        preparedOperation(TessalProjectFileOperationRequest::trash("I.txt"), false));
    EXPECT_EQ(trash, DevelopmentToolCall("trash_item", {{"path", "i.txt"}}));  // root locale, never a dotless i
    EXPECT_FALSE(trash.id);
}

TEST(FileOperationTools, ApprovalLines) {
    auto move = TessalDevelopmentFileOperationReview::approval(
        preparedOperation(TessalProjectFileOperationRequest::move("a", "b/c"), true), "/home/ada/project");
    // A move shows both ends as absolute paths, the source on the first line and the destination
    // after the arrow; a trash approval has one line.
    EXPECT_EQ(move.command, "/home/ada/project/a\n→ /home/ada/project/b/c");
    EXPECT_EQ(move.action, TessalDevelopmentApprovalAction::moveProjectItem);
    EXPECT_EQ(move.reviewSource, TessalCommandReviewSource::classification);
    EXPECT_EQ(move.reason, "Review this project file operation before changing the filesystem.");
    auto trash = TessalDevelopmentFileOperationReview::approval(
        preparedOperation(TessalProjectFileOperationRequest::trash("a"), true), "/home/ada/project");
    EXPECT_EQ(trash.command, "/home/ada/project/a");
    EXPECT_EQ(trash.action, TessalDevelopmentApprovalAction::trashProjectItem);
    // Two approvals must be told apart by id, even when both concern the same source path.
    EXPECT_NE(trash.id, move.id);
}

}  // namespace
}  // namespace tessal::test
