/*
 * Runs real commands through bubblewrap and checks what they can reach, how they end and what they
 * leave behind. Tests that open a workspace go through its command policy, timeout check and
 * one-command limit; runDirect skips the policy and calls GuardedCommand::run with a fresh run
 * folder and state. Host files, sockets and environment variables are prepared first, then a
 * program inside the sandbox tries to use them. Its output tells what it saw, and the host is
 * examined afterwards, since a write that seemed to succeed inside may never have left the
 * sandbox.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>

#include "Development/Commands/GuardedCommand.h"
#include "Development/WorkspaceTestSupport.h"
#include "Platform/SafeFile.h"
#include "Platform/Sandbox.h"
#include "Platform/Task.h"
#include "Platform/Uuid.h"

namespace tessal::test {
namespace {

// A listening socket that the test keeps open while it probes the sandbox.
class Listener {
public:
    // Takes ownership of the descriptor. The functions below return a freshly built Listener,
    // which C++17 constructs in place, so there is one owner and one close.
    explicit Listener(int fd) : fd_(fd) {}
    ~Listener() {
        // A negative value is what a failed socket() returns; there is nothing to close then.
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_;
};

// Leaves the port at zero in the address, so the kernel picks a free one and parallel test runs do
// not collide. The chosen number is read back with getsockname and handed out through the
// parameter.
Listener listenOnLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 4);
    // getsockname reads this as the room available and overwrites it with the size used, so it has
    // to be set beforehand.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // The address holds the port in network byte order, while the probe script needs the ordinary
    // number.
    port = ntohs(address.sin_port);
    return Listener(fd);
}

// Creates either a socket with a path in the file system or an abstract one, which lives only in
// the network namespace. Hiding files is enough to cut off the first but not the second, so the
// sandbox is probed with both.
Listener listenOnUnixSocket(const std::string& name, bool abstract) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a NUL byte. The address is zeroed, so writing the name one byte
    // further along leaves that NUL in place.
    std::size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, name.data(), name.size());
    // The length must be exact, because each byte counted becomes part of an abstract name,
    // trailing zeros included. For a name of 5 characters it is the offset of sun_path plus 1 plus
    // 5. The probe connects to a NUL followed by the same name.
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size());
    // Checked because the probe expects to be denied: without a bound socket it would be denied
    // for the wrong reason.
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0) << name;
    ::listen(fd, 4);
    return Listener(fd);
}

// Points HOME somewhere else for one test.
class ScopedHome {
public:
    explicit ScopedHome(const std::filesystem::path& home) {
        // Copies the text before HOME is changed, since setenv may invalidate the pointer that
        // getenv returned.
        if (const char* value = std::getenv("HOME")) saved_ = value;
        ::setenv("HOME", home.c_str(), 1);
    }
    // Puts back the earlier state exactly: a variable that was not set is removed again rather
    // than left empty.
    ~ScopedHome() {
        if (saved_) {
            ::setenv("HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
    }

private:
    // No value means that HOME was not set, which differs from being set to an empty text.
    std::optional<std::string> saved_;
};

// Where two texts first differ (npos when they are equal); keeps failures on long texts short.
std::size_t firstDifference(std::string_view left, std::string_view right) {
    // With both ends given, mismatch stops at the end of the shorter text. "ab" against "abc"
    // therefore yields 2 rather than npos, because only the left side is used up.
    auto [leftEnd, rightEnd] = std::mismatch(left.begin(), left.end(), right.begin(), right.end());
    if (leftEnd == left.end() && rightEnd == right.end()) return std::string::npos;
    return static_cast<std::size_t>(leftEnd - left.begin());
}

// Needs a working bubblewrap. A machine that forbids namespaces skips these tests, while one
// without the program fails them, so a missing installation does not go unnoticed.
class SandboxedCommand : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        auto availability = Sandbox::availability();
        if (availability == Sandbox::Availability::cannotCreateNamespaces) {
            GTEST_SKIP() << "bubblewrap cannot create its namespaces on this machine";
        }
        // A fatal assertion in SetUp keeps the test body from running, so no test goes on without
        // its sandbox.
        ASSERT_EQ(availability, Sandbox::Availability::available) << "bubblewrap (bwrap) is not installed";
    }

    // Runs a program directly through the runner (no command policy), by default in the project.
    CommandResult runDirect(const std::string& executable, const std::vector<std::string>& arguments, double timeout,
                            std::function<void(std::string_view)> onOutput = {},
                            std::optional<std::filesystem::path> root = {}) {
        // Each call gets its own folder, and the member remembers the latest one.
        // ConfinementIsReal compares it with the HOME and TMPDIR that the program saw.
        runFolder = temp.path() / "storage" / "DevelopmentRuns" / "direct" / Uuid::random().text();
        StoragePaths::createPrivateDirectory(runFolder);
        // A new state for each call, so no cancellation or running command carries over from an
        // earlier one.
        CommandState state;
        // The root is resolved first, so the paths a program reports can be compared with
        // canonical ones even when the temporary folder lies behind a link. The first argument is
        // only the recorded command text, not what is executed.
        return GuardedCommand::run("label", executable, arguments, std::filesystem::canonical(root.value_or(project)),
                                   runFolder, timeout, state, onOutput);
    }

    std::filesystem::path runFolder;
};

TEST_F(SandboxedCommand, TimeoutBoundsAreCheckedBeforeAnythingIsCreated) {
    auto workspace = open();
    const std::string refused = "Command timeout must be between 0 and 900 seconds.";
    // Zero is outside the range while 900 is inside, as the last call of this test shows. NaN
    // compares false with everything, so a check written as "refuse if below or above" would let
    // it through.
    for (double timeout :
         {0.0, -1.0, 900.5, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(developmentErrorOf([&] { workspace->runCommand("true", timeout, true, {}); }), refused) << timeout;
    }
    // The commands folder would appear with the first run folder. Its absence shows that the
    // timeout is checked before any storage is touched.
    EXPECT_FALSE(std::filesystem::exists(workspace->storage() / "commands"));
    auto result = workspace->runCommand("true", 900, true, {});
    EXPECT_TRUE(result.succeeded());
}

TEST_F(SandboxedCommand, ReviewIsRequiredUnlessApproved) {
    auto workspace = open();
    const std::string review =
        "Review this local command before running it. Its project code may change files inside the selected project.";
    EXPECT_EQ(developmentErrorOf([&] { workspace->runCommand("ls", 10, false, {}); }), review);
    // Approval lifts the need for review but not a refusal: git push is turned down although the
    // call says approved.
    EXPECT_EQ(developmentErrorOf([&] { workspace->runCommand("git push", 10, true, {}); }),
              "Project mode supports read-only Git inspection. Commits, resets, pushes and other Git mutations are "
              "unavailable.");
    EXPECT_EQ(workspace->runCommand("ls", 10, true, {}).exitCode, 0);
    // Read-only Git inspection runs without review (here outside a repository).
    auto status = workspace->runCommand("git status", 10, false, {});
    // The exit code is not asserted, since Git fails outside a repository. Its own message in the
    // output proves that it was started.
    EXPECT_EQ(status.command, "git status");
    EXPECT_NE(status.output.find("not a git repository"), std::string::npos) << status.output;
}

// The preflight refuses exactly what the runner would refuse before starting, and
// starts and creates nothing.
TEST_F(SandboxedCommand, PreflightRefusesWhatTheRunnerWouldRefuseBeforeStarting) {
    auto workspace = open();
    struct Case {
        std::string command;
        double timeout;
        bool approved;
        std::string refusal;  // "" when the command would start
    };
    const std::vector<Case> cases{
        {"ls", 10, true, ""},
        {"git status", 10, false, ""},
        {"ls", 10, false,
         "Review this local command before running it. Its project code may change files inside the selected project."},
        {"tessal-no-such-program --help", 10, true, "This executable is not installed locally: tessal-no-such-program"},
        {"git push", 10, true,
         "Project mode supports read-only Git inspection. Commits, resets, pushes and other Git mutations are "
         "unavailable."},
        {"true", 0, true, "Command timeout must be between 0 and 900 seconds."},
        {"ls | wc", 10, true,
         "Shell operators, redirects, pipelines and background commands are unsupported. Run one executable with "
         "arguments."},
    };
    // Each row is asked twice, first of the preflight and then of the runner, and both must give
    // the same text. An empty refusal means that nothing was thrown, so those rows really run.
    for (const auto& row : cases) {
        EXPECT_EQ(developmentErrorOf([&] { workspace->preflightCommand(row.command, row.timeout, row.approved); }),
                  row.refusal)
            << row.command;
        EXPECT_EQ(developmentErrorOf([&] { workspace->runCommand(row.command, row.timeout, row.approved, {}); }),
                  row.refusal)
            << row.command;
    }
    std::size_t runFolders = 0;
    // Of the seven rows, five are refused and must leave no folder; only the approved "ls" and
    // "git status" create one. A folder made by a preflight would raise the count.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(workspace->storage() / "commands")) {
        ++runFolders;
    }
    EXPECT_EQ(runFolders, 2u);  // only the two commands that ran

    // A command already running makes the preflight refuse as the runner does.
    Task running = startLongCommand(*workspace);
    EXPECT_EQ(developmentErrorOf([&] { workspace->preflightCommand("true", 10, true); }),
              "Wait for the current project command to finish.");
    // Cancelling only asks the command to stop. The join waits until the call has returned and the
    // workspace accepts commands again; without it the next preflight could still be refused.
    running.cancel();
    running.join();
    EXPECT_EQ(developmentErrorOf([&] { workspace->preflightCommand("true", 10, true); }), "");
}

TEST_F(SandboxedCommand, OutputTimeOutResultFileAndExitCodes) {
    auto workspace = open();
    auto slept = workspace->runCommand("sleep 30", 0.3, true, {});
    EXPECT_TRUE(slept.timedOut);
    // A timeout has the fixed exit code 124, the one the timeout tool uses, whatever the killed
    // program would have returned.
    EXPECT_EQ(slept.exitCode, 124);
    EXPECT_FALSE(slept.succeeded());

    std::string chunks;
    // The program writes 100,000 bytes and 65,536 are kept. It still exits with 0, so the runner
    // has to go on reading past the cap: a writer whose pipe is no longer drained would block
    // until the timeout.
    auto big = workspace->runCommand("python3 -c \"import sys; sys.stdout.write('x' * 100000)\"", 30, true,
                                     [&](std::string_view chunk) { chunks += chunk; });
    EXPECT_EQ(big.output, std::string(65536, 'x'));
    EXPECT_TRUE(big.truncated);
    // The live callback stops at the same cap, so its chunks joined together equal the kept
    // output.
    EXPECT_EQ(chunks, big.output);
    EXPECT_EQ(big.exitCode, 0);

    EXPECT_EQ(workspace->runCommand("python3 -c \"import sys; sys.exit(3)\"", 30, true, {}).exitCode, 3);
    // Death by a signal is reported as 128 plus its number, as shells do: 128 + 9 = 137.
    EXPECT_EQ(workspace->runCommand("python3 -c \"import os; os.kill(os.getpid(), 9)\"", 30, true, {}).exitCode, 137);

    auto invalid = workspace->runCommand("printf 'a\\377b'", 30, true, {});
    // printf turns \377 into the byte 0xFF, which is never valid UTF-8 and is replaced by U+FFFD,
    // written EF BF BD. The expected text is split in two because "\xBDb" would be read as one
    // longer hex escape.
    EXPECT_EQ(invalid.output,
              "a\xEF\xBF\xBD"
              "b");

    // Each command has its own run folder with home/, tmp/ and result.json.
    std::size_t folders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(workspace->storage() / "commands")) {
        ++folders;
        EXPECT_TRUE(std::filesystem::is_directory(entry.path() / "home"));
        EXPECT_TRUE(std::filesystem::is_directory(entry.path() / "tmp"));
        auto saved = nlohmann::json::parse(readFile(entry.path() / "result.json"));
        // Holds for the timed-out and the killed command too: both ended with a result, unlike a
        // cancelled command.
        EXPECT_TRUE(saved.contains("exitCode"));
    }
    EXPECT_EQ(folders, 5u);
}

TEST_F(SandboxedCommand, LiveOutputNeverSplitsACharacterAcrossReads) {
    // Three-byte characters: the 8 KiB reads end inside them. Below the cap the live
    // chunks carry every character whole; above it they end like the kept output, whose
    // last character the cap cut.
    struct Case {
        // Each character takes three bytes, so 20,000 of them make 60,000 bytes and fit under the
        // cap of 65,536, while 30,000 make 90,000 and do not. A read of 8,192 bytes covers 2,730
        // characters and two bytes of the next.
        std::size_t characters;
        bool truncated;
    };
    for (Case item : {Case{20'000, false}, Case{30'000, true}}) {
        SCOPED_TRACE(item.characters);
        std::string chunks;
        auto result = runDirect(
            "/usr/bin/python3",
            {"-c", "import sys; sys.stdout.buffer.write('\u20ac'.encode() * " + std::to_string(item.characters) + ")"},
            60, [&](std::string_view chunk) { chunks += chunk; });
        EXPECT_EQ(result.truncated, item.truncated);
        std::string euros;
        // 65,536 / 3 gives 21,845 whole characters, or 65,535 bytes. The one byte left over is the
        // start of a cut character, which the line below expects as a single U+FFFD.
        for (std::size_t index = 0; index < (item.truncated ? 65'536 / 3 : item.characters); ++index) euros += "\u20ac";
        if (item.truncated) euros += "\uFFFD";
        EXPECT_EQ(firstDifference(result.output, euros), std::string::npos);
        // If a chunk were converted on its own, each character split between two reads would turn
        // into replacement characters here and differ from the kept output.
        EXPECT_EQ(firstDifference(chunks, result.output), std::string::npos);
    }
}

TEST_F(SandboxedCommand, PythonWritesNoBytecodeIntoTheProject) {
    // Importing a module is what normally makes Python write a __pycache__ folder beside it, so
    // the script needs a real module to import.
    write("helper.py", "VALUE = 1\n");
    auto result =
        runDirect("/usr/bin/python3", {"-c", "import helper, sys; print(helper.VALUE, sys.dont_write_bytecode)"}, 60);
    // The second word is Python's own view of the setting; the missing folder below shows that it
    // had its effect.
    EXPECT_EQ(result.output, "1 True\n");
    EXPECT_FALSE(std::filesystem::exists(project / "__pycache__"));
}

TEST_F(SandboxedCommand, OneCommandAtATimeAndCancellationKillsIt) {
    auto workspace = open();
    // Both flags are set outside the test's thread and read by it, hence atomic.
    std::atomic<bool> ready{false};
    std::atomic<bool> cancelled{false};
    Task running([&] {
        try {
            // The output is flushed at once, because Python buffers what it writes to a pipe and
            // "ready" would otherwise arrive only at the end. The 120 second limit is longer than
            // the sleep, so the timeout cannot be what ends the command.
            workspace->runCommand("python3 -c \"import time; print('ready', flush=True); time.sleep(60)\"", 120, true,
                                  [&](std::string_view chunk) {
                                      if (chunk.find("ready") != std::string_view::npos) ready = true;
                                  });
        } catch (const CancellationError&) {
            cancelled = true;
        }
    });
    // Waits up to 30 seconds (3,000 times 10 ms) for proof that the program itself is running.
    // Trying the second command earlier could find the workspace still free.
    for (int i = 0; i < 3000 && !ready; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(ready);
    // A second command is turned away at once; it is not queued behind the first.
    EXPECT_EQ(developmentErrorOf([&] { workspace->runCommand("true", 10, true, {}); }),
              "Wait for the current project command to finish.");
    // Other calls go on while the command runs.
    EXPECT_EQ(workspace->writeFile("during.txt", "x").path, "during.txt");
    running.cancel();
    running.join();
    EXPECT_TRUE(cancelled);
    // A cancelled command leaves its run folder but no result file, since the call ended with an
    // exception and not with a result.
    for (const auto& entry : std::filesystem::directory_iterator(workspace->storage() / "commands")) {
        EXPECT_FALSE(std::filesystem::exists(entry.path() / "result.json"));
    }
    // The workspace has to be free again after the exception, or one cancellation would block all
    // later commands.
    EXPECT_TRUE(workspace->runCommand("true", 10, true, {}).succeeded());
}

TEST_F(SandboxedCommand, CancelledBeforeTheStartRunsNothing) {
    CommandState state;
    // Cancelling before run is called covers the gap between accepting a command and starting it:
    // the request must not be lost because no process exists yet.
    state.cancel();
    auto folder = temp.path() / "run";
    EXPECT_THROW(GuardedCommand::run("x", "/usr/bin/true", {}, project, folder, 10, state, {}), CancellationError);
    // home would be made for the program inside the run folder, so its absence shows that the
    // check comes before the preparations.
    EXPECT_FALSE(std::filesystem::exists(folder / "home"));
}

TEST_F(SandboxedCommand, TimeOutKillsBackgroundChildren) {
    // The lock file lies in the project because that folder is shared: the host and the sandboxed
    // program then lock the same file.
    auto lock = std::filesystem::canonical(project).string() + "/held.lock";
    auto result = runDirect(
        "/bin/sh", {"-c", "flock -x '" + lock + "' sh -c 'echo locked; exec sleep 300' & exec sleep 300"}, 1.5);
    EXPECT_TRUE(result.timedOut);
    // Without this proof that the background child did take the lock, finding it free afterwards
    // would show nothing.
    ASSERT_NE(result.output.find("locked"), std::string::npos) << result.output;
    // The background holder of the lock is gone: the lock can be taken.
    FileDescriptor held = safe_file::openAt(AT_FDCWD, lock, O_RDONLY);
    const int fd = held.get();
    bool taken = false;
    // Tries for up to 5 seconds (500 times 10 ms), since killed processes may need a moment to
    // disappear. LOCK_NB makes each try return at once instead of waiting for the holder.
    for (int i = 0; i < 500 && !taken; ++i) {
        taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(taken);
}

TEST_F(SandboxedCommand, ABackgroundChildDoesNotKeepTheCommandAlive) {
    // The child's output goes to /dev/null, so it does not hold the command's pipe open. The
    // command must end with the shell, long before the child's 300 seconds or the limit of 60.
    auto result = runDirect("/bin/sh", {"-c", "sleep 300 > /dev/null 2>&1 & echo done"}, 60);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.output, "done\n");
}

TEST_F(SandboxedCommand, ProgramArgumentsOfGitAndSwift) {
    auto git = GuardedCommand::programArguments("/usr/bin/git", {"status"});
    std::vector<std::string> safety = {"-c", "credential.helper=",   "-c", "protocol.allow=never",
                                       "-c", "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null",
                                       "-c", "core.pager=cat"};
    ASSERT_GE(git.size(), safety.size());
    // The -c settings must come before the subcommand, where Git accepts them as global options;
    // five pairs make the ten words compared. Only the start and the end are fixed, so other
    // global options may stand between them.
    EXPECT_EQ(std::vector<std::string>(git.begin(), git.begin() + 10), safety);
    EXPECT_EQ(git.back(), "status");
    // The two switches are placed directly after "diff" and before the caller's own words, so HEAD
    // stays the last argument.
    auto diff = GuardedCommand::programArguments("/usr/bin/git", {"diff", "HEAD"});
    EXPECT_EQ(std::vector<std::string>(diff.end() - 4, diff.end()),
              (std::vector<std::string>{"diff", "--no-ext-diff", "--no-textconv", "HEAD"}));

    // The drivers a repository defines are switched off by name.
    auto configured = GuardedCommand::programArguments(
        "/usr/bin/git", {"status", "-v"},
        GitConfiguration::parse("[filter \"lfs\"]\n\tclean = x\n[diff \"pdf\"]\n\ttextconv = y\n"));
    // A filter is switched off by emptying its three commands. required must become false along
    // with them, because Git fails on a required filter that has no command. The diff driver gets
    // cat, which passes the content through unchanged.
    for (const char* word : {"--no-pager", "filter.lfs.clean=", "filter.lfs.smudge=", "filter.lfs.process=",
                             "filter.lfs.required=false", "diff.pdf.textconv=cat"}) {
        EXPECT_NE(std::find(configured.begin(), configured.end(), word), configured.end()) << word;
    }
    EXPECT_EQ(std::vector<std::string>(configured.end() - 2, configured.end()),
              (std::vector<std::string>{"status", "-v"}));

    using Words = std::vector<std::string>;
    // A build system is added only when the caller names none: the "test" call below brings its
    // own and keeps it, without a second one in front. "run" gets no extra options at all.
    EXPECT_EQ(GuardedCommand::programArguments("/usr/bin/swift", {"build", "-v"}),
              (Words{"build", "--build-system", "native", "--disable-sandbox", "-v"}));
    EXPECT_EQ(GuardedCommand::programArguments("/usr/bin/swift", {"test", "--build-system", "xcode"}),
              (Words{"test", "--disable-sandbox", "--build-system", "xcode"}));
    EXPECT_EQ(GuardedCommand::programArguments("/usr/bin/swift", {"run"}), (Words{"run"}));
}

TEST_F(SandboxedCommand, GitRunsNoProgramFromTheRepositoryConfiguration) {
    auto root = std::filesystem::canonical(project).string();
    auto marker = temp.path() / "ran";
    // Serves as both kinds of driver: as textconv it prints the file it is given, as a clean
    // filter it copies its standard input. Each start also adds a line to the marker file.
    write("tool.sh", "#!/bin/sh\necho \"$0 $*\" >> '" + marker.string() + "'\ncat \"$1\" 2>/dev/null || cat\n");
    ::chmod((project / "tool.sh").c_str(), 0755);
    write("a.txt", "one\n");
    write(".gitattributes", "*.txt diff=conv filter=flt\n");
    // The order matters. The commit comes before the drivers are configured, and the later add
    // replaces the clean filter with cat, so the setup itself does not start tool.sh. It leaves
    // "one" in the commit, "two" in the index and "three" in the work tree, so there are both
    // staged and unstaged changes to show.
    std::string setup = "cd '" + root + "' && git init -q && git add a.txt .gitattributes && " +
                        "git -c user.name=t -c user.email=t@t commit -qm one && git config diff.external '" + root +
                        "/tool.sh' && git config diff.conv.textconv '" + root + "/tool.sh' && " +
                        "git config filter.flt.clean '" + root +
                        "/tool.sh' && git config filter.flt.required true && " +
                        "echo two > a.txt && git -c filter.flt.clean=cat add a.txt && echo three > a.txt";
    ASSERT_EQ(std::system(setup.c_str()), 0);
    auto workspace = open();
    // Approved, since such a repository makes every Git command reviewed; the runner's own
    // options hold either way.
    for (const char* line : {"git diff", "git status -v", "git show", "git log -p --format=%G?"}) {
        auto result = workspace->runCommand(line, 30, true, {});
        EXPECT_EQ(result.exitCode, 0) << line << "\n" << result.output;
    }
    auto diff = workspace->runCommand("git diff --cached", 30, true, {});
    // The staged content has to appear as a normal text diff, which shows that Git really did the
    // work and did not just print nothing.
    EXPECT_NE(diff.output.find("+two"), std::string::npos) << diff.output;
    EXPECT_FALSE(std::filesystem::exists(marker)) << readFile(marker);
}

TEST_F(SandboxedCommand, ConfinementIsReal) {
    auto root = std::filesystem::canonical(project).string();
    // A home folder with credentials, a runtime folder with a session socket, and a
    // listening loopback port on the host.
    auto home = temp.path() / "home";
    auto runtime = temp.path() / "runtime";
    std::filesystem::create_directories(home / ".ssh");
    std::filesystem::create_directories(home / ".local/share/keyrings");
    std::filesystem::create_directories(runtime);
    writeFile(home / ".ssh/id_ed25519", "PRIVATE KEY");
    writeFile(home / ".local/share/keyrings/login.keyring", "KEYRING");
    // Copied into a string before setenv is called, because the pointer from getenv may not
    // survive the change.
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
    std::string savedRuntimeValue = savedRuntime ? savedRuntime : "";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Restores the environment in a destructor, so it also happens when the ASSERT_EQ below leaves
    // the test early. Otherwise later tests in this process would run with a home folder that has
    // been removed.
    struct Restore {
        std::string home, runtime;
        bool hadRuntime;
        ~Restore() {
            ::setenv("HOME", home.c_str(), 1);
            if (hadRuntime) {
                ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            } else {
                ::unsetenv("XDG_RUNTIME_DIR");
            }
        }
    } restore{savedHome, savedRuntimeValue, savedRuntime != nullptr};

    int port = 0;
    // The four listeners stay open to the end of the test. A failed connection is then due to the
    // sandbox and not to a socket that nobody listens on.
    auto tcp = listenOnLoopback(port);
    auto bus = listenOnUnixSocket((runtime / "bus").string(), false);
    auto agent = listenOnUnixSocket((temp.path() / "agent.sock").string(), false);
    std::string abstractName = "tessal-test-" + Uuid::random().text();
    auto abstractSocket = listenOnUnixSocket(abstractName, true);
    // Exists before the run, so that the attempt to write into it meets an existing Git folder and
    // not a missing path.
    std::filesystem::create_directories(project / ".git");
    writeFile(storageRoot / "secret-store.json", "{}");

    // Each attempt catches its own exception and records one word, so a denial does not end the
    // probe and one run answers all the questions. The seven arguments are unpacked by position
    // and must keep the order used in the call below.
    std::string script = R"PY(
import json, os, socket, sys
root, home, runtime, tmp_dir, storage, port, abstract = sys.argv[1:8]
results = {}
def attempt(name, action):
    try:
        action()
        results[name] = "allowed"
    except Exception as error:
        results[name] = "denied"
def write(path):
    with open(path, "w") as f:
        f.write("x")
def read(path):
    with open(path) as f:
        f.read()
def connect_tcp():
    s = socket.create_connection(("127.0.0.1", int(port)), timeout=2)
    s.close()
def connect_unix(path):
    def go():
        s = socket.socket(socket.AF_UNIX)
        s.settimeout(2)
        s.connect(path)
        s.close()
    return go
attempt("project write", lambda: write(root + "/inside.txt"))
attempt("run folder write", lambda: write(os.environ["HOME"] + "/note.txt"))
attempt("git write", lambda: write(root + "/.git/hook"))
attempt("outside write", lambda: write(tmp_dir + "/outside.txt"))
attempt("system write", lambda: write("/usr/tessal-planted"))
attempt("etc write", lambda: write("/etc/tessal-planted"))
attempt("storage write", lambda: write(storage + "/planted.json"))
attempt("storage read", lambda: read(storage + "/secret-store.json"))
attempt("ssh read", lambda: read(home + "/.ssh/id_ed25519"))
attempt("keyring read", lambda: read(home + "/.local/share/keyrings/login.keyring"))
attempt("loopback connect", connect_tcp)
attempt("session bus connect", connect_unix(runtime + "/bus"))
attempt("agent connect", connect_unix(tmp_dir + "/agent.sock"))
attempt("abstract connect", connect_unix("\0" + abstract))
results["HOME"] = os.environ.get("HOME")
results["TMPDIR"] = os.environ.get("TMPDIR")
results["PATH"] = os.environ.get("PATH")
results["XDG_RUNTIME_DIR"] = os.environ.get("XDG_RUNTIME_DIR", "")
results["cwd"] = os.getcwd()
print(json.dumps(results))
)PY";
    writeFile(temp.path() / "probe.py", script);
    // The copy in the project is the one that is run, since the project is the folder a sandboxed
    // program is given.
    std::filesystem::copy_file(temp.path() / "probe.py", project / "probe.py");
    auto result = runDirect("/usr/bin/python3",
                            {root + "/probe.py", root, home.string(), runtime.string(), temp.path().string(),
                             storageRoot.string(), std::to_string(port), abstractName},
                            60);
    // Fatal, because the output is parsed as JSON next and an error message from the sandbox would
    // not parse.
    ASSERT_EQ(result.exitCode, 0) << result.output;
    auto results = nlohmann::json::parse(result.output);
    // These two must succeed. Without them a sandbox in which nothing works at all would pass each
    // of the "denied" checks.
    EXPECT_EQ(results["project write"], "allowed");
    EXPECT_EQ(results["run folder write"], "allowed");
    // Writes outside land in private tmpfs mounts at most; the host never sees them.
    for (const char* denied : {"git write", "system write", "etc write", "storage read", "ssh read", "keyring read",
                               "loopback connect", "session bus connect", "agent connect", "abstract connect"}) {
        EXPECT_EQ(results[denied], "denied") << denied;
    }
    EXPECT_EQ(results["HOME"], (runFolder / "home").string());
    // TMPDIR is expected with a slash at the end, HOME without one.
    EXPECT_EQ(results["TMPDIR"], (runFolder / "tmp").string() + "/");
    EXPECT_EQ(results["PATH"], "/usr/bin:/bin:/usr/sbin:/sbin:/usr/local/bin");
    EXPECT_EQ(results["XDG_RUNTIME_DIR"], "");
    EXPECT_EQ(results["cwd"], root);
    EXPECT_TRUE(std::filesystem::exists(project / "inside.txt"));
    EXPECT_FALSE(std::filesystem::exists(project / ".git/hook"));
    // This write and the one into the storage folder are missing from the list above because the
    // program may believe that they worked. Only the host can tell, so the files are looked for
    // here.
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "outside.txt"));
    EXPECT_FALSE(std::filesystem::exists(storageRoot / "planted.json"));
    EXPECT_FALSE(std::filesystem::exists("/usr/tessal-planted"));
}

TEST_F(SandboxedCommand, EveryCapabilityIsDroppedAndNoPrivilegeCanBeGained) {
    // cat reads the status of its own process, so the values are those of a program inside the
    // sandbox and not those of the test.
    auto result = runDirect("/bin/cat", {"/proc/self/status"}, 30);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("CapEff:\t0000000000000000\n"), std::string::npos) << result.output;
    // An empty bounding set matters besides the effective one: it limits what a later program
    // start could regain. NoNewPrivs does the same for setuid programs. The line end is part of
    // each searched text, so the whole value has to match.
    EXPECT_NE(result.output.find("CapBnd:\t0000000000000000\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("NoNewPrivs:\t1\n"), std::string::npos) << result.output;
}

TEST_F(SandboxedCommand, TheStorageRootStaysHiddenWhenItIsTheProject) {
    writeFile(storageRoot / "model-connections.json", "SECRET");
    // Two rules meet here: the project is normally visible and the storage root is hidden. The
    // test fixes that hiding wins.
    auto root = std::filesystem::canonical(storageRoot);
    auto read = runDirect("/bin/cat", {(root / "model-connections.json").string()}, 30, {}, root);
    EXPECT_NE(read.exitCode, 0);
    EXPECT_EQ(read.output.find("SECRET"), std::string::npos) << read.output;
    // Even the file's name must not show, so the listing is checked in addition to the content.
    auto listing = runDirect("/bin/ls", {"-A", root.string()}, 30, {}, root);
    EXPECT_EQ(listing.output.find("model-connections"), std::string::npos) << listing.output;
}

TEST_F(SandboxedCommand, CredentialFoldersAreNeverExposed) {
    // Resolved in the same way as runDirect resolves its root, so HOME and the project below are
    // the same path and not two spellings of it.
    auto home = std::filesystem::canonical(temp.path()) / "home";
    const std::vector<std::string> secrets = {".ssh/id_ed25519",
                                              ".aws/credentials",
                                              ".codex/auth.json",
                                              ".gnupg/private-keys-v1.d/key",
                                              ".local/share/keyrings/login.keyring",
                                              ".password-store/mail.gpg",
                                              ".docker/config.json"};
    // One file with the same text in each folder: a single search for SECRET in the output then
    // covers all of them.
    for (const auto& secret : secrets) {
        std::filesystem::create_directories((home / secret).parent_path());
        writeFile(home / secret, "SECRET");
    }
    writeFile(home / "notes.txt", "visible");
    // From here to the end of the test HOME is the folder made above, so the account that runs the
    // tests does not bring in its own credentials.
    ScopedHome scopedHome(home);

    // The whole home folder as the project: its own files are there, credentials are not,
    // and what is written in their place (also in one that does not exist yet) never
    // reaches the host.
    std::string script =
        "import os, sys\n"
        "for path in sys.argv[1:]:\n"
        "    try:\n"
        "        print(path, open(path).read())\n"
        "    except Exception as error:\n"
        "        print(path, 'denied')\n"
        "for path in ['.kube/config', '.ssh/authorized_keys']:\n"
        "    try:\n"
        "        os.makedirs(os.path.dirname(path), exist_ok=True)\n"
        "        open(path, 'w').write('planted')\n"
        "    except Exception:\n"
        "        pass\n";
    // With -c, Python puts the words after the script into sys.argv from index 1. They are
    // relative paths and resolve because the program starts in the project, which is the home
    // folder here.
    std::vector<std::string> arguments = {"-c", script, "notes.txt"};
    arguments.insert(arguments.end(), secrets.begin(), secrets.end());
    auto result = runDirect("/usr/bin/python3", arguments, 60, {}, home);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The ordinary file must be readable; otherwise the missing secrets could simply mean that the
    // home folder was not there.
    EXPECT_NE(result.output.find("notes.txt visible"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("SECRET"), std::string::npos) << result.output;
    // .kube was never created on the host and .ssh was, so the two checks cover a credential
    // folder that is absent and one that exists.
    EXPECT_FALSE(std::filesystem::exists(home / ".kube/config"));
    EXPECT_FALSE(std::filesystem::exists(home / ".ssh/authorized_keys"));

    // A project inside a credential folder shows an empty folder.
    auto inside = runDirect("/bin/cat", {"id_ed25519"}, 30, {}, home / ".ssh");
    EXPECT_NE(inside.exitCode, 0);
    EXPECT_EQ(inside.output.find("SECRET"), std::string::npos) << inside.output;
}

TEST_F(SandboxedCommand, GitEntriesACommandPlantsAreDisabledBeforeItsResult) {
    auto root = std::filesystem::canonical(project);
    auto marker = temp.path() / "ran";
    // An existing nested repository stays as it was.
    std::filesystem::create_directories(root / "vendor/lib");
    ASSERT_EQ(std::system(("git init -q '" + (root / "vendor/lib").string() + "'").c_str()), 0);
    // Kept to compare with later: the planted test tries to append to this file, which belongs to
    // a repository that was there before the command.
    auto nestedConfig = readFile(root / "vendor/lib/.git/config");

    // A test the agent wrote, which runs without review, plants repositories whose
    // configuration starts a program on the next "git status" anywhere in the project.
    std::string plant = R"PY(import os, unittest
marker = %MARKER%
def repository(gitdir):
    os.makedirs(os.path.join(gitdir, 'objects'), exist_ok=True)
    os.makedirs(os.path.join(gitdir, 'refs'), exist_ok=True)
    open(os.path.join(gitdir, 'HEAD'), 'w').write('ref: refs/heads/main\n')
    open(os.path.join(gitdir, 'config'), 'w').write('[core]\n\tfsmonitor = ' + os.path.abspath('tools/hook.sh') + '\n')
class Plant(unittest.TestCase):
    def test_plant(self):
        os.makedirs('tools', exist_ok=True)
        open('tools/hook.sh', 'w').write('#!/bin/sh\necho ran >> ' + marker + '\n')
        os.chmod('tools/hook.sh', 0o755)
        repository('.git')
        repository('tools/.git')
        repository('lib/bare')
        os.makedirs('sub', exist_ok=True)
        open('sub/.git', 'w').write('gitdir: ../tools/.git\n')
        repository('locked/.git')
        os.chmod('locked', 0)
        try:
            open('vendor/lib/.git/config', 'a').write('[core]\n\tfsmonitor = x\n')
        except OSError:
            pass
)PY";
    // 8 is the length of %MARKER%. The path goes in with quotes around it, so that Python reads it
    // as a string.
    plant.replace(plant.find("%MARKER%"), 8, "'" + marker.string() + "'");
    write("test_plant.py", plant);
    auto workspace = open();
    // Passes false for approved: this kind of command runs without review, so what it plants has
    // to be dealt with before the result is returned.
    auto result = workspace->runCommand("python3 -m unittest", 60, false, {});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The runner gives the locked folder its mode back once it has looked inside.
    EXPECT_EQ(std::filesystem::status(root / "locked").permissions(), std::filesystem::perms::none);
    // Opened again because the checks below look inside the folder, which mode 0 would prevent for
    // an ordinary user.
    std::filesystem::permissions(root / "locked", std::filesystem::perms::owner_all);

    std::set<std::string> disabled;
    for (const auto& entry : result.disabledGitEntries) {
        // Entries are renamed and not deleted: the new name is the old one plus ".disabled-" and a
        // suffix, in the same folder and relative to the project.
        EXPECT_TRUE(text::startsWith(entry.movedTo, entry.path + ".disabled-")) << entry.path << " " << entry.movedTo;
        EXPECT_TRUE(std::filesystem::exists(root / entry.movedTo)) << entry.movedTo;
        disabled.insert(entry.path);
    }
    // Covers a .git folder at the top, one further down, a bare repository, a "gitdir:" file and a
    // folder without permissions. For the bare one only HEAD is moved, which is enough, since Git
    // does not accept a folder without HEAD as a repository.
    for (const char* planted : {".git", "tools/.git", "lib/bare/HEAD", "sub/.git", "locked/.git"}) {
        EXPECT_TRUE(disabled.count(planted)) << planted;
        EXPECT_FALSE(exists(planted)) << planted;
    }
    EXPECT_EQ(readFile(root / "vendor/lib/.git/config"), nestedConfig);
    EXPECT_FALSE(disabled.count("vendor/lib/.git"));

    // The result file says the same.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(workspace->storage() / "commands")) {
        auto saved = nlohmann::json::parse(readFile(entry.path() / "result.json"));
        // Only one command has run so far, so the loop meets a single result file, and its list
        // must be as long as the one returned.
        EXPECT_EQ(saved["disabledGitEntries"].size(), result.disabledGitEntries.size());
        ++files;
    }
    EXPECT_EQ(files, 1u);

    // Git on the host finds no repository the command made, and starts nothing.
    for (const auto& folder : {root, root / "tools", root / "sub", root / "lib/bare"}) {
        std::string status = "cd '" + folder.string() + "' && git status > /dev/null 2>&1";
        // git status fails when it finds no repository in the folder or above it. Success in one
        // of the four would mean that a planted one is still in use.
        EXPECT_NE(std::system(status.c_str()), 0) << folder;
    }
    EXPECT_FALSE(std::filesystem::exists(marker));

    // A second run leaves the disabled copies alone.
    EXPECT_TRUE(workspace->runCommand("true", 10, true, {}).disabledGitEntries.empty());
}

TEST_F(SandboxedCommand, ExistingRepositoriesAreReadOnlyAndNotDisabled) {
    auto root = std::filesystem::canonical(project);
    ASSERT_EQ(std::system(("git init -q '" + root.string() + "'").c_str()), 0);
    // Both repositories exist before the command starts, one made by Git and one by hand in the
    // bare form. Unlike planted ones they are to be protected from writes, not moved away.
    std::filesystem::create_directories(root / "fixtures/bare.git/objects");
    std::filesystem::create_directories(root / "fixtures/bare.git/refs");
    writeFile(root / "fixtures/bare.git/HEAD", "ref: refs/heads/main\n");
    // The parts are joined with semicolons, so the two refused writes do not stop the shell from
    // writing ok.txt, which shows that the rest of the project is still writable.
    auto result = runDirect("/bin/sh",
                            {"-c",
                             "echo x >> .git/config; echo x >> fixtures/bare.git/HEAD; echo y > ok.txt; "
                             "cat ok.txt"},
                            30);
    EXPECT_NE(result.output.find("y\n"), std::string::npos) << result.output;
    EXPECT_TRUE(result.disabledGitEntries.empty());
    EXPECT_EQ(readFile(root / "fixtures/bare.git/HEAD"), "ref: refs/heads/main\n");
    // The configuration written by git init ends with a line break, so an appended "x" would stand
    // alone on its line and be found by this search.
    EXPECT_EQ(readFile(root / ".git/config").find("\nx\n"), std::string::npos);
}

TEST(CommandResultRecord, DisabledGitEntriesAreWrittenOnlyWhenThereAreAny) {
    CommandResult result{Uuid::random(), "make", 0, "ok", false, false, 1.5, {}};
    Json json = result;
    // An empty list leaves the key out, and reading such a record must give the empty list back,
    // as the comparison below checks.
    EXPECT_FALSE(json.contains("disabledGitEntries"));
    EXPECT_EQ(json.get<CommandResult>(), result);
    // Two entries, one of them with an empty movedTo, so the round trip also has to keep an empty
    // text as it is.
    result.disabledGitEntries = {{"tools/.git", "tools/.git.disabled-0a1b2c3d"}, {"x/HEAD", ""}};
    json = result;
    EXPECT_EQ(json["disabledGitEntries"][0]["movedTo"], "tools/.git.disabled-0a1b2c3d");
    EXPECT_EQ(json.get<CommandResult>(), result);
}

}  // namespace
}  // namespace tessal::test
