/*
 * Encrypts an API key into base64 text and decrypts it, with the connection's id as associated
 * data. Both directions apply the same plaintext rule and the same key length, and turn a
 * CryptoError into a TessalLocalAuthError so that callers handle one error type.
 */
#include "TessalCore/Credentials/TessalLocalAuthCipher.h"

#include "Platform/Crypto.h"
#include "Platform/Json.h"
#include "Platform/Text.h"
#include "TessalCore/Credentials/TessalLocalAuthError.h"
#include "TessalCore/Credentials/TessalLocalAuthServiceValues.h"

namespace tessal {
namespace {

constexpr std::size_t minimumSealedBytes = 28;
constexpr std::size_t maximumSealedBytes = 32768;

[[noreturn]] void fail(TessalLocalAuthError::Kind kind) { throw TessalLocalAuthError(kind); }

}  // namespace

std::string TessalLocalAuthCipher::newKey() { return crypto::randomBytes(local_auth::secretBytes); }

// Sealing and opening must produce identical bytes here; a change to the prefix or the letter case
// would make existing records fail to open.
std::string TessalLocalAuthCipher::associatedData(const Uuid& connectionID) {
    return std::string(local_auth::associatedDataPrefix) + text::lowercased(connectionID.text());
}

bool TessalLocalAuthCipher::isAcceptablePlaintext(std::string_view text) {
    return text.size() <= maximumPlaintextBytes && text::isValidUtf8(text) && !text::isWhitespaceOrEmpty(text) &&
           !text::containsControlCharacters(text);
}

std::string TessalLocalAuthCipher::encrypt(std::string_view apiKey, const Uuid& connectionID, std::string_view key) {
    if (!isAcceptablePlaintext(apiKey)) fail(TessalLocalAuthError::Kind::integrityFailed);
    // The same wrong length is reported as integrityFailed by decrypt.
    if (key.size() != local_auth::secretBytes) fail(TessalLocalAuthError::Kind::credentialsUnavailable);
    std::string sealed;
    try {
        sealed = crypto::aesGcmSeal(key, apiKey, associatedData(connectionID));
    } catch (const CryptoError&) {
        fail(TessalLocalAuthError::Kind::integrityFailed);
    }
    if (sealed.size() > maximumSealedBytes) fail(TessalLocalAuthError::Kind::integrityFailed);
    return json::base64Encode(sealed);
}

std::string TessalLocalAuthCipher::decrypt(std::string_view payload, const Uuid& connectionID, std::string_view key) {
    if (key.size() != local_auth::secretBytes) fail(TessalLocalAuthError::Kind::integrityFailed);
    std::optional<std::string> sealed = json::base64Decode(payload);
    // Only the exact text that encrypt would write is accepted. For example, QQ== and QR== can
    // both decode to the letter A, but only QQ== encodes back to itself.
    if (!sealed || json::base64Encode(*sealed) != payload) fail(TessalLocalAuthError::Kind::integrityFailed);
    if (sealed->size() < minimumSealedBytes || sealed->size() > maximumSealedBytes) {
        fail(TessalLocalAuthError::Kind::integrityFailed);
    }
    std::string plaintext;
    try {
        // A payload sealed for another connection fails here, because its associated data differs.
        plaintext = crypto::aesGcmOpen(key, *sealed, associatedData(connectionID));
    } catch (const CryptoError&) {
        fail(TessalLocalAuthError::Kind::integrityFailed);
    }
    if (!isAcceptablePlaintext(plaintext)) fail(TessalLocalAuthError::Kind::integrityFailed);
    return plaintext;
}

}  // namespace tessal
