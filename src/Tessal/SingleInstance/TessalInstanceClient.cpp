/*
 * Connects to the running application's socket, checks who is at the other end, sends the encoded
 * arguments and waits for the fixed reply. One deadline, set at the start, is shared by the
 * connection retries and the waits for sending and receiving, so a slow step leaves less time for
 * the next. Every failure comes back as text, and the socket is closed on each way out by its
 * owner object.
 */
#include "Tessal/SingleInstance/TessalInstanceClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "Tessal/SingleInstance/TessalInstanceProtocol.h"

namespace tessal {
namespace {

using Clock = std::chrono::steady_clock;

// Owns one descriptor and closes it at the end of its scope; -1 means none. Copying is deleted
// because two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int value) : value_(value) {}
    ~Descriptor() {
        if (value_ >= 0) ::close(value_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return value_; }
    void reset(int value) {
        if (value_ >= 0) ::close(value_);
        value_ = value;
    }

private:
    int value_;
};

// Never negative, because poll takes a negative timeout as "wait for ever".
int remainingMilliseconds(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool waitFor(int descriptor, short events, Clock::time_point deadline) {
    pollfd entry{descriptor, events, 0};
    for (;;) {
        // The time left is worked out again after a signal interrupts the wait, so interruptions
        // do not stretch the deadline. An error or a hang-up also counts as ready, and the send or
        // recv that follows reports it.
        const int ready = ::poll(&entry, 1, remainingMilliseconds(deadline));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

std::string failure(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

}  // namespace

std::string TessalInstanceClient::forward(const std::filesystem::path& socketPath,
                                          const std::vector<std::string>& arguments,
                                          std::chrono::milliseconds patience) {
    const auto deadline = Clock::now() + patience;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The ">=" leaves room for the closing zero copied below: with Linux's 108 bytes, 107
    // characters fit.
    if (socketPath.native().size() >= sizeof address.sun_path) return "the socket path is too long";
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.native().size() + 1);

    // The running application may still be starting: it holds the lock before it listens.
    Descriptor socket(-1);
    for (;;) {
        // Each try gets a new socket, since one whose connect failed is not reliably usable again;
        // reset closes the old one.
        socket.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (socket.get() < 0) return failure("socket");
        if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
        // No file yet and nobody listening are worth another try until the deadline; any other
        // error is final. At least one try is made even with no patience.
        if ((errno != ENOENT && errno != ECONNREFUSED) || remainingMilliseconds(deadline) == 0)
            return failure("connect");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // The socket folder is private, but the peer is checked as the server checks us.
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0) return failure("peer credentials");
    if (peer.uid != ::getuid()) return "the socket belongs to another user";

    const std::string message = instance_protocol::encode(arguments);
    if (message.size() > instance_protocol::maximumMessageBytes) return "the arguments are too long";
    std::size_t sent = 0;
    while (sent < message.size()) {
        if (!waitFor(socket.get(), POLLOUT, deadline)) return "the running application did not read the arguments";
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a signal that would end
        // this process. A send may take part of the message, so the loop goes on from what was
        // sent.
        const ssize_t written = ::send(socket.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return failure("send");
        }
        sent += static_cast<std::size_t>(written);
    }

    std::string answer;
    char buffer[16];
    while (answer.size() < instance_protocol::reply.size()) {
        if (!waitFor(socket.get(), POLLIN, deadline)) return "the running application did not answer";
        const ssize_t received = ::recv(socket.get(), buffer, sizeof buffer, 0);
        if (received < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return failure("receive");
        }
        // A peer that closes early leaves the answer short, and the comparison below then fails.
        if (received == 0) break;
        answer.append(buffer, static_cast<std::size_t>(received));
    }
    if (answer != instance_protocol::reply) return "the running application refused the arguments";
    return {};
}

}  // namespace tessal
