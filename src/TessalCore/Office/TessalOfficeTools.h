#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "Development/Office/TessalOfficeWorkspace.h"
#include "ModelDomain/Development/DevelopmentExternalTool.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "Platform/Immortal.h"
#include "TessalCore/Office/TessalOfficeRuntime.h"
#include "TessalCore/Tools/DevelopmentExternalResult.h"

namespace tessal {

class DevelopmentWorkspace;

// The agent's Office tools for one project: office_status, office_convert, office_render
// and office_recalculate. Inputs are read inside the project, outputs are always new
// files or folders, and one operation runs at a time (a second call is turned away at
// once). Any thread.
class TessalOfficeTools {
public:
    inline static const std::string& busyMessage =
        immortal<std::string>("Another local Office operation is still running.");

    TessalOfficeTools(const DevelopmentWorkspace& workspace, TessalOfficeConfiguration configuration);
    TessalOfficeTools(std::filesystem::path rootURL, TessalOfficeRuntime runtime);

    // Moves the tools to another project. Throws TessalOfficeError while an operation runs.
    void useWorkspace(const DevelopmentWorkspace& workspace);

    // Runs one call. Throws only CancellationError; every other failure is a result
    // with isError set and the failure's sentence as text. Images are always empty.
    DevelopmentExternalResult execute(const DevelopmentToolCall& call);

    static const std::vector<DevelopmentExternalTool>& definitions();
    static bool handles(const DevelopmentToolCall& call);

private:
    DevelopmentExternalResult perform(const DevelopmentToolCall& call, const TessalOfficeWorkspace& workspace);

    std::mutex mutex_;
    TessalOfficeWorkspace workspace_;  // guarded by mutex_
    bool processing_ = false;          // guarded by mutex_
    const TessalOfficeRuntime runtime_;
};

}  // namespace tessal
