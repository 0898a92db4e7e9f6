#pragma once

// The native-messaging host loop of TessalChromeHost: it checks the calling extension,
// keeps a private session folder in the mailbox, and relays between the extension's
// frames and the application's request, response and cancellation files until the
// browser closes the connection.

#include <filesystem>
#include <memory>
#include <string>

#include "Platform/Clock.h"

namespace tessal {

// What the loop works on: the two streams of the browser, a descriptor that becomes
// readable when the process is asked to end (a signalfd, or -1 for none), the clock and
// the home folder.
struct TessalChromeNativeHostStreams {
    int input = 0;
    int output = 1;
    int signals = -1;
    std::shared_ptr<Clock> clock = Clock::system();
    std::filesystem::path home;
};

class TessalChromeNativeHost {
public:
    static constexpr int pollMilliseconds = 100;
    static constexpr double helloSeconds = 10;

    // The program's loop on standard input and output. SIGTERM, SIGHUP and SIGINT are
    // blocked and read from a signalfd, so that a browser ending its process group ends
    // the session like a closed input: the session folder is removed. Returns when the
    // connection ended cleanly; throws TessalChromeBridgeError (or the JSON reader's
    // DecodingError) otherwise, after removing the session folder once it existed.
    static void run(const std::string& origin, const std::string& executable);

    // The same loop over `streams`; an empty `streams.home` means the user's home folder.
    static void serve(const std::string& origin, const std::string& executable,
                      const TessalChromeNativeHostStreams& streams);
};

}  // namespace tessal
