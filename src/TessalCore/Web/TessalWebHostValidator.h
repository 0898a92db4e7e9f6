#pragma once

// Resolves a web host once and admits it only when every address is a public unicast
// address; the checked addresses are what the transport then connects to.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessal {

// How host names are resolved and which addresses are admitted. The system resolver
// and the public-address test in production; tests put a loopback server's address in.
struct TessalWebHostResolution {
    // Numeric address texts in resolver order; throws TessalWebError(unavailable).
    // Runs on a worker thread of its own, so it must not refer to the caller's stack.
    std::function<std::vector<std::string>(const std::string& host)> resolve;
    std::function<bool(const std::string& address)> isAllowed;

    // The system's. A test build (no NDEBUG) also takes the loopback stand-ins that
    // TESSAL_TEST_PUBLIC_HOSTS names ("site.test=127.0.0.1 ...") as public hosts.
    static TessalWebHostResolution system();
};

namespace TessalWebHostValidator {

// Resolves `host` away from the calling task (a cancelled wait returns at once and the
// late answer is dropped) and checks every address. Returns the addresses. Throws
// TessalWebError(unsafeURL) for no address or any refused one, TessalWebError
// (unavailable) when the name does not resolve, CancellationError.
std::vector<std::string> validate(const std::string& host,
                                  const TessalWebHostResolution& resolution = TessalWebHostResolution::system());

// True for a public unicast IPv4 or IPv6 address in numeric text form.
bool isPublicAddress(std::string_view address);

// The system resolver: any family, stream sockets, numeric-host conversion only.
std::vector<std::string> resolvedAddresses(const std::string& host);

}  // namespace TessalWebHostValidator
}  // namespace tessal
