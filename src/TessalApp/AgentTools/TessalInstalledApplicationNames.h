#pragma once

// The installed applications' names and programs for the request classifier: read from
// the desktop entries on a worker and kept for the main thread, which never reads them.

#include <memory>
#include <string>
#include <vector>

namespace tessal::TessalInstalledApplicationNames {

// Reads the desktop entries now (off the main thread) and keeps what it read.
std::vector<std::string> read();

// What the last read found; empty before the first.
std::shared_ptr<const std::vector<std::string>> known();

}  // namespace tessal::TessalInstalledApplicationNames
