#pragma once

// The second start's side of the instance socket: hands its arguments to the running
// application and waits (a few seconds at most) for its answer. Plain sockets, so that a
// second start needs neither Qt nor a display; it runs before anything else in main.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tessal {

struct TessalInstanceClient {
    // Empty on success; otherwise why the arguments did not arrive.
    static std::string forward(const std::filesystem::path& socketPath, const std::vector<std::string>& arguments,
                               std::chrono::milliseconds patience = std::chrono::seconds(5));
};

}  // namespace tessal
