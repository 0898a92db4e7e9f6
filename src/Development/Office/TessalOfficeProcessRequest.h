#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tessal {

// One run of the Office helper: the interpreter, its arguments, and the private scratch
// folder that is the only place the helper may write.
struct TessalOfficeProcessRequest {
    std::filesystem::path executable;
    std::vector<std::string> arguments;
    std::filesystem::path directory;

    TessalOfficeProcessRequest() = default;
    TessalOfficeProcessRequest(std::filesystem::path executable, std::vector<std::string> arguments,
                               std::filesystem::path directory)
        : executable(std::move(executable)), arguments(std::move(arguments)), directory(std::move(directory)) {}

    bool operator==(const TessalOfficeProcessRequest&) const = default;
};

}  // namespace tessal
