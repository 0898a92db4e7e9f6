/*
 * Pins down how the command policy treats a command line, stage by stage: splitting into words,
 * refusal, the need for approval, Git inspection and the lookup of the executable. The tables pair
 * a line with an exact sentence, so a changed wording fails here as much as a changed rule. The
 * lookup test adds a project folder with a real script and a link, and the last test runs checks
 * on a thread while the process exits.
 */
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "Development/Basics/DevelopmentError.h"
#include "Development/Commands/CommandPolicy.h"
#include "Development/WorkspaceTestSupport.h"

namespace tessal::test {
namespace {

const std::string kOperators =
    "Shell operators, redirects, pipelines and background commands are unsupported. Run one executable with arguments.";
const std::string kUnfinished = "The command contains an unfinished quote or escape.";
const std::string kEnter = "Enter an executable and its arguments.";
const std::string kSize = "Use a command under 8 KB.";
const std::string kNetwork = "Network, destructive and system-control commands are unavailable in project mode.";
const std::string kGit =
    "Project mode supports read-only Git inspection. Commits, resets, pushes and other Git mutations are unavailable.";
const std::string kRegistry = "Dependency downloads and remote registry operations are unavailable.";
const std::string kSwift = "Dependency resolution and downloads are unavailable offline.";
const std::string kXcode =
    "Downloading SDKs, resolving remote packages and updating signing credentials are unavailable.";
// Unlike the sentences above, this one and kNotPermitted are expected as values returned by
// approvalRequirement, not as errors.
const std::string kReview =
    "Review this local command before running it. Its project code may change files inside the selected project.";
const std::string kNotPermitted = "This command is not permitted in project mode.";

TEST(CommandPolicySplitting, Table) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
        std::string error;
    };
    // Quotes join and protect text but expand nothing: a''b is one word ab, a lone '' stays as an
    // empty word, and $HOME or *.c come through as typed. A newline is kept inside quotes and
    // refused outside them. An empty line gets the size message, while blanks or an empty first
    // word ask for an executable. The NUL case needs its explicit length of 4, or the string would
    // end at ls; the no-break space literal is split so that b is not read as another hex digit.
    const std::vector<Case> cases = {
        {"ls -la src", {"ls", "-la", "src"}, ""},
        {"  ls \t  x  ", {"ls", "x"}, ""},
        {"printf 'it''s'", {"printf", "its"}, ""},
        {"echo 'a b' \"c d\"", {"echo", "a b", "c d"}, ""},
        {"echo 'a;b|c&d<e>f`g'", {"echo", "a;b|c&d<e>f`g"}, ""},
        {"echo \"x\ny\"", {"echo", "x\ny"}, ""},
        {"echo e\\&f", {"echo", "e&f"}, ""},
        {"echo 'back\\slash'", {"echo", "back\\slash"}, ""},
        {"echo \"q\\\"q\"", {"echo", "q\"q"}, ""},
        {"echo ''", {"echo", ""}, ""},
        {"echo a''b", {"echo", "ab"}, ""},
        {"echo $HOME *.c ~ (x) {y} #z", {"echo", "$HOME", "*.c", "~", "(x)", "{y}", "#z"}, ""},
        {"echo a\xC2\xA0"
         "b",
         {"echo", "a", "b"},
         ""},
        {"ls; rm x", {}, kOperators},
        {"ls > out", {}, kOperators},
        {"a && b", {}, kOperators},
        {"cmd &", {}, kOperators},
        {"echo `id`", {}, kOperators},
        {"ls\nrm", {}, kOperators},
        {"ls\r", {}, kOperators},
        {std::string("ls\0x", 4), {}, kOperators},
        {"echo 'open", {}, kUnfinished},
        {"echo \"open", {}, kUnfinished},
        {"echo x\\", {}, kUnfinished},
        {"", {}, kSize},
        {"    ", {}, kEnter},
        {"'' x", {}, kEnter},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words;
        auto message = developmentErrorOf([&] { words = CommandPolicy::arguments(c.line); });
        EXPECT_EQ(message, c.error) << c.line;
        // An empty error marks a line that must be accepted; words are compared only then, as a
        // refused line yields none.
        if (c.error.empty()) {
            EXPECT_EQ(words, c.words) << c.line;
        }
    }
}

TEST(CommandPolicySplitting, LengthLimitIsExact) {
    // Two characters and 7,998 more make 8,000, the longest line accepted; one more makes 8,001
    // and is refused.
    EXPECT_EQ(CommandPolicy::arguments("x " + std::string(7998, 'a')).size(), 2u);
    EXPECT_EQ(developmentErrorOf([] { CommandPolicy::arguments("x " + std::string(7999, 'a')); }), kSize);
}

TEST(CommandPolicyValidation, Table) {
    struct Case {
        std::string line;
        std::string error;
    };
    // Programs are recognised without regard to case or folder, so /usr/bin/CURL and Curl fail
    // alike. Git needs an inspecting subcommand right after its name: bare git fails, and so does
    // git -C .. status, although status alone passes. Passing here does not mean running
    // unreviewed: npm test has no error in this table but needs review in the approval table.
    const Case cases[] = {
        {"git status", ""},
        {"git log --oneline", ""},
        {"git diff HEAD", ""},
        {"git status --short", ""},
        {"npm test", ""},
        {"make -j4", ""},
        {"python3 -m pytest", ""},
        {"/usr/bin/CURL x", kNetwork},
        {"Curl x", kNetwork},
        {"git-remote-https x", kNetwork},
        {"rm -rf /", kNetwork},
        {"bash -c x", kNetwork},
        {"env X=1 ls", kNetwork},
        // The desktop's system-control programs.
        {"xdg-open https://example.com", kNetwork},
        {"gio open x", kNetwork},
        {"systemctl --user stop x", kNetwork},
        {"loginctl lock-session", kNetwork},
        {"dbus-send --session x", kNetwork},
        {"gdbus call x", kNetwork},
        {"busctl --user", kNetwork},
        {"secret-tool lookup a b", kNetwork},
        {"pkexec id", kNetwork},
        {"su root", kNetwork},
        {"sudo id", kNetwork},
        {"flatpak-spawn --host id", kNetwork},
        {"git commit -m x", kGit},
        {"git -C .. status", kGit},
        {"git", kGit},
        {"GIT push", kGit},
        {"npm install", kRegistry},
        {"yarn add x", kRegistry},
        {"cargo fetch", kRegistry},
        {"pip3 download x", kRegistry},
        {"npm run install", kRegistry},
        {"swift package resolve", kSwift},
        {"swift package update", kSwift},
        {"xcodebuild -downloadAllPlatforms", kXcode},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(developmentErrorOf([&] { DevelopmentWorkspace::validateCommand(c.line); }), c.error) << c.line;
    }
}

TEST(CommandPolicyApproval, Table) {
    struct Case {
        std::string line;
        std::optional<std::string> reason;
    };
    // nullopt means no approval is asked for. The output rows mark both edges of the rule:
    // --outp=x counts because Git accepts shortened long options, and -ox because a value may be
    // attached, while --output-indicator-new only shares the prefix and ls-files -o lists
    // untracked files. A refused line gets the general kNotPermitted here, not the specific
    // sentence that validateCommand gives.
    const Case cases[] = {
        {"git status", std::nullopt},
        {"git show HEAD", std::nullopt},
        {"/usr/bin/git log", std::nullopt},
        {"python3 -m unittest discover", std::nullopt},
        // Programs named by the repository's configuration make Git inspection reviewed.
        {"git diff --ext-diff", kReview},
        {"git log -p --textconv", kReview},
        // Options that write a file make Git inspection reviewed, in every spelling.
        {"git diff --output=README.md", kReview},
        {"git log -1 --output=src/main.c", kReview},
        {"git show --output X", kReview},
        {"git diff --outp=x", kReview},
        {"git log -o x", kReview},
        {"git show -ox", kReview},
        {"git log --output-indicator-new=+", std::nullopt},
        {"git ls-files -o", std::nullopt},
        {"git log --oneline", std::nullopt},
        {"python3 -m pytest", kReview},
        {"npm test", kReview},
        {"Swift build", kReview},
        {"swift run", kReview},
        {"xcodebuild archive", kReview},
        {"xcodebuild -exportArchive", kReview},
        // The same words naming a program inside the project are reviewed.
        {"./git status", kReview},
        {"tools/python3 -m unittest", kReview},
        {"git push", kNotPermitted},
        {"ls | cat", kNotPermitted},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DevelopmentWorkspace::approvalRequirement(c.line), c.reason) << c.line;
    }
}

TEST(CommandPolicyGitInspection, Table) {
    EXPECT_TRUE(DevelopmentWorkspace::isGitInspectionCommand("git status"));
    EXPECT_TRUE(DevelopmentWorkspace::isGitInspectionCommand("git diff HEAD~1"));
    // The answer is a plain false for each kind of misfit: an option that reaches beyond the
    // repository or writes a file, a mutating subcommand, a harmless program that is not Git, and
    // a line the splitter refuses, such as the one with a semicolon.
    for (const char* line :
         {"git diff --no-index a b", "git log --git-dir=/x", "git log --work-tree x", "git show -c=x",
          "git diff --ext-diff", "git diff --output=x", "git push", "ls", "git status; ls"}) {
        EXPECT_FALSE(DevelopmentWorkspace::isGitInspectionCommand(line)) << line;
    }
}

class CommandPolicyLookup : public WorkspaceTest {};

TEST_F(CommandPolicyLookup, ResolvesSystemProgramsAndProjectScripts) {
    // Canonical, because the paths returned below are compared as strings and would differ if the
    // project folder were reached through a link.
    auto root = std::filesystem::canonical(project);
    EXPECT_EQ(CommandPolicy::executable("git", {"status"}, root), std::filesystem::canonical("/usr/bin/git").string());
    EXPECT_TRUE(CommandPolicy::isTrustedExecutable(CommandPolicy::executable("python3", {}, root)));
    // Being found is not enough for isTrustedExecutable: ls resolves without an error and still
    // gets false.
    EXPECT_FALSE(CommandPolicy::isTrustedExecutable(CommandPolicy::executable("ls", {}, root)));

    write("tools/run.sh", "#!/bin/sh\necho hi\n");
    ::chmod((project / "tools/run.sh").c_str(), 0755);
    // The name given is relative, the result absolute and under root.
    EXPECT_EQ(CommandPolicy::executable("tools/run.sh", {}, root), (root / "tools/run.sh").string());
    EXPECT_EQ(developmentErrorOf([&] { CommandPolicy::executable("tessal-no-such-tool", {}, root); }),
              "This executable is not installed locally: tessal-no-such-tool");

    // A link with a harmless name is validated under the name of the program it reaches.
    std::filesystem::create_symlink("/usr/bin/rm", project / "tools/cleanup");
    EXPECT_EQ(developmentErrorOf([&] { CommandPolicy::executable("tools/cleanup", {}, root); }), kNetwork);
}

// An agent's run may still check a command on its detached worker while the process
// exits: nothing the check reads is freed by the exit (a sanitizer would end the process
// with an error instead).
TEST(CommandPolicyDeathTest, AProcessExitsWhileAWorkerChecksCommands) {
    // This style runs the death test in a freshly executed copy of the test program, so the child
    // does not inherit the state of threads already running here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static auto* checks = new std::atomic<int>{0};
            std::thread([] {
                // Never ends by itself, so the worker is still checking when exit runs the static
                // destructors. The three lines take different routes: a registry command, a plain
                // Git inspection and an xcodebuild option.
                for (;;) {
                    (void)CommandPolicy::approvalRequirement("npm install left-pad");
                    (void)CommandPolicy::approvalRequirement("git status");
                    (void)CommandPolicy::approvalRequirement("xcodebuild -resolvePackageDependencies");
                    // Counted after a full round, so the main thread exits only once the data
                    // these checks use has been set up. The counter is never freed, as the worker
                    // may still add to it during the exit.
                    checks->fetch_add(1);
                }
            }).detach();
            while (checks->load() < 1) std::this_thread::yield();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tessal::test
