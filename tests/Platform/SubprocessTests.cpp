/*
 * Runs real programs through Subprocess and checks what comes back: stream contents, exit codes,
 * spawn errors and captured runs. Some tests drive the process by hand with wait, kill and its
 * descriptors; others give it to capture, which returns the output, the exit code and flags for a
 * time-out, a stop or truncation. Tests about leftover processes hand a Witness pipe to the child,
 * drop the parent's write end after the spawn and take end of file as proof that the group is
 * gone.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include "Platform/SafeFile.h"
#include "Platform/Subprocess.h"

namespace tessal {
namespace {

// Returns once every holder of the write end has closed it; a read error ends the loop just as end
// of file does.
std::string readAll(int fd) {
    std::string bytes;
    char buffer[4096];
    while (true) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

// A pipe whose write end is handed to the child as descriptor 3: every process of the
// run inherits it, so its read end reports end of file only once all of them are gone.
class Witness {
public:
    // Both ends are close-on-exec, so a child gets the write end through extraDescriptors and not
    // by plain inheritance.
    Witness() {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        read_ = FileDescriptor(fds[0]);
        write_ = FileDescriptor(fds[1]);
    }
    // Lends the number while the Witness keeps ownership, so the order is handTo, spawn, then
    // parentDone.
    void handTo(SubprocessOptions& options) { options.extraDescriptors = {write_.get()}; }
    // Without this the parent's own copy would keep the pipe open and everyHolderEnded would run
    // into its bound.
    void parentDone() { write_.reset(); }

    // True once nothing holds the write end any more; the bound only keeps a failure
    // from hanging the suite.
    bool everyHolderEnded() {
        pollfd entry{read_.get(), POLLIN, 0};
        // A hang-up is reported although just POLLIN was asked for, so poll gives 1 when the last
        // writer goes; 0 means the 60 seconds ran out.
        if (::poll(&entry, 1, 60000) != 1) return false;
        char byte;
        return ::read(read_.get(), &byte, 1) == 0;
    }

private:
    FileDescriptor read_;
    FileDescriptor write_;
};

// ECHILD means the pid is no longer a child to wait for, so its status was already collected. A
// child still running gives 0 because of WNOHANG, and so does an ended one nobody waited for,
// which this call then reaps itself.
bool isReaped(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG) != 0 && errno == ECHILD;
}

SubprocessOptions shell(const std::string& script) {
    SubprocessOptions options;
    options.executable = "/bin/sh";
    options.arguments = {"-c", script};
    return options;
}

TEST(Subprocess, PipesAllThreeStreamsWithAFixedEnvironment) {
    SubprocessOptions options;
    options.executable = "/usr/bin/python3";
    options.arguments = {
        "-c",
        "import os, sys; data = sys.stdin.read(); sys.stdout.write(data.upper()); "
        "sys.stderr.write(os.environ.get('ONLY', '') + ':' + str('HOME' in os.environ) + ':' + os.getcwd())"};
    // This list is the child's whole environment, so the script finds ONLY but no HOME.
    options.environment = std::vector<std::string>{"ONLY=1"};
    options.workingDirectory = "/usr";
    options.standardInput = SubprocessOptions::Stream::pipe;
    options.standardError = SubprocessOptions::Stream::pipe;
    auto process = Subprocess::spawn(options);
    safe_file::writeAll(process->standardInput(), "hello");
    // The script reads its input to end of file before it prints; left open, the pipe would block
    // both the child and the reads below.
    process->closeStandardInput();
    EXPECT_EQ(readAll(process->standardOutput()), "HELLO");
    EXPECT_EQ(readAll(process->standardError()), "1:False:/usr");
    EXPECT_EQ(Subprocess::exitCode(process->wait()), 0);
}

TEST(Subprocess, KillReachesTheGroupAndIsHarmlessAfterTheReap) {
    SubprocessOptions options;
    options.executable = "/bin/sh";
    options.arguments = {"-c", "sleep 300 & sleep 300"};
    auto process = Subprocess::spawn(options);
    EXPECT_FALSE(process->hasExited());
    process->kill(SIGKILL);
    // A death by signal is reported the way a shell does it, as 128 plus the signal number: 137
    // for SIGKILL.
    EXPECT_EQ(Subprocess::exitCode(process->wait()), 128 + SIGKILL);
    EXPECT_TRUE(process->hasExited());
    // The background sleep was in the group too: nothing holds the output open any more.
    EXPECT_EQ(readAll(process->standardOutput()), "");
    // The child has been reaped and its pid may belong to another process by now, so this kill
    // must do nothing; the next wait gives the same status again.
    process->kill(SIGKILL);
    EXPECT_EQ(Subprocess::exitCode(process->wait()), 128 + SIGKILL);
}

TEST(Subprocess, StoppingTheTokenKillsTheChild) {
    SubprocessOptions options;
    options.executable = "/bin/sleep";
    options.arguments = {"300"};
    auto process = Subprocess::spawn(options);
    std::stop_source stop;
    auto guard = process->killWhenStopped(stop.get_token());
    stop.request_stop();
    // Nothing here calls kill, so 137 shows that the stop request did.
    EXPECT_EQ(Subprocess::exitCode(process->wait()), 128 + SIGKILL);
}

TEST(Subprocess, SpawnFailureNamesTheError) {
    SubprocessOptions options;
    options.executable = "/nonexistent/program";
    try {
        Subprocess::spawn(options);
        FAIL() << "spawned";
    } catch (const SubprocessError& error) {
        EXPECT_EQ(error.kind(), SubprocessError::Kind::spawnFailed);
        EXPECT_EQ(error.code(), ENOENT);
    }
}

TEST(SubprocessCapture, EndsWithTheChildAndReapsIt) {
    auto process = Subprocess::spawn(shell("echo out; echo err >&2; exit 3"));
    pid_t pid = process->pid();
    std::string chunks;
    CaptureOptions capture;
    capture.onOutput = [&](std::string_view chunk) { chunks += chunk; };
    // No wait follows, because capture collects the exit status itself; isReaped confirms it
    // below.
    auto run = process->capture(capture);
    EXPECT_EQ(run.output, "out\nerr\n");
    EXPECT_EQ(chunks, run.output);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_FALSE(run.timedOut || run.stopped || run.truncated);
    EXPECT_TRUE(isReaped(pid));
}

TEST(SubprocessCapture, KeepsTheFirstBytesAndSaysItTruncated) {
    std::string expected;
    for (int i = 1; i <= 3000; ++i) expected += std::to_string(i) + "\n";
    CaptureOptions capture;
    // The full output is 13893 bytes. Since 333 does not divide 5000, fifteen full reads give 4995
    // bytes and the next one has to be cut to 5, for onOutput as well as for the result.
    capture.outputLimit = 5000;
    capture.readSize = 333;
    std::string chunks;
    capture.onOutput = [&](std::string_view chunk) { chunks += chunk; };
    auto run = Subprocess::run(shell("seq 1 3000"), capture);
    EXPECT_EQ(run.output, expected.substr(0, 5000));
    EXPECT_EQ(chunks, run.output);
    EXPECT_TRUE(run.truncated);
    EXPECT_EQ(run.exitCode, 0);

    // A limit equal to the output's size is not truncation; that takes at least one byte more.
    capture.outputLimit = expected.size();
    auto exact = Subprocess::run(shell("seq 1 3000"), capture);
    EXPECT_EQ(exact.output, expected);
    EXPECT_FALSE(exact.truncated);
}

TEST(SubprocessCapture, TimeOutKillsTheWholeGroupGrandchildrenIncluded) {
    Witness witness;
    // Killing the shell alone would leave its sleeps holding descriptor 3, and everyHolderEnded
    // would return false after its bound.
    auto options = shell("sh -c 'sleep 300' & sleep 300");
    witness.handTo(options);
    auto process = Subprocess::spawn(options);
    witness.parentDone();
    pid_t pid = process->pid();
    CaptureOptions capture;
    capture.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    auto run = process->capture(capture);
    EXPECT_TRUE(run.timedOut);
    EXPECT_FALSE(run.stopped);
    EXPECT_EQ(run.exitCode, 128 + SIGKILL);
    EXPECT_TRUE(isReaped(pid));
    EXPECT_TRUE(witness.everyHolderEnded());
}

TEST(SubprocessCapture, ABackgroundChildHoldingTheOutputRunsUntilTheDeadline) {
    CaptureOptions capture;
    capture.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // The shell exits right after the echo, but the sleep inherited its output pipe, so end of
    // file does not come before the deadline. What was read until then is kept.
    auto run = Subprocess::run(shell("sleep 300 & echo started"), capture);
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.output, "started\n");
}

TEST(SubprocessCapture, WhatTheChildLeftBehindIsKilledWhenItEnds) {
    Witness witness;
    // With its streams sent to /dev/null the sleep does not hold the output open, so the run ends
    // normally with the shell. It still holds descriptor 3, which makes the last check depend on
    // the rest of the group being killed.
    auto options = shell("sleep 300 > /dev/null 2>&1 & echo done");
    witness.handTo(options);
    auto process = Subprocess::spawn(options);
    witness.parentDone();
    auto run = process->capture({});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "done\n");
    EXPECT_TRUE(witness.everyHolderEnded());
}

TEST(SubprocessCapture, StoppingTheTokenEndsTheRunAndTheGroup) {
    Witness witness;
    auto options = shell("sh -c 'sleep 300' & echo ready; sleep 300");
    witness.handTo(options);
    auto process = Subprocess::spawn(options);
    witness.parentDone();
    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable changed;
    bool ready = false;
    CaptureOptions capture;
    capture.stop = stop.get_token();
    capture.onOutput = [&](std::string_view) {
        std::lock_guard lock(mutex);
        ready = true;
        changed.notify_all();
    };
    SubprocessRun run;
    std::thread capturing([&] { run = process->capture(capture); });
    {
        std::unique_lock lock(mutex);
        // Output proves that the child is running and the capture is reading before the stop is
        // requested. The predicate covers a notification that came before this wait.
        changed.wait(lock, [&] { return ready; });
    }
    stop.request_stop();
    // The other thread writes run, so it may be read only after the join.
    capturing.join();
    EXPECT_TRUE(run.stopped);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 128 + SIGKILL);
    EXPECT_TRUE(witness.everyHolderEnded());

    // A token stopped before the capture ends it at once.
    auto early = Subprocess::spawn(shell("sleep 300"));
    CaptureOptions stopped;
    stopped.stop = stop.get_token();
    EXPECT_TRUE(early->capture(stopped).stopped);
}

TEST(SubprocessCapture, ExtraDescriptorsArriveInOrderAndNothingElseLeaks) {
    int first[2], second[2];
    ASSERT_EQ(::pipe2(first, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(second, O_CLOEXEC), 0);
    FileDescriptor firstRead(first[0]), firstWrite(first[1]), secondRead(second[0]), secondWrite(second[1]);
    auto options = shell("echo one >&3; echo two >&4; ls /proc/self/fd | sort -n | tr '\\n' ' '");
    // In reverse order of their numbers, so that placing one could overwrite the other.
    options.extraDescriptors = {secondWrite.get(), firstWrite.get()};
    auto run = Subprocess::run(options);
    // While the parent holds these write ends, readAll would not see end of file.
    secondWrite.reset();
    firstWrite.reset();
    // The first entry of the list becomes descriptor 3 and the next one 4, so "one" comes out of
    // the second pipe.
    EXPECT_EQ(readAll(secondRead.get()), "one\n");
    EXPECT_EQ(readAll(firstRead.get()), "two\n");
    // 0-2, the two passed on, and the listing's own descriptor.
    EXPECT_EQ(run.output, "0 1 2 3 4 5 ");
}

}  // namespace
}  // namespace tessal

namespace tessal {
namespace {

TEST(Subprocess, WritingToAChildThatHasGoneFailsInsteadOfEndingTheProcess) {
    SubprocessOptions options;
    options.executable = "/bin/true";
    options.standardInput = SubprocessOptions::Stream::pipe;
    options.standardOutput = SubprocessOptions::Stream::null;
    auto child = Subprocess::spawn(options);
    FileDescriptor input = child->takeStandardInput();
    ASSERT_TRUE(input);
    EXPECT_FALSE(child->standardInput() >= 0);
    // Waiting first ensures the reader is gone; before that, the write could still land in the
    // pipe's buffer and succeed.
    child->wait();
    errno = 0;
    // By default SIGPIPE ends a process that writes to a pipe without readers, so getting an error
    // back shows that the signal is held off.
    EXPECT_EQ(::write(input.get(), "x\n", 2), -1);
    EXPECT_EQ(errno, EPIPE);
}

}  // namespace
}  // namespace tessal
