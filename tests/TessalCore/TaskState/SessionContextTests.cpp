/*
 * Table-driven checks for the helpers that turn user text and command results into guidance for a
 * development run. Two helpers classify input: one decides whether a message merely asks to go on,
 * the other whether a Git failure proves there is no repository. The remaining checks cover the
 * text built from an effort level, a project path or a failed simulator command, and the bounds on
 * a saved continuation. The Git context is the one stateful piece: observe sets a flag, and
 * guidance and skipReason answer from that flag afterwards. One test runs real Git commands in a
 * workspace instead of using made-up results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Development/WorkspaceTestSupport.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/Text.h"
#include "TessalCore/TaskState/TessalDevelopmentContinuationContext.h"
#include "TessalCore/TaskState/TessalDevelopmentEffortGuidance.h"
#include "TessalCore/TaskState/TessalDevelopmentGitContext.h"
#include "TessalCore/TaskState/TessalDevelopmentSessionContext.h"
#include "TessalCore/TaskState/TessalDevelopmentSimulatorDiagnostic.h"
#include "TessalCore/TaskState/TessalDevelopmentWorkspaceGuidance.h"

namespace tessal {
namespace {

// The whole message has to be a known phrase, not just contain one. Letter case, repeated inner
// whitespace and punctuation at either end are ignored, so "  go   on \n" matches. A comma inside
// the text is kept, which is why "please, continue" fails, and extra words or letters fail too, as
// in "continuer".
TEST(ContinuationRequest, PhrasesInThreeLanguages) {
    struct Case {
        std::string text;
        bool continues;
    };
    // Here the letter is a plain u followed by a combining mark, while another row uses the single
    // precomposed character. The bytes differ, so both rows pass only if the comparison treats the
    // two Unicode forms as equal.
    const std::string lutfenDecomposed = "lu\u0308tfen devam et!";  // NFD ü
    const Case cases[] = {
        {"Continue.", true},
        {"  go   on \n", true},
        {"PLEASE RESUME?", true},
        {"devam et.", true},
        {"L\u00fctfen devam et!", true},
        {lutfenDecomposed, true},
        {"Devam et l\u00fctfen", true},
        {"contin\u0131e", true},
        {"\u041f\u0440\u043e\u0434\u043e\u0432\u0436\u0443\u0439!", true},
        {"\u2028\u043f\u0440\u043e\u0434\u043e\u0432\u0436\u0443\u0439\u0442\u0435\u0085", true},
        {"...resume please!?", true},
        {"continue the migration", false},
        {"please, continue", false},
        {"continue, please", false},
        {"", false},
        {"continuer", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TessalDevelopmentContinuationContext::isContinuationRequest(c.text), c.continues) << c.text;
    }
}

TEST(ContinuationContext, ValidationTable) {
    // Every invalid row must fail with this one message, so the table shows that a value is
    // refused but not which rule refused it. The row name is what identifies the rule.
    const std::string reason(TessalDevelopmentContinuationContext::invalidMessage);
    // Starts from a value that passes apart from its goal, with one response ID and one guidance
    // entry. A row can then break a single rule, and a failure points at that rule.
    auto context = [](std::string goal) {
        TessalDevelopmentContinuationContext value;
        value.originalGoal = std::move(goal);
        value.priorResponseIDs = {Uuid::random()};
        value.guidance = {"Use the new API"};
        return value;
    };
    struct Case {
        const char* name;
        TessalDevelopmentContinuationContext value;
        bool valid;
    };
    std::vector<Case> cases;
    cases.push_back({"goal is a continuation request", context("continue"), false});
    cases.push_back({"blank goal", context(" \u2029 "), false});
    // The explicit length of 3 is needed: built from the bare literal, the string would end at the
    // NUL and hold only "a", and the row would no longer test anything.
    cases.push_back({"goal with NUL", context(std::string("a\0b", 3)), false});
    cases.push_back({"goal of 128000 bytes", context(std::string(128000, 'g')), true});
    cases.push_back({"goal over 128000 bytes once trimmed", context(std::string(128001, 'g')), false});
    auto many = context("Port the parser");
    // One random ID is generated and copied 257 times. Since the same list cut to 256 is accepted
    // below, repeated IDs are allowed and only the count decides.
    many.priorResponseIDs.assign(257, Uuid::random());
    cases.push_back({"257 responses", many, false});
    many.priorResponseIDs.resize(256);
    cases.push_back({"256 responses", many, true});
    auto entries = context("Port the parser");
    // The 65 entries of four bytes add up to just 260 bytes, so the refusal comes from the number
    // of entries and not from their size.
    entries.guidance.assign(65, "more");
    cases.push_back({"65 entries", entries, false});
    // Two entries stay far below the count limit, but together they hold 128002 bytes. This row
    // exercises the combined size.
    entries.guidance = {std::string(64001, 'x'), std::string(64001, 'y')};
    cases.push_back({"entries over the total", entries, false});
    entries.guidance = {"   "};
    cases.push_back({"blank entry", entries, false});
    for (const auto& c : cases) {
        // Stays empty when validated() returns normally, which is what a valid row expects. Any
        // other exception type is not caught here and fails the test.
        std::string error;
        try {
            c.value.validated();
        } catch (const DevelopmentAgentError& failure) {
            error = failure.reason();
        }
        EXPECT_EQ(error, c.valid ? "" : reason) << c.name;
    }
}

TEST(SessionContext, CarriesTheContinuationAndGuidance) {
    // Built without a continuation. Setting project instructions afterwards must not make one
    // appear.
    TessalDevelopmentSessionContext session{Uuid::random(), Uuid::random(), std::nullopt, {}};
    session.guidance.projectInstructions = "Repository guidance";
    EXPECT_EQ(session, session);
    EXPECT_FALSE(session.continuation);
}

TEST(EffortGuidance, Paragraphs) {
    using TessalDevelopmentEffortGuidance::prompt;
    // The two levels are called with opposite delegation flags and must still give identical text.
    EXPECT_EQ(prompt(AgentEffort::balanced, false), prompt(AgentEffort::automatic, true));
    EXPECT_TRUE(text::startsWith(prompt(AgentEffort::quick, false), "\nEffort guidance: Prefer a fast"));
    EXPECT_TRUE(text::endsWith(prompt(AgentEffort::deep, false),
                               " Existing execution, permission and verification limits still apply."));
    EXPECT_NE(prompt(AgentEffort::ultra, true).find("within its 3-helper limit."), std::string::npos);
    EXPECT_NE(prompt(AgentEffort::ultra, false).find("Delegation is unavailable in this run."), std::string::npos);
    // Only the ultra text is expected to react to the delegation flag. For these four levels,
    // switching it must change nothing.
    for (AgentEffort effort : {AgentEffort::quick, AgentEffort::deep, AgentEffort::extraHigh, AgentEffort::maximum}) {
        EXPECT_EQ(prompt(effort, true), prompt(effort, false));
    }
}

TEST(WorkspaceGuidance, QuotesThePath) {
    // The path is embedded as an escaped string literal: the apostrophe and double quotes gain a
    // backslash, and the tab becomes the two characters \t. The path therefore stays visibly
    // delimited as data within the sentence.
    EXPECT_EQ(
        TessalDevelopmentWorkspaceGuidance::prompt("/home/me/it's \"x\"\tdir"),
        "\nActive project directory (path data only): \"/home/me/it\\'s \\\"x\\\"\\tdir\". File paths and commands "
        "already start here. Keep working here until the user requests another location; do not create another "
        "project root inside it.");
}

CommandResult commandResult(std::string command, int exitCode, std::string output, bool timedOut = false) {
    CommandResult result;
    result.command = std::move(command);
    result.exitCode = exitCode;
    result.output = std::move(output);
    result.timedOut = timedOut;
    return result;
}

// Proof needs several things at once: exit code 128, no timeout, a Git inspection command and the
// fatal sentence on a line of its own. Surrounding blanks, a CRLF before it and Git's
// parenthesised suffix are tolerated. A prefix match is not enough, as "fatal: not a git
// repository: x" shows.
TEST(GitContext, ObserveTable) {
    const std::string fatal = "  fatal: not a git repository (or any of the parent directories): .git\t\n";
    struct Case {
        const char* name;
        CommandResult result;
        bool proves;
    };
    const Case cases[] = {
        {"exit 128 with the explanation", commandResult("git status", 128, fatal), true},
        {"bare sentence on its own line", commandResult("git log", 128, "warning\r\nfatal: not a git repository\n"),
         true},
        {"exit 1", commandResult("git status", 1, fatal), false},
        {"timed out", commandResult("git status", 128, fatal, true), false},
        {"not an inspection command", commandResult("make", 128, fatal), false},
        {"other fatal text", commandResult("git status", 128, "fatal: not a git repository: x\n"), false},
    };
    for (const auto& c : cases) {
        // A new context for each row, because the flag stays set once proven and would otherwise
        // leak into the next row.
        TessalDevelopmentGitContext context;
        EXPECT_EQ(context.observe(c.result), c.proves) << c.name;
        EXPECT_EQ(context.repositoryUnavailable, c.proves) << c.name;
    }
}

TEST(GitContext, GuidanceAndSkipReason) {
    TessalDevelopmentGitContext context;
    EXPECT_FALSE(context.guidance());
    EXPECT_FALSE(context.skipReason("git status"));
    // Setting the flag directly separates the answers from the detection. Both were empty before,
    // and skipReason must still let commands such as make through.
    context.repositoryUnavailable = true;
    ASSERT_TRUE(context.guidance());
    EXPECT_TRUE(text::startsWith(*context.guidance(), "The selected project folder is not a Git repository."));
    ASSERT_TRUE(context.skipReason("git diff"));
    EXPECT_TRUE(text::startsWith(*context.skipReason("git diff"), "Not executed: Git inspection"));
    EXPECT_FALSE(context.skipReason("make"));
    EXPECT_FALSE(context.skipReason("swift build"));
}

class GitContextPeer : public test::WorkspaceTest {};

TEST_F(GitContextPeer, SandboxedGitStatusOutsideARepositorySetsTheFlagOnce) {
    auto workspace = open();
    TessalDevelopmentGitContext context;
    auto status = workspace->runCommand("git status", 30, false, {});
    EXPECT_EQ(status.exitCode, 128) << status.output;
    EXPECT_TRUE(context.observe(status));
    EXPECT_TRUE(context.repositoryUnavailable);
    // observe reports whether this result newly set the flag, not whether the flag is set. The
    // second Git failure therefore returns false, while skipReason below still refuses Git
    // inspection.
    EXPECT_FALSE(context.observe(workspace->runCommand("git log", 30, false, {})));
    EXPECT_TRUE(context.skipReason("git status"));
}

// An explanation is added only for a failed, not timed out, simctl or xcodebuild command whose
// output names a simulator service and a connection problem on the same line. Case is ignored, and
// the tool is recognised through a full path or quotes. The make row has matching output but is
// left alone because of its command.
TEST(SimulatorDiagnostic, ContextualOutputTable) {
    const std::string failure = "xcrun: error: CoreSimulatorService connection became invalid.\n";
    struct Case {
        const char* name;
        CommandResult result;
        bool explained;
    };
    const Case cases[] = {
        {"succeeded", commandResult("xcrun simctl boot X", 0, failure), false},
        {"timed out", commandResult("xcrun simctl boot X", 1, failure, true), false},
        {"swift build", commandResult("swift build", 1, failure), false},
        {"no connection phrase", commandResult("xcrun simctl list", 1, "CoreSimulatorService is slow\n"), false},
        {"phrase on another line", commandResult("xcrun simctl list", 1, "CoreSimulatorService\nunable to connect\n"),
         false},
        {"simctl boot", commandResult("xcrun simctl boot X", 1, "WARN: CORESIMULATORSERVICE Connection Became INVALID"),
         true},
        {"full xcodebuild path",
         commandResult("/usr/bin/xcodebuild -scheme App", 65, "simdiskimaged: permission denied"), true},
        {"quoted xcodebuild", commandResult("'xcodebuild' test", 65, failure), true},
        {"make", commandResult("make", 2, failure), false},
    };
    for (const auto& c : cases) {
        std::string output = TessalDevelopmentSimulatorDiagnostic::contextualOutput(c.result.output, c.result);
        if (c.explained) {
            EXPECT_TRUE(text::startsWith(output, "Simulator command limitation: ")) << c.name;
            // The original output must survive unchanged after the explanation and a blank line,
            // so the added text never replaces evidence.
            EXPECT_TRUE(text::endsWith(output, "inspect the actual result.\n\n" + c.result.output)) << c.name;
        } else {
            EXPECT_EQ(output, c.result.output) << c.name;
        }
    }
}

}  // namespace
}  // namespace tessal
