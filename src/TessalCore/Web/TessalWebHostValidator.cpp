/*
 * Resolves a host name and accepts it only if every address found may be used. validate runs the
 * resolver on a thread of its own, so that a cancelled task need not wait for a slow lookup, then
 * puts each address to the resolution's isAllowed. TessalWebHostResolution::system supplies the
 * pair of functions: the system resolver and the public address test, which debug builds can
 * extend with a table from the environment. Failed lookups surface as `unavailable`, refused
 * addresses as `unsafeURL`.
 */
#include "TessalCore/Web/TessalWebHostValidator.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>

#include "Platform/Error.h"
#include "Platform/Immortal.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalCore/Web/TessalWebError.h"

namespace tessal {

#ifndef NDEBUG
namespace {

// Test builds only: TESSAL_TEST_PUBLIC_HOSTS="name=address ..." lets a window test stand
// a loopback site in for public hosts, through every web access of the application.
std::map<std::string, std::string> testPublicHosts() {
    std::map<std::string, std::string> hosts;
    const char* value = std::getenv("TESSAL_TEST_PUBLIC_HOSTS");
    if (!value) return hosts;
    for (const auto& entry : text::split(value, " ")) {
        // Names are stored in lower case; entries without "=" or without a name are skipped, and a
        // repeated name keeps its last address.
        const auto equals = entry.find('=');
        if (equals != std::string::npos && equals > 0)
            hosts[text::lowercased(entry.substr(0, equals))] = entry.substr(equals + 1);
    }
    return hosts;
}

}  // namespace
#endif

TessalWebHostResolution TessalWebHostResolution::system() {
#ifndef NDEBUG
    // Read once, on the first call; later changes to the variable have no effect. Being static,
    // the table can be used by the lambdas after this call returns, without a capture.
    static const auto& hosts = immortal(testPublicHosts);
    if (!hosts.empty())
        return {[](const std::string& host) {
                    if (auto found = hosts.find(host); found != hosts.end())
                        return std::vector<std::string>{found->second};
                    return TessalWebHostValidator::resolvedAddresses(host);
                },
                [](const std::string& address) {
                    // Compared as text, which works because the resolver above hands out the
                    // table's own spelling.
                    return TessalWebHostValidator::isPublicAddress(address) ||
                           std::any_of(hosts.begin(), hosts.end(),
                                       [&](const auto& entry) { return entry.second == address; });
                }};
#endif
    return {TessalWebHostValidator::resolvedAddresses,
            [](const std::string& address) { return TessalWebHostValidator::isPublicAddress(address); }};
}

namespace TessalWebHostValidator {
namespace {

// What the resolving thread hands back; shared so a waiter that gave up leaves it behind.
struct PendingResolution {
    // Guards the three results below; the resolving thread sets them under one lock, so a waiter
    // that sees `done` sees the others complete.
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    std::vector<std::string> addresses;
    std::exception_ptr error;
};

std::vector<std::string> resolveAwayFromCaller(const std::string& host, const TessalWebHostResolution& resolution) {
    auto pending = std::make_shared<PendingResolution>();
    std::thread resolver;
    try {
        // Everything is captured by value: after a cancellation the caller's references may be
        // gone while the lookup still runs.
        resolver = std::thread([pending, resolve = resolution.resolve, host] {
            std::vector<std::string> addresses;
            std::exception_ptr error;
            // An exception leaving a thread's function would end the process, so it is carried
            // over and rethrown in the waiter. The lookup runs before the lock is taken, leaving
            // the mutex free meanwhile.
            try {
                addresses = resolve(host);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(pending->mutex);
            pending->addresses = std::move(addresses);
            pending->error = error;
            pending->done = true;
            pending->ready.notify_all();
        });
    } catch (const std::system_error&) {
        throw TessalWebError(TessalWebError::Kind::unavailable);
    }
    // The waiter may give up first; the thread then finishes on its own.
    resolver.detach();

    std::stop_token token = task::currentStopToken();
    // Must be created before `lock`: if stop was already requested, the callback runs right here
    // and takes the mutex itself. Being destroyed after `lock` matters too, since its destructor
    // waits for a running callback that may need the mutex. Locking before the notification keeps
    // it from falling between the waiter's test and its sleep.
    std::stop_callback wake(token, [&pending] {
        std::lock_guard inner(pending->mutex);
        pending->ready.notify_all();
    });
    std::unique_lock lock(pending->mutex);
    pending->ready.wait(lock, [&] { return pending->done || token.stop_requested(); });
    // A finished lookup wins over a stop request here; validate checks for cancellation again
    // afterwards.
    if (!pending->done) throw CancellationError();
    if (pending->error) std::rethrow_exception(pending->error);
    return pending->addresses;
}

}  // namespace

std::vector<std::string> validate(const std::string& host, const TessalWebHostResolution& resolution) {
    task::checkCancellation();
    std::vector<std::string> addresses = resolveAwayFromCaller(host, resolution);
    task::checkCancellation();
    if (addresses.empty()) throw TessalWebError(TessalWebError::Kind::unsafeURL);
    // One refused address rejects the whole host, even when the others are public.
    for (const std::string& address : addresses) {
        if (!resolution.isAllowed(address)) throw TessalWebError(TessalWebError::Kind::unsafeURL);
    }
    return addresses;
}

bool isPublicAddress(std::string_view address) {
    // inet_pton needs a terminated string. It accepts only numeric addresses, so a host name
    // matches neither family and ends at the final false.
    std::string text(address);
    unsigned char bytes[16];
    if (inet_pton(AF_INET, text.c_str(), bytes) == 1) {
        unsigned a = bytes[0], b = bytes[1], c = bytes[2];
        // The upper bound covers multicast, the reserved block and broadcast at once.
        if (a == 0 || a == 10 || a == 127 || a >= 224) return false;
        // Shared carrier range, second number 64 to 127: 100.63 and 100.128 still count as public.
        if (a == 100 && b >= 64 && b <= 127) return false;
        if (a == 169 && b == 254) return false;
        if (a == 172 && b >= 16 && b <= 31) return false;
        if (a == 192 && b == 0 && (c == 0 || c == 2)) return false;
        if (a == 192 && b == 88 && c == 99) return false;
        if (a == 192 && b == 168) return false;
        if (a == 198 && (b == 18 || b == 19)) return false;
        if (a == 198 && b == 51 && c == 100) return false;
        if (a == 203 && b == 0 && c == 113) return false;
        return true;
    }
    if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) {
        // Only addresses whose top three bits are 001 go on. This already refuses loopback, unique
        // local, link-local, multicast and IPv4-mapped addresses.
        if (bytes[0] < 0x20 || bytes[0] > 0x3F) return false;
        if (bytes[0] == 0x20 && bytes[1] == 0x01) {
            if (bytes[2] == 0x00 && (bytes[3] == 0x00 || bytes[3] == 0x02)) return false;
            if (bytes[2] == 0x00 && bytes[3] >= 0x10 && bytes[3] <= 0x1F) return false;
            if (bytes[2] == 0x0D && bytes[3] == 0xB8) return false;
        }
        // 6to4 addresses embed an IPv4 address that the checks above have not seen.
        if (bytes[0] == 0x20 && bytes[1] == 0x02) return false;
        if (bytes[0] == 0x3F && bytes[1] == 0xFF && bytes[2] < 0x10) return false;
        return true;
    }
    return false;
}

std::vector<std::string> resolvedAddresses(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, the resolver may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answers = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &answers) != 0 || answers == nullptr) {
        if (answers) freeaddrinfo(answers);
        throw TessalWebError(TessalWebError::Kind::unavailable);
    }
    // Frees the list on every way out, including the throw inside the loop.
    std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(answers, freeaddrinfo);
    std::vector<std::string> addresses;
    for (addrinfo* answer = answers; answer; answer = answer->ai_next) {
        char buffer[1025];
        // NI_NUMERICHOST asks for the address in digits, without a reverse lookup. One address
        // that cannot be converted fails the whole host rather than being left out.
        if (getnameinfo(answer->ai_addr, answer->ai_addrlen, buffer, sizeof buffer, nullptr, 0, NI_NUMERICHOST) != 0) {
            throw TessalWebError(TessalWebError::Kind::unavailable);
        }
        addresses.push_back(text::sanitizeUtf8(buffer));
    }
    return addresses;
}

}  // namespace TessalWebHostValidator
}  // namespace tessal
