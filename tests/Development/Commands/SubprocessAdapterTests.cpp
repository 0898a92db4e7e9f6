/*
 * Starts real child processes and checks what comes back through their pipes, exit codes and
 * errors. Each test fills an options object, spawns from it, then drains the output or waits for
 * the exit. Unix tools such as sh and sleep play the child, so the checks cover the operating
 * system's behaviour and not a stub.
 */
#include <signal.h>
#include <unistd.h>

#include <stop_token>

#include <gtest/gtest.h>

#include "Platform/SafeFile.h"
#include "Platform/Subprocess.h"

namespace tessal {
namespace {

// Blocks until end of file, which comes only when each process holding the write end has closed
// it. A read error also ends the loop, and the bytes so far are returned.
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

TEST(Subprocess, PipesAllThreeStreamsWithAFixedEnvironment) {
    SubprocessOptions options;
    options.executable = "/usr/bin/python3";
    options.arguments = {"-c",
                         "import os, sys; data = sys.stdin.read(); sys.stdout.write(data.upper()); "
                         "sys.stderr.write(os.environ.get('ONLY', '') + ':' + str('HOME' in os.environ) + ':' + os.getcwd())"};
    options.environment = std::vector<std::string>{"ONLY=1"};
    options.workingDirectory = "/usr";
    options.standardInput = SubprocessOptions::Stream::pipe;
    options.standardError = SubprocessOptions::Stream::pipe;
    auto process = Subprocess::spawn(options);
    safe_file::writeAll(process->standardInput(), "hello");
    // The child's sys.stdin.read() returns only at end of file, so without this close both sides
    // would wait for each other.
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
    // A death by signal is reported the shell's way: SIGKILL is 9, so the expected code is 137.
    EXPECT_EQ(Subprocess::exitCode(process->wait()), 128 + SIGKILL);
    EXPECT_TRUE(process->hasExited());
    // The background sleep was in the group too: nothing holds the output open any more.
    EXPECT_EQ(readAll(process->standardOutput()), "");
    process->kill(SIGKILL);
    // A second wait returns the remembered status.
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

}  // namespace
}  // namespace tessal
