#pragma once

// Safe access to one private folder of the Chrome bridge through an open descriptor:
// paths are walked one component at a time without following links, and every file is
// private to the user, size-limited and written whole through a temporary name.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/SafeFile.h"

namespace tessal {

class TessalChromeBridgeDirectory {
public:
    static constexpr std::size_t maximumFileBytes = 524288;
    static constexpr std::size_t maximumNameBytes = 128;
    static constexpr std::size_t maximumNames = 256;

    // Opens the absolute, standard folder path `path` (no "." or ".." components, no
    // empty ones) from "/" without following any link; with `create`, missing folders are
    // made with mode 0700. The last folder must be private to the user when
    // `privateDirectory`, otherwise owned by the user or the superuser and not writable
    // by group or others. Throws TessalChromeBridgeError.
    static TessalChromeBridgeDirectory open(const std::filesystem::path& path, bool create, bool privateDirectory);

    // The private subfolder `name`, made with mode 0700 first when `create`.
    TessalChromeBridgeDirectory child(const std::string& name, bool create) const;

    // The names in the folder without ".", ".." and temporary names, in the system's
    // order; more than 256 fail with `storage`.
    std::vector<std::string> names() const;

    // The bytes of the private file `name`, or nullopt when nothing has that name.
    std::optional<std::string> read(const std::string& name) const;

    // Writes `data` under `name` through a temporary name, flushed to storage. Without
    // `replacing` an existing file is never overwritten (the write fails with `storage`).
    void write(const std::string& name, std::string_view data, bool replacing) const;

    // Removes the file `name`; true when it existed. Other failures are `storage`.
    bool removeFile(const std::string& name) const;

    // Nothing when `name` is a regular, executable file of the user or the superuser that
    // group and others cannot write; `invalidPath` otherwise.
    void validateExecutable(const std::string& name) const;

    // Nothing when `name` is one path component of at most 128 bytes; `invalidPath` otherwise.
    static void validateName(std::string_view name);

    // Whether `path` is absolute and already standard: no empty, "." or ".." component.
    static bool isStandardPath(const std::string& path);

    int descriptor() const { return descriptor_.get(); }

    TessalChromeBridgeDirectory(TessalChromeBridgeDirectory&&) noexcept = default;
    TessalChromeBridgeDirectory& operator=(TessalChromeBridgeDirectory&&) noexcept = default;

private:
    explicit TessalChromeBridgeDirectory(FileDescriptor descriptor) : descriptor_(std::move(descriptor)) {}
    friend class TessalChromeBridgeMailbox;

    // Every name, temporary ones included, without a cap: for clearing abandoned folders.
    std::vector<std::string> allNames() const;

    FileDescriptor descriptor_;
};

}  // namespace tessal
