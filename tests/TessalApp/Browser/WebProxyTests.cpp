#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TessalApp/Browser/TessalReaderProxy.h"
#include "TessalApp/Browser/TessalWebTabProxy.h"
#include "TessalCore/Web/TessalWebError.h"

namespace tessal::test {
namespace {

constexpr const char* kPublicAddress = "127.0.0.4";  // public for these tests
constexpr const char* kLocalAddress = "127.0.0.3";   // this machine's, not public

// A listener that counts the connections the kernel completed for it.
class Canary {
public:
    explicit Canary(const char* address) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &at.sin_addr);
        socklen_t length = sizeof at;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        EXPECT_EQ(::listen(fd_, 16), 0);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &length);
        port_ = ntohs(at.sin_port);
    }
    ~Canary() { ::close(fd_); }
    int port() const { return port_; }
    int connections() {
        while (true) {
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return count_;
            ::close(client);
            ++count_;
        }
    }

private:
    int fd_ = -1;
    int port_ = 0;
    int count_ = 0;
};

TessalWebHostResolution testResolution() {
    return {[](const std::string& host) -> std::vector<std::string> {
                if (host == "public.test") return {kPublicAddress};
                if (host == "router.test") return {kLocalAddress};
                if (host == "mixed.test") return {kPublicAddress, kLocalAddress};
                if (host.starts_with("127.")) return {host};
                throw TessalWebError(TessalWebError::Kind::unavailable);
            },
            [](const std::string& address) { return address == kPublicAddress; }};
}

int connectToProxy(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    return fd;
}

// The SOCKS5 reply's status for CONNECT `host`:`port`, or -1 when the proxy closed first.
int socksConnect(int proxyPort, const std::string& host, int port) {
    const int fd = connectToProxy(proxyPort);
    std::string request{5, 1, 0};
    TessalLoopbackProxy::sendAll(fd, request);
    int status = -1;
    if (TessalLoopbackProxy::receive(fd, 2) == std::string{5, 0}) {
        std::string connect{5, 1, 0, 3, static_cast<char>(host.size())};
        connect += host;
        connect += static_cast<char>(port >> 8);
        connect += static_cast<char>(port & 0xFF);
        TessalLoopbackProxy::sendAll(fd, connect);
        const std::string reply = TessalLoopbackProxy::receive(fd, 10);
        if (reply.size() == 10) status = static_cast<unsigned char>(reply[1]);
    }
    ::close(fd);
    return status;
}

TEST(WebTabProxy, ConnectsToThisMachineOrItsNetworkOnlyForAGrantedHost) {
    Canary publicSite(kPublicAddress);
    Canary local(kLocalAddress);
    Canary otherPort(kLocalAddress);
    auto grants = std::make_shared<TessalWebTabGrants>();
    TessalWebTabProxy proxy(grants, testResolution());
    struct Row {
        const char* host;
        bool grantFirst;
        int status;  // 0 connected, 2 not allowed, 4 unreachable
        int publicConnections;
        int localConnections;
        bool toOtherPort = false;
        // A public page's request for the host and port was refused just before.
        bool refusedFirst = false;
    };
    const std::vector<Row> rows = {
        {"public.test", false, 0, 1, 0},
        {"router.test", false, 2, 1, 0},
        {"ROUTER.test.", false, 2, 1, 0},
        {kLocalAddress, false, 2, 1, 0},
        // Every answer is judged: one local answer among public ones is local.
        {"mixed.test", false, 2, 1, 0},
        {"localhost", false, 2, 1, 0},
        {"nowhere.test", false, 4, 1, 0},
        // A page the user opened asked for it.
        {"router.test", true, 0, 1, 1},
        // Only on the port asked for: another port of the same host stays closed.
        {"router.test", false, 2, 1, 1, true},
        {kLocalAddress, true, 0, 1, 2},
        {kLocalAddress, false, 2, 1, 2, true},
        // The engine may connect for a public page's redirect hop to the user's site before
        // the request check refuses it: the refusal holds until the user's page asks again.
        {"router.test", false, 0, 1, 3},
        {"router.test", false, 2, 1, 3, false, true},
        {"router.test", false, 2, 1, 3},
        {kLocalAddress, false, 2, 1, 3, false, true},
        {"router.test", true, 0, 1, 4},
        {kLocalAddress, true, 0, 1, 5},
    };
    for (const auto& row : rows) {
        if (row.grantFirst) grants->grant(row.host, local.port());
        if (row.refusedFirst) grants->refuse(row.host, local.port());
        const bool toLocal = std::string(row.host) != "public.test";
        const int port = row.toOtherPort ? otherPort.port() : toLocal ? local.port() : publicSite.port();
        EXPECT_EQ(socksConnect(proxy.port(), row.host, port), row.status) << row.host;
        EXPECT_EQ(publicSite.connections(), row.publicConnections) << row.host;
        EXPECT_EQ(local.connections(), row.localConnections) << row.host;
        EXPECT_EQ(otherPort.connections(), 0) << row.host;
        // A refusal on this machine or its network is told apart from an unknown name.
        EXPECT_EQ(grants->wasRefusedHere(row.host), row.status == 2) << row.host;
    }
    // Found there, the name is no longer a public page's to ask for.
    EXPECT_FALSE(grants->admitsPublicRequest("router.test"));
    EXPECT_TRUE(grants->admitsPublicRequest("public.test"));
}

TEST(WebTabGrants, AGrantStillTakesAfterManyPublicNames) {
    TessalWebTabGrants grants;
    for (int i = 0; i < 5000; ++i)
        EXPECT_TRUE(grants.admitsConnection("site" + std::to_string(i) + ".test", 443, false));
    grants.grant("router.test", 80);
    EXPECT_FALSE(grants.admitsPublicRequest("router.test"));
    EXPECT_TRUE(grants.admitsConnection("router.test", 80, true));
    EXPECT_TRUE(grants.isLocalSite("router.test"));
}

// Whether a client in a child process gets any answer from the proxy at `port`.
bool childIsAnswered(int port) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<uint16_t>(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) ::_exit(2);
        const char request[] = "CONNECT public.test:443 HTTP/1.1\r\n\r\n\x05\x01";
        ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
        char byte = 0;
        ::_exit(::recv(fd, &byte, 1, 0) == 1 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(LoopbackProxy, ServesOnlyTheProcessesItWasStartedFor) {
    TessalWebTabProxy tabs(std::make_shared<TessalWebTabGrants>(), testResolution());
    // This process is the engine's: it is answered; another process of this account is not.
    EXPECT_EQ(socksConnect(tabs.port(), "nowhere.test", 443), 4);
    EXPECT_FALSE(childIsAnswered(tabs.port()));
    EXPECT_EQ(tabs.strangers(), 1);

    TessalReaderProxy reader(testResolution());
    EXPECT_FALSE(childIsAnswered(reader.port()));
    // The child runs in this process's group, as a browser's helpers run in the browser's.
    reader.serveGroup(::getpgrp());
    EXPECT_TRUE(childIsAnswered(reader.port()));
    EXPECT_EQ(reader.strangers(), 1);
}

}  // namespace
}  // namespace tessal::test
