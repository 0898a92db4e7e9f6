#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>

#include "Platform/Json.h"

namespace tessal {

// A model client's opaque replay state on an assistant reply; only a client that
// produces `source` reads `state`.
struct TessalModelContinuation {
    // The cloud clients refuse to build or replay a state larger than this.
    static constexpr std::size_t maximumStateBytes = 2'097'152;

    std::string source;
    std::string model;
    std::string state;  // bytes

    TessalModelContinuation() = default;
    TessalModelContinuation(std::string source, std::string model, std::string state)
        : source(std::move(source)), model(std::move(model)), state(std::move(state)) {}

    bool operator==(const TessalModelContinuation&) const = default;
};

// {"source","model","state" (base64)}, all required when read.
void to_json(Json& json, const TessalModelContinuation& continuation);
void from_json(const Json& json, TessalModelContinuation& continuation);

}  // namespace tessal
