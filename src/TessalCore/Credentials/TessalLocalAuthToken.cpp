/*
 * Converts tokens between 32 raw bytes and URL-safe text. Decoding narrows the input in stages,
 * from length and character set to the decoded size, and ends by encoding the result again to
 * compare the texts; a failed check at any stage is invalidConfiguration.
 */
#include "TessalCore/Credentials/TessalLocalAuthToken.h"

#include "Platform/Json.h"
#include "Platform/Text.h"
#include "TessalCore/Credentials/TessalLocalAuthError.h"
#include "TessalCore/Credentials/TessalLocalAuthServiceValues.h"

namespace tessal {
namespace {

[[noreturn]] void refuseConfiguration() {
    throw TessalLocalAuthError(TessalLocalAuthError::Kind::invalidConfiguration);
}

bool isTokenCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

std::string TessalLocalAuthToken::decode(std::string_view fileBytes) {
    if (!text::isValidUtf8(fileBytes)) refuseConfiguration();
    std::string trimmed = text::trimmed(fileBytes);
    // 32 bytes are 256 bits; at six bits a character that takes 43, with two bits to spare.
    if (trimmed.size() != 43) refuseConfiguration();
    std::string standard;
    for (char c : trimmed) {
        if (!isTokenCharacter(c)) refuseConfiguration();
        standard.push_back(c == '-' ? '+' : c == '_' ? '/' : c);
    }
    // The 43 characters plus one "=" make 44, a multiple of four as padded base64 requires.
    standard.push_back('=');
    std::optional<std::string> bytes = json::base64Decode(standard);
    if (!bytes || bytes->size() != local_auth::secretBytes) refuseConfiguration();
    // Low bits left in the last character would give a second text for the same token.
    if (encode(*bytes) != trimmed) refuseConfiguration();
    return std::move(*bytes);
}

std::string TessalLocalAuthToken::encode(std::string_view bytes) {
    std::string text = json::base64Encode(bytes);
    std::string result;
    for (char c : text) {
        if (c == '=') continue;
        result.push_back(c == '+' ? '-' : c == '/' ? '_' : c);
    }
    return result;
}

}  // namespace tessal
