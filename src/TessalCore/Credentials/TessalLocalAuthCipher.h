#pragma once

// Seals an API key for its record on the credential service and opens it again:
// AES-256-GCM in its combined form (nonce, ciphertext, tag) as padded standard base64,
// bound to the connection through the associated data.

#include <string>
#include <string_view>

#include "Platform/Uuid.h"

namespace tessal {

class TessalLocalAuthCipher {
public:
    static constexpr std::size_t maximumPlaintextBytes = 16384;

    // 32 random bytes.
    static std::string newKey();
    // Throws TessalLocalAuthError: integrityFailed for a key text that breaks the
    // plaintext rule, credentialsUnavailable for a key that is not 32 bytes.
    static std::string encrypt(std::string_view apiKey, const Uuid& connectionID, std::string_view key);
    // Throws TessalLocalAuthError (integrityFailed) for anything that does not open.
    static std::string decrypt(std::string_view payload, const Uuid& connectionID, std::string_view key);

    // The fixed prefix followed by the connection's lower-case id: 56 bytes.
    static std::string associatedData(const Uuid& connectionID);
    // Trimmed not empty, at most 16,384 UTF-8 bytes, no Cc or Cf character anywhere.
    static bool isAcceptablePlaintext(std::string_view text);
};

}  // namespace tessal
