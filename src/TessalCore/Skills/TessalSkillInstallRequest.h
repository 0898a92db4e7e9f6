#pragma once

// What to install: a package folder, the folder of installed skills, and the identifier
// that names the installed folder and must be the skill's declared name.

#include <filesystem>
#include <string>
#include <utility>

namespace tessal {

struct TessalSkillInstallRequest {
    std::filesystem::path packageDirectory;
    std::filesystem::path installationDirectory;
    std::string identifier;

    TessalSkillInstallRequest() = default;
    TessalSkillInstallRequest(std::filesystem::path packageDirectory, std::filesystem::path installationDirectory,
                              std::string identifier)
        : packageDirectory(std::move(packageDirectory)),
          installationDirectory(std::move(installationDirectory)),
          identifier(std::move(identifier)) {}

    bool operator==(const TessalSkillInstallRequest&) const = default;
};

}  // namespace tessal
