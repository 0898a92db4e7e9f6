/*
 * Starts the Office helper under the sandbox and works out which extra folders its interpreter
 * needs to see. run first checks for cancellation, then probes the sandbox and refuses to go on
 * without it, and only then hands the request to GuardedCommand with the shared limits and the
 * result of interpreterFolders.
 */
#include "Development/Office/TessalOfficeProtectedProcess.h"

#include <stop_token>

#include "Development/Basics/DevelopmentError.h"
#include "Development/Commands/GuardedCommand.h"
#include "Development/Office/TessalOfficeLimits.h"
#include "Platform/Sandbox.h"
#include "Platform/StoragePaths.h"
#include "Platform/Task.h"

namespace tessal {
namespace {

// The installation that holds `program`: the folder above its `bin`, else its own folder;
// never the home folder or the file system's root as a whole.
std::filesystem::path installationOf(const std::filesystem::path& program) {
    // "/opt/py/bin/python3" gives "/opt/py". For a `bin` directly under the home folder, the step
    // up would expose the whole home, so the `bin` folder itself is returned.
    auto folder = program.parent_path();
    auto installation = folder.filename() == "bin" ? folder.parent_path() : folder;
    auto home = StoragePaths::homeDirectory().lexically_normal();
    if (installation == installation.root_path() || installation == home) return folder;
    return installation;
}

}  // namespace

std::vector<std::filesystem::path> TessalOfficeProtectedProcess::interpreterFolders(
    const std::filesystem::path& executable) {
    std::vector<std::filesystem::path> folders;
    auto add = [&](const std::filesystem::path& program) {
        auto normal = program.lexically_normal();
        // The sandbox shows the system folders already.
        if (!normal.is_absolute() || Sandbox::showsSystemPath(normal)) return;
        auto folder = installationOf(normal);
        // Catches what installationOf can still return: a program lying directly in the home
        // folder or the root adds no folder.
        if (folder == folder.root_path() || folder == StoragePaths::homeDirectory().lexically_normal()) return;
        for (const auto& known : folders) {
            if (known == folder) return;
        }
        folders.push_back(folder);
    };
    add(executable);
    std::error_code error;
    // An interpreter may be a link into another installation, as in a Python virtual environment,
    // so both ends are considered. If the path cannot be resolved, only the folder of the given
    // path is used.
    auto target = std::filesystem::canonical(executable, error);
    if (!error) add(target);
    return folders;
}

CommandResult TessalOfficeProtectedProcess::run(const TessalOfficeProcessRequest& request) {
    return run(request, &Sandbox::availability);
}

CommandResult TessalOfficeProtectedProcess::run(const TessalOfficeProcessRequest& request,
                                                const std::function<Sandbox::Availability()>& sandboxAvailability) {
    task::checkCancellation();
    if (sandboxAvailability() != Sandbox::Availability::available) {
        throw DevelopmentError("Linux execution protection is unavailable. Office processing did not start.");
    }
    // Must be declared before the callback: locals are destroyed in reverse order, so the callback
    // is gone before the state it refers to. If a stop was requested since the check above, the
    // callback runs as soon as it is constructed.
    CommandState state;
    // Cancelling the calling task kills the helper's whole sandbox at once.
    std::stop_callback cancel(task::currentStopToken(), [&state] { state.cancel(); });
    return GuardedCommand::run(label, request.executable.string(), request.arguments, request.directory,
                               request.directory / "process", TessalOfficeLimits::timeout, state, {},
                               interpreterFolders(request.executable));
}

}  // namespace tessal
