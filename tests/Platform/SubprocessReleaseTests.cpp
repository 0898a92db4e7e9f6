#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Platform/SafeFile.h"
#include "Platform/Subprocess.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

// True once no process has the pid any more (it ended and was reaped).
bool pidGoneWithin(pid_t pid, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;  // a safety net only
    while (std::chrono::steady_clock::now() < deadline) {
        if (::kill(pid, 0) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(SubprocessRelease, OutputAndErrorGoToTheGivenDescriptor) {
    test::TemporaryDirectory folder;
    auto logPath = folder / "child.log";
    test::writeFile(logPath, "earlier\n");
    FileDescriptor log = safe_file::openAt(AT_FDCWD, logPath.string(), O_WRONLY | O_APPEND);
    ASSERT_TRUE(log);

    SubprocessOptions options;
    options.executable = "/bin/sh";
    options.arguments = {"-c", "echo out; echo err >&2"};
    options.standardOutputDescriptor = log.get();
    options.standardError = SubprocessOptions::Stream::toOutput;
    auto process = Subprocess::spawn(options);
    EXPECT_EQ(process->standardOutput(), -1);
    EXPECT_EQ(Subprocess::exitCode(process->wait()), 0);
    EXPECT_EQ(test::readFile(logPath), "earlier\nout\nerr\n");
}

TEST(SubprocessRelease, DetachedChildOutlivesItsHandleAndIsReaped) {
    SubprocessOptions options;
    options.executable = "/bin/sleep";
    options.arguments = {"30"};
    auto process = Subprocess::spawn(options);
    pid_t pid = process->pid();
    process->detach();
    EXPECT_TRUE(process->hasExited());
    process->kill(SIGKILL);  // no longer reaches the child
    process.reset();
    EXPECT_EQ(::kill(pid, 0), 0);  // still running without its handle

    ::kill(pid, SIGKILL);
    EXPECT_TRUE(pidGoneWithin(pid, std::chrono::seconds(10)));  // reaped, not left a zombie
}

}  // namespace
}  // namespace tessal
