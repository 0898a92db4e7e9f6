#include "Development/Guidance/TessalProjectSetupContext.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "Development/Guidance/TessalProjectSetupError.h"
#include "Platform/Text.h"

namespace tessal {

const std::vector<std::string>& TessalProjectSetupContext::manifestNames() {
    static const std::vector<std::string> names = {"Package.swift", "package.json", "pyproject.toml", "requirements.txt",
                                                   "Cargo.toml",    "go.mod",       "Gemfile",        "Makefile",
                                                   "CMakeLists.txt", "meson.build"};
    return names;
}

TessalProjectSetupContext TessalProjectSetupContext::inspect(const std::filesystem::path& root, int descriptor) {
    TessalProjectSetupContext context;
    for (const auto& name : TessalProjectSetupContext::manifestNames()) {
        struct stat status {};
        if (::fstatat(descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISREG(status.st_mode)) context.manifests.push_back(name);
        } else if (errno != ENOENT) {
            throw TessalProjectSetupError(errno, (root / name).string());
        }
    }
    std::string name;
    for (char32_t scalar : text::scalars(text::sanitizeUtf8(root.filename().string()))) {
        name += text::isControl(scalar) ? std::string(" ") : text::fromScalar(scalar);
    }
    context.projectName = name;
    return context;
}

}  // namespace tessal
