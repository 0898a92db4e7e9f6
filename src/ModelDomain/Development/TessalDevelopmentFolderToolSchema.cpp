#include "ModelDomain/Development/TessalDevelopmentFolderToolSchema.h"

#include "ModelDomain/Basics/TessalDevelopmentToolName.h"
#include "Platform/Immortal.h"

namespace tessal::TessalDevelopmentFolderToolSchema {
namespace {

constexpr const char* pathDescription = "Project-relative, absolute, or ~/ folder path.";

}  // namespace

const DevelopmentToolDefinition& definition() {
    static const auto& value = immortal<DevelopmentToolDefinition>(DevelopmentToolDefinition::make(
        std::string(TessalDevelopmentToolName::createFolder),
        "Create a folder needed for the current task and keep the conversation in its current project. Call "
        "alone. Folder references in lookup requests require read-only tools.",
        {{"path", {"string", pathDescription}},
         {"open_as_project", {"boolean", "Defaults to false. True requests a move to an existing folder only."}}},
        {"path"}));
    return value;
}

const DevelopmentToolDefinition& openDefinition() {
    static const auto& value = immortal<DevelopmentToolDefinition>(DevelopmentToolDefinition::make(
        std::string(TessalDevelopmentToolName::openProjectFolder),
        "Ask to move this conversation to an existing project folder at the user's request. Call alone before "
        "edits or commands. Missing folders are never created.",
        {{"path", {"string", pathDescription}}}, {"path"}));
    return value;
}

}  // namespace tessal::TessalDevelopmentFolderToolSchema
