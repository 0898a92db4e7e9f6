/*
 * Stands in front of the C library's socket() and chooses by the caller's return address whether
 * to refuse a call or pass it on unchanged.
 */
#include "Tessal/Browser/TessalWebEngineDatagrams.h"

#include <dlfcn.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace tessal::web_engine_datagrams {
namespace {

std::atomic<int> refused{0};

using SocketFunction = int (*)(int, int, int);

SocketFunction library() {
    // RTLD_NEXT skips this definition; calling socket() by name here would recurse without end.
    static const auto found = reinterpret_cast<SocketFunction>(::dlsym(RTLD_NEXT, "socket"));
    return found;
}

// Whether the code at `address` is the web engine's library.
bool isWebEngine(const void* address) {
    Dl_info info{};
    return ::dladdr(address, &info) != 0 && info.dli_fname &&
           std::strstr(info.dli_fname, "libQt6WebEngineCore.so") != nullptr;
}

}  // namespace

int refusedSockets() { return refused.load(); }

}  // namespace tessal::web_engine_datagrams

extern "C" int socket(int domain, int type, int protocol) {
    using namespace tessal::web_engine_datagrams;
    // The type carries SOCK_NONBLOCK and SOCK_CLOEXEC beside the kind.
    constexpr int kindMask = 0xf;
    // SOCK_DGRAM | SOCK_NONBLOCK masks to SOCK_DGRAM and is refused to the engine, while a Unix
    // socket passes. The return address is read here because inside a helper it would point back
    // into this function.
    if ((domain == AF_INET || domain == AF_INET6) && (type & kindMask) != SOCK_STREAM &&
        isWebEngine(__builtin_return_address(0))) {
        ++refused;
        errno = EACCES;
        return -1;
    }
    const SocketFunction call = library();
    if (!call) {
        errno = ENOSYS;
        return -1;
    }
    return call(domain, type, protocol);
}
