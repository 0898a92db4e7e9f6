/*
 * Sends the text to descriptor 2 with raw write calls, dropping the bytes already accepted, until
 * none are left or a call fails.
 */
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeDiagnostics.h"

#include <unistd.h>

#include <cerrno>

namespace tessal::chrome_bridge {

void writeStandardError(std::string_view line) {
    while (!line.empty()) {
        ssize_t count = ::write(2, line.data(), line.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return;
        line.remove_prefix(static_cast<std::size_t>(count));
    }
}

}  // namespace tessal::chrome_bridge
