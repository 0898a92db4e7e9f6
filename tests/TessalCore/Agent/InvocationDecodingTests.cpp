/*
 * Feeds a table of tool calls to `Invocation::decode` and compares the outcome with the row: a
 * typed invocation, or an error with an exact refusal text. `accepted` and `refused` build the
 * rows, and the loop at the end tells them apart by whether `decoded` holds a value. The rows sit
 * mostly on both sides of a limit, so a changed bound or default shows up under its label.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "TessalCore/Agent/DevelopmentInvocation.h"

namespace tessal {
namespace {

using Invocation = DevelopmentInvocation;

// Answers absolute paths, empty components (`docs/`, `docs//notes.md`), `.` and `..`, and
// protected names. Names are compared by whole component: `Config/Secrets/key.txt` is refused
// whatever its case, while `.envrc/my-secrets` is accepted.
const std::string kOutside = "Paths must stay inside the selected project and exclude secrets.";
// An argument that another tool knows is still unknown here: `limit` suits `list_files` but makes
// `read_file` refuse the call.
const std::string kUnknown = "Unknown arguments are not supported.";
// Tool names must match exactly, so `Read_File` is answered like a tool that does not exist.
const std::string kUnavailable = "This tool is not available.";

// One row of the table: a call and its expected outcome.
struct DecodingCase {
    std::string label;
    std::string name;
    // Values keep their JSON type, which lets a row pass a string, null or boolean where a number
    // belongs.
    DevelopmentJSONObject arguments;
    std::optional<Invocation> decoded;  // nullopt: refused with `refusal`
    // Empty in accepted rows, where the loop does not look at it.
    std::string refusal;
};

DecodingCase accepted(std::string label, std::string name, DevelopmentJSONObject arguments, Invocation decoded) {
    return {std::move(label), std::move(name), std::move(arguments), std::move(decoded), {}};
}

// The `nullopt` here is what makes the loop expect an exception.
DecodingCase refused(std::string label, std::string name, DevelopmentJSONObject arguments, std::string refusal) {
    return {std::move(label), std::move(name), std::move(arguments), std::nullopt, std::move(refusal)};
}

TEST(DevelopmentInvocationDecoding, FollowsTheArgumentTable) {
    // The length of 4 is needed: built from the literal alone, the string would end at the NUL and
    // hold just `ls`, a valid command.
    const std::string nul("ls\0x", 4);
    // An absent optional argument gets its default (200 files, 30 matches, 120 seconds), but an
    // explicit null is refused. Numbers count by value, so 300.0 passes as 300 and 2.5 does not.
    // Limits are inclusive: a path of 4096 bytes passes and 4097 does not. Empty text is fine for
    // `content` and `new_text`, but not for `path`, `query` or `old_text`. When both path and
    // content are bad, the path is reported, which fixes the order of the checks.
    const std::vector<DecodingCase> cases = {
        accepted("list default", "list_files", {}, {Invocation::List{200}}),
        accepted("list 300.0", "list_files", {{"limit", 300.0}}, {Invocation::List{300}}),
        refused("list 0", "list_files", {{"limit", 0}}, "Invalid limit argument."),
        refused("list 301", "list_files", {{"limit", 301}}, "Invalid limit argument."),
        refused("list 2.5", "list_files", {{"limit", 2.5}}, "Invalid limit argument."),
        refused("list string", "list_files", {{"limit", "10"}}, "Invalid limit argument."),
        refused("list null", "list_files", {{"limit", nullptr}}, "Invalid limit argument."),
        refused("list bool", "list_files", {{"limit", true}}, "Invalid limit argument."),
        accepted("read", "read_file", {{"path", "docs/notes.md"}}, {Invocation::Read{"docs/notes.md"}}),
        accepted("read dot names", "read_file", {{"path", ".envrc/my-secrets"}},
                 {Invocation::Read{".envrc/my-secrets"}}),
        accepted("read spaces kept", "read_file", {{"path", " a "}}, {Invocation::Read{" a "}}),
        refused("absolute", "read_file", {{"path", "/etc/hosts"}}, kOutside),
        refused("trailing slash", "read_file", {{"path", "docs/"}}, kOutside),
        refused("double slash", "read_file", {{"path", "docs//notes.md"}}, kOutside),
        refused("dot", "read_file", {{"path", "./docs/notes.md"}}, kOutside),
        refused("dot dot", "read_file", {{"path", "docs/../x"}}, kOutside),
        refused("secrets any case", "read_file", {{"path", "Config/Secrets/key.txt"}}, kOutside),
        refused("git any case", "read_file", {{"path", "app/.GIT/config"}}, kOutside),
        refused("ssh", "read_file", {{"path", ".ssh"}}, kOutside),
        refused("credentials", "read_file", {{"path", "a/credentials/b"}}, kOutside),
        refused("env", "read_file", {{"path", ".env"}}, kOutside),
        refused("extra key", "read_file", {{"path", "docs/notes.md"}, {"limit", 1}}, kUnknown),
        refused("missing path", "read_file", {}, "Invalid path argument."),
        refused("empty path", "read_file", {{"path", ""}}, "Invalid path argument."),
        refused("number path", "read_file", {{"path", 3}}, "Invalid path argument."),
        refused("long path", "read_file", {{"path", std::string(4097, 'a')}}, "Invalid path argument."),
        accepted("path of 4096", "read_file", {{"path", std::string(4096, 'a')}},
                 {Invocation::Read{std::string(4096, 'a')}}),
        refused("empty query", "search", {{"query", ""}}, "Invalid query argument."),
        accepted("query of 500", "search", {{"query", std::string(500, 'q')}},
                 {Invocation::Search{std::string(500, 'q'), 30}}),
        refused("query of 501", "search", {{"query", std::string(501, 'q')}}, "Invalid query argument."),
        accepted("spaces query", "search", {{"query", "  "}, {"limit", 60}}, {Invocation::Search{"  ", 60}}),
        refused("limit 61", "search", {{"query", "x"}, {"limit", 61}}, "Invalid limit argument."),
        accepted("empty content", "write_file", {{"path", "a.txt"}, {"content", ""}}, {Invocation::Write{"a.txt", ""}}),
        refused("content 48001", "write_file", {{"path", "a.txt"}, {"content", std::string(48001, 'c')}},
                "Invalid content argument."),
        refused("bad path before bad content", "write_file", {{"path", "/a"}, {"content", 1}}, kOutside),
        refused("missing content", "write_file", {{"path", "a.txt"}}, "Invalid content argument."),
        refused("empty old text", "edit_file", {{"path", "a"}, {"old_text", ""}, {"new_text", "x"}},
                "Invalid old_text argument."),
        accepted("deletion", "edit_file", {{"path", "a"}, {"old_text", "x"}, {"new_text", ""}},
                 {Invocation::Edit{"a", "x", ""}}),
        refused("new text 24001", "edit_file",
                {{"path", "a"}, {"old_text", "x"}, {"new_text", std::string(24001, 'n')}},
                "Invalid new_text argument."),
        accepted("command default", "run_command", {{"command", "make"}}, {Invocation::Command{"make", 120}}),
        accepted("command 5", "run_command", {{"command", "make"}, {"timeout_seconds", 5}},
                 {Invocation::Command{"make", 5}}),
        refused("timeout 4", "run_command", {{"command", "make"}, {"timeout_seconds", 4}},
                "Invalid timeout_seconds argument."),
        refused("timeout 181", "run_command", {{"command", "make"}, {"timeout_seconds", 181}},
                "Invalid timeout_seconds argument."),
        refused("command NUL", "run_command", {{"command", nul}}, "Invalid command argument."),
        refused("command 2001", "run_command", {{"command", std::string(2001, 'm')}}, "Invalid command argument."),
        refused("other tool", "delete_file", {{"path", "a"}}, kUnavailable),
        refused("case of name", "Read_File", {{"path", "a"}}, kUnavailable),
    };
    for (const auto& entry : cases) {
        // Adds the label to failures inside this pass; without it they would all point at the same
        // few lines.
        SCOPED_TRACE(entry.label);
        const DevelopmentToolCall call(entry.name, entry.arguments, "call-1");
        if (entry.decoded) {
            // This call stands outside the `try`, so an unexpected refusal ends the test at this
            // row and later rows do not run.
            EXPECT_EQ(Invocation::decode(call), *entry.decoded);
            continue;
        }
        try {
            Invocation::decode(call);
            // Reached when `decode` did not throw. The failure is not fatal, so the following rows
            // are still checked.
            ADD_FAILURE() << "decoded";
        } catch (const DevelopmentAgentError& error) {
            EXPECT_EQ(error.kind(), DevelopmentAgentError::Kind::invalidTool);
            // The kind is the same for all refusals in the table; the text is what shows which
            // argument was refused and why, for instance an empty path as against one outside the
            // project.
            EXPECT_EQ(error.reason(), entry.refusal);
        }
    }
}

}  // namespace
}  // namespace tessal
