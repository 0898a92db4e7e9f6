#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "ModelDomain/Chat/TessalSubagentIdentity.h"
#include "Platform/Date.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

// One sub-agent's own activity log inside the reply's log, keyed by its identity's id.
struct TessalSubagentActivity {
    TessalSubagentIdentity identity;
    ResponseActivity activity;
    std::optional<std::string> summary;

    TessalSubagentActivity() = default;
    // A sub-agent that has just started: a new working log at `startedAt`, no summary.
    TessalSubagentActivity(TessalSubagentIdentity identity, Date startedAt);

    const Uuid& id() const { return identity.id; }

    // {"identity","activity","summary"?}
    Json toJson(JsonDateCoding dates = JsonDateCoding::referenceSeconds) const;
    static TessalSubagentActivity fromJson(const Json& json, JsonDateCoding dates = JsonDateCoding::referenceSeconds);

    bool operator==(const TessalSubagentActivity& other) const;
};

void to_json(Json& json, const TessalSubagentActivity& activity);
void from_json(const Json& json, TessalSubagentActivity& activity);

}  // namespace tessal
