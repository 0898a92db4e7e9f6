/*
 * Converts a sub-agent's identity to and from a flat JSON object, with the id as text.
 * TessalSubagentActivity nests this object under its own "identity" key.
 */
#include "ModelDomain/Chat/TessalSubagentIdentity.h"

#include "Platform/JsonCoding.h"

namespace tessal {

void to_json(Json& json, const TessalSubagentIdentity& identity) {
    json::ObjectWriter writer(4);
    writer.add("id", identity.id.text());
    writer.add("name", identity.name);
    writer.add("prompt", identity.prompt);
    writer.add("model", identity.model);
    json = writer.take();
}

void from_json(const Json& json, TessalSubagentIdentity& identity) {
    json::requireObject(json);
    // Decoding into a local keeps the caller's identity whole when a later member, such as
    // "model", is missing.
    TessalSubagentIdentity decoded;
    decoded.id = json::requiredUuid(json, "id");
    decoded.name = json::requiredString(json, "name");
    decoded.prompt = json::requiredString(json, "prompt");
    decoded.model = json::requiredString(json, "model");
    identity = std::move(decoded);
}

}  // namespace tessal
