#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "Platform/Json.h"

namespace tessal {

// How a sub-agent ended and what it reported.
struct TessalSubagentCompletion {
    ResponseActivity::State state = ResponseActivity::State::completed;
    std::string summary;

    TessalSubagentCompletion() = default;
    TessalSubagentCompletion(ResponseActivity::State state, std::string summary)
        : state(state), summary(std::move(summary)) {}

    bool operator==(const TessalSubagentCompletion&) const = default;
};

// {"state","summary"}, both required when read.
void to_json(Json& json, const TessalSubagentCompletion& completion);
void from_json(const Json& json, TessalSubagentCompletion& completion);

}  // namespace tessal
