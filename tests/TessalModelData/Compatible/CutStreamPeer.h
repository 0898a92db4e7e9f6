#pragma once

// A loopback HTTP peer on raw sockets for the ways a streamed answer can break that
// cpp-httplib cannot script: every request is answered with status 200 and the given
// bytes as one chunk of a chunked body, and then the body is ended properly, the
// connection is closed without the last chunk, or the connection is reset. Use
// CloudScriptedPeer for everything else.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace tessal::test {

class CutStreamPeer {
public:
    enum class Ending {
        finished,  // the last chunk follows, the body is complete
        closed,    // the connection is closed before the last chunk
        reset,     // the connection is reset before the last chunk
    };

    CutStreamPeer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection < 0) return;  // the listener was shut down
                serve(connection);
            }
        });
    }

    ~CutStreamPeer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }

    CutStreamPeer(const CutStreamPeer&) = delete;
    CutStreamPeer& operator=(const CutStreamPeer&) = delete;

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // The answer to every later request.
    void answer(std::string bytes, Ending ending) {
        std::lock_guard lock(mutex_);
        bytes_ = std::move(bytes);
        ending_ = ending;
    }

    std::size_t requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    // Reads the whole request first, so that nothing unread turns a close into a reset.
    static bool readRequest(int connection) {
        std::string received;
        char buffer[4096];
        std::size_t headEnd = std::string::npos;
        while (headEnd == std::string::npos) {
            ssize_t count = ::read(connection, buffer, sizeof buffer);
            if (count <= 0) return false;
            received.append(buffer, static_cast<std::size_t>(count));
            headEnd = received.find("\r\n\r\n");
        }
        std::size_t bodyLength = 0;
        std::string head = received.substr(0, headEnd);
        for (char& c : head) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        auto field = head.find("\r\ncontent-length:");
        if (field != std::string::npos) bodyLength = std::stoul(head.substr(field + 17));
        while (received.size() < headEnd + 4 + bodyLength) {
            ssize_t count = ::read(connection, buffer, sizeof buffer);
            if (count <= 0) return false;
            received.append(buffer, static_cast<std::size_t>(count));
        }
        return true;
    }

    static void writeAll(int connection, const std::string& bytes) {
        std::size_t written = 0;
        while (written < bytes.size()) {
            ssize_t count = ::send(connection, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
            if (count <= 0) return;
            written += static_cast<std::size_t>(count);
        }
    }

    void serve(int connection) {
        std::string bytes;
        Ending ending;
        {
            std::lock_guard lock(mutex_);
            bytes = bytes_;
            ending = ending_;
            ++requests_;
        }
        if (readRequest(connection)) {
            std::string reply =
                "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n"
                "Connection: close\r\n\r\n";
            if (!bytes.empty()) {
                char size[32];
                std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
                reply += size + bytes + "\r\n";
            }
            if (ending == Ending::finished) reply += "0\r\n\r\n";
            writeAll(connection, reply);
            if (ending == Ending::reset) {
                // Closing with a zero linger time sends a reset instead of the orderly end.
                linger abort{1, 0};
                ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            }
        }
        ::close(connection);
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::string bytes_;
    Ending ending_ = Ending::finished;
    std::size_t requests_ = 0;
};

}  // namespace tessal::test
