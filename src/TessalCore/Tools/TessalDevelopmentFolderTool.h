#pragma once

// The create_folder and open_project_folder tools: decoding a call into the folder
// request it makes, and recognising a bare project-folder name as the project itself.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "ModelDomain/Basics/TessalDevelopmentToolName.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"

namespace tessal {

// A decoded folder-tool call: the path as the model gave it (or the project folder's
// absolute path when a bare name means the project itself), and whether the
// conversation is to move there.
struct TessalDevelopmentFolderRequest {
    std::string path;
    bool openAsProject = false;

    bool operator==(const TessalDevelopmentFolderRequest&) const = default;
};

struct TessalDevelopmentFolderTool {
    static constexpr std::string_view name = TessalDevelopmentToolName::createFolder;
    static constexpr std::string_view openName = TessalDevelopmentToolName::openProjectFolder;
    static const std::set<std::string, std::less<>>& names();

    static constexpr std::string_view invalidPathMessage =
        "Provide a valid folder path using the tool's supported arguments.";
    static constexpr std::string_view invalidOpenFlagMessage = "open_as_project must be a boolean.";

    // Throws DevelopmentAgentError::invalidTool with one of the two messages, or the
    // folder-creation service's errors while a bare name is resolved.
    static TessalDevelopmentFolderRequest decode(const DevelopmentToolCall& call,
                                                 const std::filesystem::path& projectURL);
};

}  // namespace tessal
