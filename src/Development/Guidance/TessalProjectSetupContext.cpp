/*
 * Gathers the facts the templates depend on: which known manifests lie at the root, and a folder
 * name fit for one line of text. Lookups go through the descriptor; the root path serves only for
 * the name and for error messages.
 */
#include "Development/Guidance/TessalProjectSetupContext.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "Development/Guidance/TessalProjectSetupError.h"
#include "Platform/Immortal.h"
#include "Platform/SafeFile.h"
#include "Platform/Text.h"

namespace tessal {

const std::vector<std::string>& TessalProjectSetupContext::manifestNames() {
    // This order carries over to the manifests field and from there to the generated sentence.
    static const auto& names = immortal<std::vector<std::string>>(
        {"Package.swift", "package.json", "pyproject.toml", "requirements.txt", "Cargo.toml", "go.mod", "Gemfile",
         "Makefile", "CMakeLists.txt", "meson.build"});
    return names;
}

TessalProjectSetupContext TessalProjectSetupContext::inspect(const std::filesystem::path& root, int descriptor) {
    TessalProjectSetupContext context;
    for (const auto& name : TessalProjectSetupContext::manifestNames()) {
        std::optional<struct stat> status;
        try {
            status = safe_file::statAt(descriptor, name);
        } catch (const SafeFileError& error) {
            throw TessalProjectSetupError(error.code(), (root / name).string());
        }
        // A folder or a link named "Makefile" does not count as a manifest.
        if (status && S_ISREG(status->st_mode)) context.manifests.push_back(name);
    }
    std::string name;
    // Invalid UTF-8 is cleaned before decoding. A line break in the name becomes a space, which
    // keeps the README heading on one line.
    for (char32_t scalar : text::scalars(text::sanitizeUtf8(root.filename().string()))) {
        name += text::isControl(scalar) ? std::string(" ") : text::fromScalar(scalar);
    }
    context.projectName = name;
    return context;
}

}  // namespace tessal
