#include "TessalCore/Tools/TessalDevelopmentFileOperationTools.h"

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/Immortal.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

constexpr const char* kUnavailable = "This project file operation is unavailable.";
constexpr const char* kArguments = "Provide exactly the required project file operation arguments.";
constexpr const char* kBoundedPath = "Use a bounded relative project path without control characters.";
constexpr const char* kTraversal = "Project paths cannot contain traversal or empty components.";
constexpr const char* kNewName = "new_name must be one filename under 256 bytes.";

[[noreturn]] void refuseTool(const char* message) { throw DevelopmentAgentError::invalidTool(message); }

DevelopmentExternalTool definition(const char* name, const char* description,
                                   std::vector<std::pair<const char*, const char*>> arguments) {
    DevelopmentJSONObject properties;
    DevelopmentJSONArray required;
    for (const auto& [argument, text] : arguments) {
        properties[argument] = DevelopmentJSONObject{{"type", "string"}, {"description", text}};
        required.push_back(argument);
    }
    std::sort(required.begin(), required.end(), [](const DevelopmentJSONValue& a, const DevelopmentJSONValue& b) {
        return *a.stringValue() < *b.stringValue();
    });
    DevelopmentJSONObject schema{{"type", "object"},
                                 {"properties", std::move(properties)},
                                 {"required", std::move(required)},
                                 {"additionalProperties", false}};
    return DevelopmentExternalTool(name, description, std::move(schema), false);
}

// Line and paragraph separators would start a new line in the approval text.
bool isRefusedScalar(char32_t scalar) { return text::isControl(scalar) || scalar == 0x2028 || scalar == 0x2029; }

std::string canonical(const std::string& path, bool isCaseSensitive) {
    std::string composed = text::nfc(path);
    return isCaseSensitive ? composed : text::lowercased(composed);
}

}  // namespace

const std::vector<DevelopmentExternalTool>& TessalDevelopmentFileOperationTools::definitions() {
    static const auto& tools = immortal<std::vector<DevelopmentExternalTool>>({
        definition("move_item", "Move a project file or folder; never overwrite.",
                   {{"source", "Relative source path."}, {"destination", "Exact relative destination path."}}),
        definition("rename_item", "Rename a project file or folder; never overwrite.",
                   {{"path", "Relative source path."}, {"new_name", "New filename, without a directory."}}),
        definition("trash_item", "Move a project file or folder to Trash, never permanently delete.",
                   {{"path", "Relative source path."}}),
    });
    return tools;
}

std::string TessalDevelopmentFileOperationTools::path(const DevelopmentJSONObject& arguments, std::string_view key) {
    auto found = arguments.find(std::string(key));
    if (found == arguments.end() || !found->second.stringValue()) refuseTool(kBoundedPath);
    const std::string& value = *found->second.stringValue();
    if (value.empty() || value.size() > 4096 || value.front() == '/' || value.front() == '~') refuseTool(kBoundedPath);
    if (!text::isValidUtf8(value)) refuseTool(kBoundedPath);
    for (char32_t scalar : text::scalars(value)) {
        if (isRefusedScalar(scalar)) refuseTool(kBoundedPath);
    }
    for (const auto& component : text::split(value, "/")) {
        if (component.empty() || component == "." || component == ".." || component.size() > 255)
            refuseTool(kTraversal);
    }
    return value;
}

TessalProjectFileOperationRequest TessalDevelopmentFileOperationTools::decode(const DevelopmentToolCall& call) {
    const std::string& name = call.name();
    std::set<std::string> expected;
    if (name == "move_item") {
        expected = {"source", "destination"};
    } else if (name == "rename_item") {
        expected = {"path", "new_name"};
    } else if (name == "trash_item") {
        expected = {"path"};
    } else {
        refuseTool(kUnavailable);
    }
    std::set<std::string> given;
    for (const auto& [key, value] : call.arguments()) given.insert(key);
    if (given != expected) refuseTool(kArguments);
    const auto& arguments = call.arguments();
    if (name == "move_item") {
        std::string source = path(arguments, "source");
        return TessalProjectFileOperationRequest::move(std::move(source), path(arguments, "destination"));
    }
    if (name == "rename_item") {
        std::string newName = path(arguments, "new_name");
        if (newName.find('/') != std::string::npos || newName.size() > 255) refuseTool(kNewName);
        return TessalProjectFileOperationRequest::rename(path(arguments, "path"), std::move(newName));
    }
    return TessalProjectFileOperationRequest::trash(path(arguments, "path"));
}

CommandApproval TessalDevelopmentFileOperationReview::approval(const TessalPreparedProjectFileOperation& operation,
                                                               const std::filesystem::path& projectURL) {
    std::string command = (projectURL / operation.sourcePath()).string();
    if (auto destination = operation.destinationPath()) command += "\n→ " + (projectURL / *destination).string();
    auto action = static_cast<TessalDevelopmentApprovalAction>(static_cast<int>(operation.kind()) + 3);
    return CommandApproval(std::move(command), "Review this project file operation before changing the filesystem.",
                           action, TessalCommandReviewSource::classification);
}

DevelopmentToolCall TessalDevelopmentFileOperationReview::identity(
    const TessalPreparedProjectFileOperation& operation) {
    const bool caseSensitive = operation.isCaseSensitive();
    const std::string source = canonical(operation.sourcePath(), caseSensitive);
    if (auto destination = operation.destinationPath()) {
        return DevelopmentToolCall("move_item",
                                   {{"source", source}, {"destination", canonical(*destination, caseSensitive)}});
    }
    return DevelopmentToolCall("trash_item", {{"path", source}});
}

std::string TessalDevelopmentFileOperationOutput::summary(const TessalProjectFileOperationResult& result) {
    const std::string& source = result.sourcePath();
    const std::string destination = result.destinationPath().value_or("");
    switch (result.kind) {
        case TessalProjectFileOperationKind::move:
            return "Moved " + source + " → " + destination;
        case TessalProjectFileOperationKind::rename:
            return "Renamed " + source + " → " + destination;
        case TessalProjectFileOperationKind::trash:
            return "Moved " + source + " to Trash. Restore it using the file manager’s Trash if needed.";
    }
    return {};
}

}  // namespace tessal
