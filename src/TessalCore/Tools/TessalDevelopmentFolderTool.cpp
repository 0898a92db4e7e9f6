#include "TessalCore/Tools/TessalDevelopmentFolderTool.h"

#include "Development/FileOperations/TessalFolderCreation.h"
#include "ModelDomain/Basics/DevelopmentToolTable.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/Immortal.h"
#include "Platform/Text.h"

namespace tessal {

namespace {

constexpr std::size_t kMaximumPathBytes = 4096;

[[noreturn]] void refuse(std::string_view message) { throw DevelopmentAgentError::invalidTool(std::string(message)); }

std::filesystem::path withoutTrailingSlash(const std::filesystem::path& path) {
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

const std::set<std::string, std::less<>>& TessalDevelopmentFolderTool::names() {
    static const auto& both = immortal<std::set<std::string, std::less<>>>([] {
        std::set<std::string, std::less<>> names;
        for (const std::string_view name : DevelopmentToolTable::namesWithRoute(DevelopmentToolRoute::folder))
            names.emplace(name);
        return names;
    }());
    return both;
}

TessalDevelopmentFolderRequest TessalDevelopmentFolderTool::decode(const DevelopmentToolCall& call,
                                                                   const std::filesystem::path& projectURL) {
    const bool opens = call.function.name == openName;
    const DevelopmentJSONObject& arguments = call.function.arguments;
    for (const auto& [key, value] : arguments) {
        if (key != "path" && (opens || key != "open_as_project")) refuse(invalidPathMessage);
    }
    auto pathArgument = arguments.find("path");
    if (pathArgument == arguments.end() || !pathArgument->second.stringValue()) refuse(invalidPathMessage);
    const std::string& path = *pathArgument->second.stringValue();
    if (path.empty() || path.size() > kMaximumPathBytes) refuse(invalidPathMessage);
    if (path.find('\0') != std::string::npos) refuse(invalidPathMessage);
    std::optional<bool> openFlag;
    if (auto flag = arguments.find("open_as_project"); flag != arguments.end()) {
        openFlag = flag->second.boolValue();
        if (!openFlag) refuse(invalidOpenFlagMessage);
    }
    TessalDevelopmentFolderRequest request{path, opens ? true : openFlag.value_or(false)};

    if (openFlag == false || text::startsWith(path, "~") || path.find('/') != std::string::npos) return request;
    const std::filesystem::path project = withoutTrailingSlash(projectURL);
    const std::string projectName = project.filename().string();
    if (text::caseFolded(path) != text::caseFolded(projectName)) return request;
    const std::filesystem::path sibling = project.parent_path() / path;
    const std::filesystem::path destination =
        TessalFolderCreation::destination(TessalFolderCreationRequest(sibling.string(), projectURL));
    if (TessalFolderCreation::matchesProjectRoot(destination, projectURL)) request.path = project.string();
    return request;
}

}  // namespace tessal
