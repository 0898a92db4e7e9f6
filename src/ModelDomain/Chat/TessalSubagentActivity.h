#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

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

    bool operator==(const TessalSubagentActivity& other) const;
};

// {"identity","activity","summary"?}; the log's dates as `dates` says, seconds since 2001
// without it.
void to_json(Json& json, const TessalSubagentActivity& activity, JsonDateCoding dates);
void from_json(const Json& json, TessalSubagentActivity& activity, JsonDateCoding dates);
void to_json(Json& json, const TessalSubagentActivity& activity);
void from_json(const Json& json, TessalSubagentActivity& activity);

}  // namespace tessal
