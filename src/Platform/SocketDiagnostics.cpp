/*
 * Builds and sends netlink requests for TCP sockets, and reads /proc files into text that can be
 * split into fields. A caller opens a socket, narrows the result of tcpRequest, sends it and
 * receives the answer itself. Where that fails, readProcFile and fields serve the fallback over
 * the tables.
 */
#include "Platform/SocketDiagnostics.h"

#include <fcntl.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace tessal::socket_diagnostics {
namespace {

// The tables grow with the number of sockets; this is far beyond any desktop's.
constexpr std::size_t kMaximumTableBytes = 64 * 1024 * 1024;

}  // namespace

Request tcpRequest(int family, unsigned short flags) {
    // Everything not set below stays zero, the state mask included, so the caller fills in
    // idiag_states and any ends it wants matched.
    Request message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = flags;
    message.request.sdiag_family = static_cast<__u8>(family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    return message;
}

FileDescriptor open() { return FileDescriptor(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)); }

bool send(const FileDescriptor& socket, const Request& request) {
    // A zero nl_pid addresses the kernel itself.
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent = 0;
    do {
        sent = ::sendto(socket.get(), &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel),
                        sizeof kernel);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(sizeof request);
}

std::optional<std::string> readProcFile(const char* path) {
    FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
    if (!file) return std::nullopt;
    std::string text;
    char buffer[65536];
    while (true) {
        ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) return text;
        // Tested before appending, so the text stays within 67,108,864 bytes; a longer file gives
        // none, not a truncated table.
        if (text.size() + static_cast<std::size_t>(count) > kMaximumTableBytes) return std::nullopt;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

// The views point into `line`, whose text must outlive them. Runs of separators give no empty
// fields: " 0:  A B " yields "0:", "A" and "B".
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> result;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) result.push_back(line.substr(start, i - start));
    }
    return result;
}

}  // namespace tessal::socket_diagnostics
