#pragma once

// Reads, validates and writes library.json: all or nothing, never through a link, at
// most 32 MiB, written atomically into a private folder (0700, the file 0600). Caches
// nothing; every call works on the file. The observable library is
// TessalWorkspaceLibraryModel.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Error.h"
#include "TessalApp/Browser/TessalWorkspaceLibrary.h"

namespace tessal {

// Why the library could not be read or written; the sentence fills the model's messages.
class TessalWorkspaceLibraryError : public Error {
public:
    enum class Kind { noPermission, invalidValue, outOfSpace };
    explicit TessalWorkspaceLibraryError(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class TessalWorkspaceLibraryStore {
public:
    static constexpr std::size_t maximumFileBytes = 33'554'432;
    static constexpr std::size_t maximumRecents = 20;
    static constexpr std::size_t maximumTitleCharacters = 200;
    static constexpr std::size_t maximumBodyBytes = 1'048'576;

    explicit TessalWorkspaceLibraryStore(std::filesystem::path directory) : directory_(std::move(directory)) {}

    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path file() const { return directory_ / "library.json"; }

    // The empty library when there is no file. Throws TessalWorkspaceLibraryError,
    // DecodingError or FileError; changes nothing on disk.
    TessalWorkspaceLibrarySnapshot load() const;
    // Throws the same; a refused snapshot leaves the file as it was.
    void save(const TessalWorkspaceLibrarySnapshot& snapshot) const;

    // The trimmed text when it is an http(s) address with a host and no credentials.
    static std::optional<std::string> validatedWebsite(std::string_view text);
    // Throws TessalWorkspaceLibraryError(invalidValue) for a snapshot the file may not hold.
    static void validate(const TessalWorkspaceLibrarySnapshot& snapshot);

private:
    void validateStorage() const;

    std::filesystem::path directory_;
};

}  // namespace tessal
