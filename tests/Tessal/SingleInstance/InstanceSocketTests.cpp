/*
 * Exercises the hand-over of start arguments from a second process to the running one across a
 * Unix socket. The server lives on the test's thread and works from its event loop, so every
 * client runs on another thread while the test pumps events until that client is done. Accepted
 * messages end up in `received`, one entry per start. Some tests use the real client; others write
 * raw bytes, to send what the client would not send or to get past its own checks.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include "Tessal/SingleInstance/TessalInstanceClient.h"
#include "Tessal/SingleInstance/TessalInstanceProtocol.h"
#include "Tessal/SingleInstance/TessalInstanceServer.h"
#include "Tessal/Support/ShellTestSupport.h"

namespace tessal::test {
namespace {

using std::chrono::milliseconds;

// Each test calls listen() itself, so it can prepare the socket's path beforehand or leave the
// server off.
class InstanceSocket : public ::testing::Test {
protected:
    void SetUp() override {
        ensureGuiApplication();
        QObject::connect(&server, &TessalInstanceServer::argumentsReceived,
                         [this](const QStringList& arguments) { received.push_back(arguments); });
    }

    // Runs the client on a thread while this one serves the event loop.
    std::string forward(const std::vector<std::string>& arguments, milliseconds patience = milliseconds(3000)) {
        // Calling the client directly would block the thread the server needs for its answer, and
        // the call would run into its timeout. The arguments are copied into the task.
        auto result = std::async(std::launch::async, [this, arguments, patience] {
            return TessalInstanceClient::forward(socket, arguments, patience);
        });
        // Waiting for zero milliseconds only asks whether the client is done, so the event loop
        // keeps turning.
        processEventsUntil([&result] { return result.wait_for(milliseconds(0)) == std::future_status::ready; });
        return result.get();
    }
    // Sends raw bytes and returns what comes back before the server closes.
    static std::string rawExchange(const std::filesystem::path& path, const std::string& bytes) {
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        std::string answer;
        // A failed connection leaves the answer empty, just like a server that closes without
        // replying.
        if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            (void)::send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            char buffer[64];
            ssize_t received;
            // Reads until the server closes (0) or an error occurs (-1), so an answer that arrives
            // in pieces is put together.
            while ((received = ::recv(descriptor, buffer, sizeof buffer, 0)) > 0)
                answer.append(buffer, static_cast<std::size_t>(received));
        }
        ::close(descriptor);
        return answer;
    }
    // Like forward(), but with bytes of the test's choosing and the server's literal answer as the
    // result.
    std::string exchange(const std::string& bytes) {
        auto result = std::async(std::launch::async, [this, bytes] { return rawExchange(socket, bytes); });
        processEventsUntil([&result] { return result.wait_for(milliseconds(0)) == std::future_status::ready; });
        return result.get();
    }

    // The order matters: the socket's path is built from the folder, and the server ends before
    // the folder that holds its socket is removed.
    TemporaryDirectory folder;
    std::filesystem::path socket = instance_protocol::socketPath(folder.path(), "/home/someone/.local/share/TessalAI");
    TessalInstanceServer server;
    std::vector<QStringList> received;
};

TEST_F(InstanceSocket, ALaterStartHandsItsArgumentsToTheRunningOne) {
    ASSERT_EQ(server.listen(socket), "");
    const std::vector<std::string> arguments = {"tessal://chat/6F9619FF-8B86-D011-B42D-00C04FC964FF", "", "<img src=x>",
                                                "line\nbreak", std::string("bad\xff", 4)};
    EXPECT_EQ(forward(arguments), "");
    ASSERT_EQ(received.size(), 1u);
    // The empty argument, the markup and the line break arrive unchanged. The byte 0xFF cannot
    // occur in UTF-8, so "bad\xff" arrives with the replacement character U+FFFD in its place.
    EXPECT_EQ(received[0], (QStringList{"tessal://chat/6F9619FF-8B86-D011-B42D-00C04FC964FF", "", "<img src=x>",
                                        "line\nbreak", QStringLiteral("bad\uFFFD")}));
}

TEST_F(InstanceSocket, TheSocketIsNamedAfterTheStorageRootAndReplacesALeftOverFile) {
    EXPECT_NE(instance_protocol::socketPath(folder.path(), "/a/TessalAI"),
              instance_protocol::socketPath(folder.path(), "/b/TessalAI"));
    // Binding a Unix socket fails when its path already exists, so listen() has to remove this
    // file first.
    writeFile(socket, "left over by an ended process");
    ASSERT_EQ(server.listen(socket), "");
    EXPECT_EQ(forward({}), "");
    // A start without arguments is still delivered, as an empty list.
    EXPECT_EQ(received.size(), 1u);
    server.close();
    EXPECT_FALSE(std::filesystem::exists(socket));
}

// A flood that uses up the descriptors makes an accept fail, which closes the server and
// removes its file; it listens again once descriptors are free, and a later start reaches it.
TEST_F(InstanceSocket, ListensAgainAfterAnAcceptFailed) {
    ASSERT_EQ(server.listen(socket), "");
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    std::vector<int> flood;
    {
        rlimit tight = before;
        // Counts the open descriptors and leaves room for just a few more: with 30 entries listed,
        // the soft limit becomes 34. Only the soft limit is lowered, which is why it can be raised
        // again afterwards.
        tight.rlim_cur = static_cast<rlim_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                           std::filesystem::directory_iterator{})) +
                         4;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket.c_str());
        // Opens sockets until none is left and keeps them all open. The server shares this process
        // and its limit, so its accept finds no free descriptor.
        for (int descriptor; (descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) >= 0;) {
            flood.push_back(descriptor);
            (void)::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        // The server acts only while events are processed; the vanished file is the sign that it
        // has closed.
        processEventsUntil([this] { return !std::filesystem::exists(socket); }, 5000);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the flood did not stop the server";
    for (const int descriptor : flood) ::close(descriptor);
    // Nothing calls listen() here: the server has to come back by itself within ten seconds.
    EXPECT_TRUE(processEventsUntil([this] { return std::filesystem::exists(socket); }, 10000));
    EXPECT_EQ(forward({"again"}), "");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], QStringList{"again"});
}

TEST_F(InstanceSocket, RefusesWhatIsNotAListOfArguments) {
    ASSERT_EQ(server.listen(socket), "");
    // An object instead of a list, a list of numbers instead of strings, text that is not JSON,
    // and a message ten bytes over the maximum that never ends its line.
    const std::vector<std::string> messages = {
        "{\"not\": \"a list\"}\n",
        "[1, 2]\n",
        "not json\n",
        std::string(instance_protocol::maximumMessageBytes + 10, 'a'),
    };
    for (const auto& message : messages) EXPECT_EQ(exchange(message), "") << message.substr(0, 40);
    EXPECT_TRUE(received.empty());
    // The refusals must not have stopped the server: a valid list on a new connection still gets
    // the reply.
    EXPECT_EQ(exchange("[\"fine\"]\n"), instance_protocol::reply);
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(InstanceSocket, AClientWithoutARunningApplicationGivesUp) {
    // No listen() came before, so there is nothing to connect to, and the client returns a reason
    // once its 200 ms are over.
    const std::string failure = TessalInstanceClient::forward(socket, {"x"}, milliseconds(200));
    EXPECT_FALSE(failure.empty());
}

TEST_F(InstanceSocket, RefusesAnotherUser) {
    if (::getuid() != 0) GTEST_SKIP() << "only the superuser can connect as another user";
    ASSERT_EQ(server.listen(socket), "");
    // The folder lets the other user reach the socket, so that only the peer check stands.
    ::chmod(folder.path().c_str(), 0777);
    ::chmod(socket.c_str(), 0777);
    auto child = std::async(std::launch::async, [this] {
        // The switch of user happens in a child process, because the test itself could not go back
        // to being the superuser.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The group goes first: after setuid() the process would no longer have the right to
            // change it. Exit code 3 keeps a failed switch apart from the outcomes below.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
            // Raw bytes: the client itself would refuse a socket of another user.
            ::_exit(rawExchange(socket, "[\"intruder\"]\n") == instance_protocol::reply ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    });
    processEventsUntil([&child] { return child.wait_for(milliseconds(0)) == std::future_status::ready; });
    const int status = child.get();
    ASSERT_TRUE(WIFEXITED(status));
    // The child exits with 0 if it got the reply, 1 if it did not and 3 if it could not change its
    // user, so only 1 shows a refusal.
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the other user's arguments must not be taken";
    EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace tessal::test
