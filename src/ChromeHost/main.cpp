// TessalChromeHost: the program Chrome starts when the Tessal extension connects. Its one
// argument is the extension's origin; standard input and output carry the browser's frames.

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "TessalAutomation/ChromeBridge/TessalChromeBridgeError.h"
#include "TessalAutomation/ChromeBridge/TessalChromeNativeHost.h"

int main(int argc, char** argv) {
    try {
        if (argc != 2) throw tessal::TessalChromeBridgeError(tessal::TessalChromeBridgeError::Kind::invalidOrigin);
        tessal::TessalChromeNativeHost::run(argv[1], argv[0]);
        return 0;
    } catch (...) {
        // Whatever failed, the browser's log gets one fixed line and no detail.
        std::string_view line = "Tessal Chrome bridge could not start or continue safely.\n";
        while (!line.empty()) {
            ssize_t count = ::write(2, line.data(), line.size());
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) break;
            line.remove_prefix(static_cast<std::size_t>(count));
        }
        std::_Exit(1);
    }
}
