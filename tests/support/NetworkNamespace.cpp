/*
 * Reports whether the environment marks this process as having its own network namespace, and only
 * then switches its loopback interface on.
 */
#include "support/NetworkNamespace.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace tessal::test {
namespace {

bool bringUpLoopback() {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The flags are read first because SIOCSIFFLAGS sets the whole word; an interface already up
    // is left alone.
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (up && !(request.ifr_flags & IFF_UP)) {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        up = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    ::close(fd);
    return up;
}

}  // namespace

bool inPrivateNetworkNamespace() {
    // Evaluated once, even with concurrent first callers, so a failure is remembered too.
    static const bool ready = [] {
        const char* flag = std::getenv("TESSAL_TEST_NETWORK_NAMESPACE");
        return flag != nullptr && std::string_view(flag) == "1" && bringUpLoopback();
    }();
    return ready;
}

}  // namespace tessal::test
