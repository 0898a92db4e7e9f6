#pragma once

#include <functional>

#include "Development/Commands/CommandResult.h"
#include "Development/Office/TessalOfficeProcessRequest.h"
#include "Platform/Sandbox.h"

namespace tessal {

// Runs the Office helper inside the command sandbox, never without it: the scratch
// folder is the only writable root, its `process` folder the run folder, the label
// "Local Office processing", two minutes at most, and cancelling the current task kills
// the helper with everything it started. A non-zero exit is not an error here.
class TessalOfficeProtectedProcess {
public:
    static constexpr const char* label = "Local Office processing";

    // Throws CancellationError (nothing started when already cancelled), DevelopmentError
    // when the sandbox is unavailable or cannot start the helper.
    static CommandResult run(const TessalOfficeProcessRequest& request);

    // The same with the sandbox probe supplied by the caller.
    static CommandResult run(const TessalOfficeProcessRequest& request,
                             const std::function<Sandbox::Availability()>& sandboxAvailability);

    // Folders the sandbox shows read-only so that the interpreter can run: its
    // installation (the folder above `bin`) when it, or what its links lead to, lies
    // outside the system folders the sandbox always shows.
    static std::vector<std::filesystem::path> interpreterFolders(const std::filesystem::path& executable);
};

}  // namespace tessal
