#pragma once

#include <filesystem>
#include <string>

#include "Platform/Immortal.h"

namespace tessal {

// The user's choice of Python interpreter for Office processing; empty means: find one.
struct TessalOfficeConfiguration {
    inline static const std::string& setupMessage = immortal<std::string>(
        "Choose an installed Python executable in Settings → Plugins → Office processing. It must include "
        "python3-openpyxl and python3-docx, and LibreOffice must be installed. Tessal does not download them "
        "automatically. Native PDF previews remain available.");

    std::string pythonExecutable;  // possibly empty or padded with white space

    // The interpreter to run: the configured path, trimmed, or else the first executable
    // of the automatic candidates (the storage root's OfficeRuntime/bin/python3 and
    // python, /usr/local/bin/python3, /usr/bin/python3). It must be absolute and lead
    // to a regular file named python…; the path is returned as chosen, links kept.
    // Throws TessalOfficeError(setupMessage); a failed resolution of its links passes
    // through.
    std::filesystem::path resolvedExecutable() const;

    bool operator==(const TessalOfficeConfiguration&) const = default;
};

}  // namespace tessal
