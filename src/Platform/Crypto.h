#pragma once

// SHA-256, AES-GCM with 256-bit keys and random bytes (OpenSSL).
// For identifiers use Uuid.h; for the keyring, SecretStore.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Platform/Error.h"

namespace tessal {

class CryptoError : public Error {
public:
    enum class Kind {
        invalidKey,            // not 32 bytes
        invalidSealedBox,      // too short or malformed
        authenticationFailed,  // wrong key, tampered data or associated data
        failure,               // the library failed
    };
    CryptoError(Kind kind, std::string detail);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

namespace crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

// An incremental SHA-256 (for files read in pieces).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(std::string_view bytes);
    Sha256Digest finish();  // once

private:
    struct State;
    std::unique_ptr<State> state_;
};

Sha256Digest sha256(std::string_view bytes);
// 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);
std::string hexString(const std::uint8_t* bytes, std::size_t count);

// Bytes from the system's cryptographic random source; throws CryptoError on failure.
std::string randomBytes(std::size_t count);

inline constexpr std::size_t aesGcmKeyBytes = 32;
inline constexpr std::size_t aesGcmNonceBytes = 12;
inline constexpr std::size_t aesGcmTagBytes = 16;

// Seals `plaintext` under a 32-byte key with a fresh random 12-byte nonce. The result
// is the combined form: nonce, ciphertext, 16-byte tag.
std::string aesGcmSeal(std::string_view key, std::string_view plaintext, std::string_view associatedData = {});
// The same with a given 12-byte nonce (tests and replays of a fixed vector).
std::string aesGcmSeal(std::string_view key, std::string_view plaintext, std::string_view nonce,
                       std::string_view associatedData);
// Opens a combined box; throws CryptoError (authenticationFailed) when it does not verify.
std::string aesGcmOpen(std::string_view key, std::string_view combined, std::string_view associatedData = {});

}  // namespace crypto
}  // namespace tessal
