#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "Platform/Json.h"

namespace tessal {

// A command line to run in the project with its time limit in seconds.
struct CommandRequest {
    std::string command;
    double timeout = 0;

    CommandRequest() = default;
    CommandRequest(std::string command, double timeout) : command(std::move(command)), timeout(timeout) {}

    bool operator==(const CommandRequest&) const = default;
};

void to_json(Json& json, const CommandRequest& request);
void from_json(const Json& json, CommandRequest& request);

}  // namespace tessal
