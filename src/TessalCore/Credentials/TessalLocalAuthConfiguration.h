#pragma once

// Where the local credential service listens, as config.json names it. A value made by
// `make` or read from the file always names the one loopback endpoint with schema 1.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "Platform/Json.h"

namespace tessal {

struct TessalLocalAuthConfiguration {
    std::int64_t schemaVersion = 1;
    std::string endpoint;

    // Throws TessalLocalAuthError (invalidConfiguration) for any other endpoint or version.
    static TessalLocalAuthConfiguration make(std::string_view endpoint, std::int64_t schemaVersion);
    // The text of config.json: keys converted from snake case, "schemaVersion" and
    // "endpoint" required, other keys ignored; then the rules of `make`. Throws
    // TessalLocalAuthError (invalidConfiguration).
    static TessalLocalAuthConfiguration decode(std::string_view text);
    // True when both rules hold.
    bool isAcceptable() const;

    bool operator==(const TessalLocalAuthConfiguration&) const = default;
};

}  // namespace tessal
