#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Development/Commands/CommandResult.h"
#include "Development/Office/TessalOfficeProcessRequest.h"
#include "Platform/Immortal.h"
#include "TessalCore/Office/TessalOfficeConfiguration.h"
#include "TessalCore/Office/TessalOfficeProcessingResult.h"
#include "TessalCore/Office/TessalOfficeRuntimeRequest.h"
#include "TessalCore/Office/TessalOfficeRuntimeStatus.h"

namespace tessal {

// Runs the bundled Office helper (tessal_office.py) with the configured Python in a
// private scratch folder, through the sandboxed Office process, and accepts its output
// files only after checking the result line, the names, sizes and signatures. Nothing is
// downloaded and nothing outside the scratch folder is written. A plain value; any thread.
class TessalOfficeRuntime {
public:
    using Runner = std::function<CommandResult(const TessalOfficeProcessRequest&)>;

    inline static const std::string& availableMessage = immortal<std::string>(
        "Local Office conversion, document rendering and spreadsheet recalculation are available.");

    // Runs the helper through TessalOfficeProtectedProcess.
    explicit TessalOfficeRuntime(TessalOfficeConfiguration configuration);
    TessalOfficeRuntime(TessalOfficeConfiguration configuration, Runner run);

    const TessalOfficeConfiguration& configuration() const { return configuration_; }

    // Probes the helper. No usable interpreter gives a status, not an error; a failed
    // probe run throws.
    TessalOfficeRuntimeStatus status() const;
    // One document operation. Throws TessalOfficeError, the errors of the process
    // runner and of the file system, DecodingError for a malformed result line, and
    // CancellationError.
    TessalOfficeProcessingResult process(const TessalOfficeRuntimeRequest& request) const;

    // The sentence for a helper result code.
    static std::string failureMessage(const std::string& code);
    // The bundled helper script. Throws TessalOfficeError when it is missing.
    static std::filesystem::path helperScript();

private:
    TessalOfficeConfiguration configuration_;
    Runner run_;
};

}  // namespace tessal
