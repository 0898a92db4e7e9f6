#pragma once

// One helper's entry in the merged reply of a delegation: its 1-based place in the
// call, how it ended and its summary cut to the reply's per-task allowance.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "Platform/Json.h"

namespace tessal {

struct TessalParallelTaskReply {
    std::int64_t task = 0;
    ResponseActivity::State state = ResponseActivity::State::completed;
    std::string summary;
    bool truncated = false;

    bool operator==(const TessalParallelTaskReply&) const = default;
};

// {"task","state","summary","truncated"}; written only, never read.
void to_json(Json& json, const TessalParallelTaskReply& reply);

}  // namespace tessal
