#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>

#include "Platform/Json.h"
#include "Platform/Uuid.h"

namespace tessal {

// Who a sub-agent (a parallel helper task) is.
struct TessalSubagentIdentity {
    Uuid id;
    std::string name;
    std::string prompt;
    std::string model;

    TessalSubagentIdentity() = default;
    TessalSubagentIdentity(Uuid id, std::string name, std::string prompt, std::string model)
        : id(id), name(std::move(name)), prompt(std::move(prompt)), model(std::move(model)) {}

    bool operator==(const TessalSubagentIdentity&) const = default;
};

// {"id","name","prompt","model"}, all required when read.
void to_json(Json& json, const TessalSubagentIdentity& identity);
void from_json(const Json& json, TessalSubagentIdentity& identity);

}  // namespace tessal
