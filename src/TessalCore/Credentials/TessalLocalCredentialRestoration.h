#pragma once

// An API key that the credential service holds and the keyring lacks, for the
// application to put back. Its description never shows the key, and it has no stream
// operator, formatter or JSON writer that could.

#include <string>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalCore/Credentials/TessalLocalAuthWireRecords.h"

namespace tessal {

struct TessalLocalCredentialRestoration {
    Uuid connectionID;
    std::string key;

    // "TessalLocalCredentialRestoration(connectionID: <UPPER-CASE ID>, key: <redacted>)"
    std::string description() const;
    bool operator==(const TessalLocalCredentialRestoration&) const = default;
};

// The outcome of one synchronisation: notConfigured or connected, and the keys to put
// back in processing order.
struct TessalLocalCredentialBackupResult {
    TessalLocalAuthStatus status = TessalLocalAuthStatus::notConfigured;
    std::vector<TessalLocalCredentialRestoration> restorations;

    bool operator==(const TessalLocalCredentialBackupResult&) const = default;
};

}  // namespace tessal
