/*
 * Turns the service's JSON replies into records, and a mutation into a request body. The decode
 * methods share one helper, which parses the text, converts the keys, insists on an object and
 * hands it to a lambda that picks the fields. Decoding does not look at ranges or at the form of a
 * payload; that is left to validate(), which the caller runs on the decoded record.
 */
#include "TessalCore/Credentials/TessalLocalAuthWireRecords.h"

#include <nlohmann/json.hpp>

#include "Platform/Json.h"
#include "TessalCore/Credentials/TessalLocalAuthError.h"
#include "TessalCore/Credentials/TessalLocalAuthWireKeys.h"

namespace tessal {
namespace {

[[noreturn]] void invalidResponse() { throw TessalLocalAuthError(TessalLocalAuthError::Kind::invalidResponse); }

template <typename Read>
auto decodeReply(std::string_view body, Read read) {
    // Parsing and field reading share one try block, so a DecodingError from either becomes
    // invalidResponse; other exceptions pass through unchanged.
    try {
        Json object = local_auth::convertedFromSnakeCase(json::parse(body));
        json::requireObject(object);
        return read(object);
    } catch (const DecodingError&) {
        invalidResponse();
    }
}

}  // namespace

TessalLocalAuthSession TessalLocalAuthSession::decode(std::string_view body) {
    return decodeReply(body, [](const Json& object) {
        TessalLocalAuthSession session;
        session.service = json::requiredString(object, "service");
        session.schemaVersion = json::requiredInt(object, "schemaVersion");
        session.instanceId = json::requiredUuid(object, "instanceId");
        session.hasEncryptedCredentials = json::requiredBool(object, "hasEncryptedCredentials");
        return session;
    });
}

TessalLocalAuthCredentialRecord TessalLocalAuthCredentialRecord::decode(std::string_view body) {
    return decodeReply(body, [](const Json& object) {
        TessalLocalAuthCredentialRecord record;
        record.revision = json::requiredInt(object, "revision");
        record.encryptedPayload = json::optionalString(object, "encryptedPayload");
        return record;
    });
}

void TessalLocalAuthCredentialRecord::validate() const {
    if (revision < 0) invalidResponse();
    if (!encryptedPayload) return;
    // Revision 0 therefore passes without a payload and fails with one.
    if (revision < 1) invalidResponse();
    std::optional<std::string> bytes = json::base64Decode(*encryptedPayload);
    // The limits count decoded bytes, not text: the smallest payload, 28 bytes, is 40 base64
    // characters.
    if (!bytes || bytes->size() < 28 || bytes->size() > 32768) invalidResponse();
    // Encoding again rejects text that decodes but differs from what base64Encode writes.
    if (json::base64Encode(*bytes) != *encryptedPayload) invalidResponse();
}

std::string TessalLocalAuthCredentialMutation::body() const {
    Json object = Json::object();
    object["expectedRevision"] = expectedRevision;
    if (encryptedPayload) object["encryptedPayload"] = *encryptedPayload;
    return json::writeCompact(local_auth::convertedToSnakeCase(object));
}

TessalLocalAuthRevision TessalLocalAuthRevision::decode(std::string_view body) {
    return decodeReply(
        body, [](const Json& object) { return TessalLocalAuthRevision{json::requiredInt(object, "revision")}; });
}

}  // namespace tessal
