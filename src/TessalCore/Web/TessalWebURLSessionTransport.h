#pragma once

// Fetches one public HTTPS address with a GET: the host is resolved once and checked,
// the connection goes only to the checked addresses, redirects are refused, and the body
// is accepted only for a 2xx of an accepted media type within 1 MiB.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/HttpClient.h"
#include "TessalCore/Web/TessalWebHostValidator.h"
#include "TessalCore/Web/TessalWebTransport.h"

namespace tessal {

// Test seams of a transport: how names resolve and which addresses pass, and an extra
// CA bundle.
struct TessalWebTransportEnvironment {
    TessalWebHostResolution resolution = TessalWebHostResolution::system();
    std::optional<std::string> caBundlePath;
};

class TessalWebURLSessionTransport : public TessalWebTransport {
public:
    static constexpr std::size_t maximumBodyBytes = 1'048'576;

    using Environment = TessalWebTransportEnvironment;

    // `requestTimeout` is the idle time-out, `resourceTimeout` the whole transfer's.
    TessalWebURLSessionTransport(std::vector<std::string> acceptedMediaTypes, std::chrono::milliseconds requestTimeout,
                                 std::chrono::milliseconds resourceTimeout, Environment environment = {});

    const std::vector<std::string>& acceptedMediaTypes() const { return acceptedMediaTypes_; }

    TessalWebResponse fetch(std::string_view url) const override;

private:
    std::vector<std::string> acceptedMediaTypes_;
    std::chrono::milliseconds requestTimeout_;
    TessalWebHostResolution resolution_;
    // Shared by copies, as a URL session is.
    std::shared_ptr<HttpClient> client_;
};

}  // namespace tessal
