#pragma once

// Descriptor-based access to the private LocalAuth folder: the folder is opened one
// component at a time from "/" without following a link, and every file must be a
// private regular file of the real user within its cap. Every failure is
// TessalLocalAuthError (invalidConfiguration), except a removal lock held by another
// writer (unavailable).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/SafeFile.h"
#include "Platform/Uuid.h"

namespace tessal {

class TessalLocalAuthSecureFiles {
public:
    static constexpr std::size_t configurationCap = 4096;
    static constexpr std::size_t tokenCap = 128;
    static constexpr std::size_t removalsCap = 65536;

    // The folder, owned by the real user with mode 0700; none when a component is
    // missing and `create` is off. With `create`, missing components are made 0700.
    static std::optional<FileDescriptor> directoryDescriptor(const std::filesystem::path& folder, bool create);
    // Owner, type, mode 0600, one link and size within the cap.
    static void validateFile(int descriptor, std::uint64_t maximumBytes);
    // One file of the folder; none when it does not exist.
    static std::optional<std::string> readFile(int directory, const std::string& name, std::size_t maximumBytes);
    // pending-removals.json in file order (empty when missing).
    static std::vector<Uuid> pendingRemovals(int directory);
    // Replaces pending-removals.json through a temporary file, a flush and a rename.
    static void writeFile(int directory, std::string_view data);
    // Adds or removes one identifier under the non-blocking lock on pending-removals.lock.
    static void updateRemovals(const std::filesystem::path& folder, const Uuid& connectionID, bool adding);
};

}  // namespace tessal
