// Decodes arbitrary argument objects as update_plan, resume_task, create_folder and
// open_project_folder calls: each decoder either refuses with its own error or gives a
// result within the tool's bounds; none crashes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "Development/Basics/DevelopmentError.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "Platform/JsonCoding.h"
#include "Platform/SafeFile.h"
#include "TessalCore/Tools/TessalDevelopmentFolderTool.h"
#include "TessalCore/Tools/TessalDevelopmentPlanTool.h"
#include "TessalCore/Tools/TessalDevelopmentResumeTool.h"

namespace {

// An accepted plan has 1 to 12 steps, at most one of them in progress, and an explanation of at
// most 1024 bytes. A refusal must carry exactly the tool's fixed message, so no other wording can
// slip through.
void decodePlan(const tessal::DevelopmentJSONObject& arguments) {
    try {
        auto update = tessal::TessalDevelopmentPlanTool::decode(tessal::DevelopmentToolCall("update_plan", arguments));
        if (update.steps.empty() || update.steps.size() > 12) std::abort();
        auto inProgress = std::count_if(update.steps.begin(), update.steps.end(), [](const auto& step) {
            return step.status == tessal::TessalDevelopmentPlanStepStatus::inProgress;
        });
        if (inProgress > 1) std::abort();
        if (update.explanation && update.explanation->size() > 1024) std::abort();
    } catch (const tessal::DevelopmentAgentError& error) {
        if (error.reason() != tessal::TessalDevelopmentPlanTool::invalidMessage) std::abort();
    }
}

// Checks both directions: the call is accepted if and only if it has no arguments. Accepting
// {"a":1} aborts, and so does refusing {}.
void decodeResume(const tessal::DevelopmentJSONObject& arguments) {
    try {
        tessal::TessalDevelopmentResumeTool::validate(tessal::DevelopmentToolCall("resume_task", arguments));
        if (!arguments.empty()) std::abort();
    } catch (const tessal::DevelopmentAgentError&) {
        if (arguments.empty()) std::abort();
    }
}

// A refusal may come as any of the three errors caught here, since the decoder also looks at paths
// on disk. Any other exception escapes and ends the run as a crash.
void decodeFolder(const std::string& name, const tessal::DevelopmentJSONObject& arguments) {
    // A project that does not exist: a bare name equal to it is only inspected.
    static const std::filesystem::path project = "/nonexistent-tessal-fuzz/Alpha";
    try {
        auto request =
            tessal::TessalDevelopmentFolderTool::decode(tessal::DevelopmentToolCall(name, arguments), project);
        if (request.path.empty() || request.path.size() > 4096) std::abort();
        // The flag is required for open_project_folder only; create_folder may decode with it set
        // or not.
        if (name == "open_project_folder" && !request.openAsProject) std::abort();
    } catch (const tessal::DevelopmentAgentError&) {
    } catch (const tessal::DevelopmentError&) {
    } catch (const tessal::SafeFileError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tessal::DevelopmentJSONObject arguments;
    try {
        // Text that is not JSON, or does not decode as an argument object, stops here, so the tool
        // decoders only ever see a well-formed object.
        arguments = tessal::json::decode<tessal::DevelopmentJSONObject>(
            tessal::json::parse(std::string_view(reinterpret_cast<const char*>(data), size)));
    } catch (const tessal::DecodingError&) {
        return 0;
    }
    // Each decoder gets the same arguments, so one input tries all four tools. The two folder
    // calls differ only in the tool name.
    decodePlan(arguments);
    decodeResume(arguments);
    decodeFolder("create_folder", arguments);
    decodeFolder("open_project_folder", arguments);
    return 0;
}
