#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "Platform/SafeFile.h"
#include "Platform/SocketOwner.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

const std::string kTableHeader =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// The address, port and state go in already in the table's hex form. The uid is text rather than a
// number so that a row can also carry an owner that does not parse, such as "x1".
std::string tableRow(const std::string& address, const std::string& state, const std::string& uid, int inode) {
    return "   0: " + address + " 00000000:0000 " + state + " 00000000:00000000 00:00000000 00000000  " + uid +
           "        0 " + std::to_string(inode) + " 1 0000000000000000 100 0 0 10 0\n";
}

TEST(SocketOwner, FindsTheListenersThatReachTheLoopbackPort) {
    struct Case {
        std::string name;
        std::string tcp;
        std::string tcp6;
        std::vector<SocketListener> expected;
    };
    const std::vector<Case> cases{
        {"loopback listener", kTableHeader + tableRow("0100007F:2CAA", "0A", "1000", 11), kTableHeader, {{11, 1000}}},
        {"any address", kTableHeader + tableRow("00000000:2CAA", "0A", "998", 12), kTableHeader, {{12, 998}}},
        {"IPv6 any and mapped loopback",
         kTableHeader + tableRow("0100007F:2CAA", "0A", "1000", 11),
         kTableHeader + tableRow("00000000000000000000000000000000:2CAA", "0A", "1234", 13) +
             tableRow("0000000000000000FFFF00000100007F:2CAA", "0A", "1235", 14),
         {{11, 1000}, {13, 1234}, {14, 1235}}},
        {"IPv6 loopback does not reach 127.0.0.1",
         kTableHeader,
         kTableHeader + tableRow("00000000000000000000000001000000:2CAA", "0A", "1234", 15),
         {}},
        {"connected socket only", kTableHeader + tableRow("0100007F:2CAA", "01", "1234", 16), kTableHeader, {}},
        {"other port", kTableHeader + tableRow("0100007F:2CAB", "0A", "1234", 17), kTableHeader, {}},
        {"other address", kTableHeader + tableRow("0200007F:2CAA", "0A", "1234", 18), kTableHeader, {}},
        {"unreadable owner",
         kTableHeader + tableRow("0100007F:2CAA", "0A", "x1", 19),
         kTableHeader,
         {{19, std::nullopt}}},
        {"one socket, one entry",
         kTableHeader + tableRow("0100007F:2CAA", "0A", "1000", 20),
         kTableHeader + tableRow("00000000000000000000000000000000:2CAA", "0A", "1000", 20),
         {{20, 1000}}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // The comparison covers order too: entries from the IPv4 table come before those from the
        // IPv6 one. An inode found in both tables, like 20, is expected once, and an unreadable
        // uid keeps its entry with no owner.
        EXPECT_EQ(SocketOwner::loopbackListeners(item.tcp, item.tcp6, 11434), item.expected);
    }
}

TEST(SocketOwner, OwnListenerIsFoundInTheKernelTables) {
    // The descriptor stays open to the end of the test, since the lookups below need the socket to
    // exist.
    FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(socket);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the kernel picks a free one and the test cannot collide with
    // a service already running.
    ASSERT_EQ(::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    // Overwrites the address with the bound one, the only way to learn the port that was picked.
    ASSERT_EQ(::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length), 0);
    auto port = ntohs(address.sin_port);

    auto before = SocketOwner::loopbackListeners(port);
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->empty());  // bound, not yet listening

    ASSERT_EQ(::listen(socket.get(), 1), 0);
    auto listening = SocketOwner::loopbackListeners(port);
    ASSERT_TRUE(listening);
    ASSERT_EQ(listening->size(), 1u);
    // The test created the socket itself, so its owner has to be the user running the test.
    EXPECT_EQ(listening->front().owner, ::getuid());
    EXPECT_NE(listening->front().inode, 0u);
}

// The kernel's socket diagnostics name the same listeners, with the same owners, as its
// socket tables: a listener on loopback, on every IPv4 address and a dual-stack one on
// every address, and none for a socket on another loopback address.
TEST(SocketOwner, TheDiagnosticsAgreeWithTheSocketTables) {
    const struct {
        const char* name;
        int family;
        const char* address;
        bool reached;
    } cases[] = {
        {"loopback", AF_INET, "127.0.0.1", true},
        {"every IPv4 address", AF_INET, "0.0.0.0", true},
        {"another loopback address", AF_INET, "127.0.0.2", false},
        {"every address, dual-stack", AF_INET6, "::", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        FileDescriptor socket(::socket(row.family, SOCK_STREAM | SOCK_CLOEXEC, 0));
        // Only the IPv6 row may be skipped; an IPv4 socket that cannot be made fails the test on
        // the next line.
        if (!socket && row.family == AF_INET6) continue;  // no IPv6 here
        ASSERT_TRUE(socket);
        // Large enough for either family, and zeroed so that the port is left for the kernel to
        // choose.
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (row.family == AF_INET) {
            auto& address = reinterpret_cast<sockaddr_in&>(storage);
            address.sin_family = AF_INET;
            ASSERT_EQ(::inet_pton(AF_INET, row.address, &address.sin_addr), 1);
            length = sizeof address;
        } else {
            auto& address = reinterpret_cast<sockaddr_in6&>(storage);
            address.sin6_family = AF_INET6;
            ASSERT_EQ(::inet_pton(AF_INET6, row.address, &address.sin6_addr), 1);
            // With the IPv6-only option off, a socket on :: also takes IPv4 connections, so it
            // counts as reaching 127.0.0.1. Linux accepts the change only before the bind.
            const int dualStack = 0;
            ::setsockopt(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, &dualStack, sizeof dualStack);
            length = sizeof address;
        }
        if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&storage), length) != 0 && row.family == AF_INET6)
            continue;  // IPv6 disabled
        ASSERT_EQ(::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&storage), &length), 0);
        ASSERT_EQ(::listen(socket.get(), 1), 0);
        // The port sits in a family-specific structure and in network byte order, so it is read
        // through the matching type and converted.
        const auto port = ntohs(row.family == AF_INET ? reinterpret_cast<sockaddr_in&>(storage).sin_port
                                                      : reinterpret_cast<sockaddr_in6&>(storage).sin6_port);

        const auto asked = SocketOwner::loopbackListeners(port);
        ASSERT_TRUE(asked);
        // A machine without IPv6 has no IPv6 table.
        const std::string tcp6 =
            std::filesystem::exists("/proc/net/tcp6") ? test::readFile("/proc/net/tcp6") : std::string();
        // The dual-stack socket is listed only in the IPv6 table, so reading the IPv4 one alone
        // would miss it.
        const auto read = SocketOwner::loopbackListeners(test::readFile("/proc/net/tcp"), tcp6, port);
        EXPECT_EQ(*asked, read);
        // Comparing the two answers is not enough, as both could be empty; the expected count
        // rules that out for the rows that are reached.
        ASSERT_EQ(asked->size(), row.reached ? 1u : 0u);
        if (row.reached) EXPECT_EQ(asked->front().owner, ::getuid());
    }
}

}  // namespace
}  // namespace tessal
