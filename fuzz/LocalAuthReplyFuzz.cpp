// Reads arbitrary bytes as every reply of the local credential service and as the
// bootstrap token and config.json. Decoding never crashes and fails only with the
// client's own error; whatever a record check accepts keeps its rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "Platform/Json.h"
#include "TessalCore/Credentials/TessalLocalAuthConfiguration.h"
#include "TessalCore/Credentials/TessalLocalAuthError.h"
#include "TessalCore/Credentials/TessalLocalAuthToken.h"
#include "TessalCore/Credentials/TessalLocalAuthWireKeys.h"
#include "TessalCore/Credentials/TessalLocalAuthWireRecords.h"

namespace {

template <typename Call>
void expectOwnError(Call call) {
    try {
        call();
    } catch (const tessal::TessalLocalAuthError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 70000) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);

    try {
        tessal::Json converted = tessal::local_auth::convertedFromSnakeCase(tessal::json::parse(text));
        tessal::local_auth::convertedToSnakeCase(converted);
    } catch (const tessal::DecodingError&) {
    }
    expectOwnError([&] { tessal::TessalLocalAuthSession::decode(text); });
    expectOwnError([&] {
        tessal::TessalLocalAuthCredentialRecord record = tessal::TessalLocalAuthCredentialRecord::decode(text);
        record.validate();
        if (record.revision < 0 || (record.encryptedPayload && record.revision < 1)) std::abort();
    });
    expectOwnError([&] { tessal::TessalLocalAuthRevision::decode(text); });
    expectOwnError([&] {
        std::string token = tessal::TessalLocalAuthToken::decode(text);
        if (token.size() != 32) std::abort();
    });
    expectOwnError([&] {
        if (!tessal::TessalLocalAuthConfiguration::decode(text).isAcceptable()) std::abort();
    });
    return 0;
}
