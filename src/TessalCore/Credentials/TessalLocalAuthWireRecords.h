#pragma once

// The records on the credential service's wire and the backup's status values. Replies
// are read with their keys converted from snake case; request bodies are written in
// snake case. A reply that does not decode is TessalLocalAuthError (invalidResponse).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Uuid.h"

namespace tessal {

enum class TessalLocalAuthStatus { notConfigured, connecting, connected, unavailable };

// One reply of the service: the status and the body (at most 65,536 bytes).
struct TessalLocalAuthHTTPResponse {
    int statusCode = 0;
    std::string data;
    bool operator==(const TessalLocalAuthHTTPResponse&) const = default;
};

// The reply to GET /v1/session; all four keys required.
struct TessalLocalAuthSession {
    std::string service;
    std::int64_t schemaVersion = 0;
    Uuid instanceId;
    bool hasEncryptedCredentials = false;

    static TessalLocalAuthSession decode(std::string_view body);
    bool operator==(const TessalLocalAuthSession&) const = default;
};

// The reply to GET /v1/credentials/<id>.
struct TessalLocalAuthCredentialRecord {
    std::int64_t revision = 0;
    std::optional<std::string> encryptedPayload;  // absent or null: none

    static TessalLocalAuthCredentialRecord decode(std::string_view body);
    // Revision 0 or more; with a payload, revision 1 or more and a payload of strict
    // padded base64 for 28 to 32,768 bytes. Throws TessalLocalAuthError (invalidResponse).
    void validate() const;
    bool operator==(const TessalLocalAuthCredentialRecord&) const = default;
};

// The body of a PUT or DELETE; a delete carries only the expected revision.
struct TessalLocalAuthCredentialMutation {
    std::int64_t expectedRevision = 0;
    std::optional<std::string> encryptedPayload;

    // {"expected_revision":r,"encrypted_payload":"..."}, the payload key left out when none.
    std::string body() const;
};

// The reply to a PUT or DELETE: the record's new revision.
struct TessalLocalAuthRevision {
    std::int64_t revision = 0;

    static TessalLocalAuthRevision decode(std::string_view body);
};

}  // namespace tessal
