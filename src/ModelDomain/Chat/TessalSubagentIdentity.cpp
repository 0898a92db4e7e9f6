#include "ModelDomain/Chat/TessalSubagentIdentity.h"

#include "ModelDomain/RecordCoding.h"

namespace tessal {

Json TessalSubagentIdentity::toJson() const {
    coding::ObjectWriter writer(4);
    writer.add("id", id.text());
    writer.add("name", name);
    writer.add("prompt", prompt);
    writer.add("model", model);
    return writer.take();
}

TessalSubagentIdentity TessalSubagentIdentity::fromJson(const Json& json) {
    coding::objectValue(json, {});
    TessalSubagentIdentity identity;
    identity.id = coding::requiredUuid(json, "id");
    identity.name = coding::requiredString(json, "name");
    identity.prompt = coding::requiredString(json, "prompt");
    identity.model = coding::requiredString(json, "model");
    return identity;
}

void to_json(Json& json, const TessalSubagentIdentity& identity) { json = identity.toJson(); }
void from_json(const Json& json, TessalSubagentIdentity& identity) { identity = TessalSubagentIdentity::fromJson(json); }

}  // namespace tessal
