#pragma once

#include <string>
#include <utility>

#include "ModelDomain/Development/DevelopmentJSONValue.h"

namespace tessal {

// A tool whose owner supplies its JSON Schema (MCP tools, the application's tools, the
// plan and resume tools). Validation happens where tool lists are built.
struct DevelopmentExternalTool {
    std::string name;
    std::string description;
    DevelopmentJSONObject inputSchema;
    bool isReadOnly = false;
    // What a call of this tool answers in Plan mode, which does not offer a tool that is not
    // read-only; empty for the answer every unknown tool gets.
    std::string planModeRefusal;

    DevelopmentExternalTool() = default;
    DevelopmentExternalTool(std::string name, std::string description, DevelopmentJSONObject inputSchema,
                            bool isReadOnly)
        : name(std::move(name)),
          description(std::move(description)),
          inputSchema(std::move(inputSchema)),
          isReadOnly(isReadOnly) {}

    bool operator==(const DevelopmentExternalTool& other) const;
};

}  // namespace tessal
