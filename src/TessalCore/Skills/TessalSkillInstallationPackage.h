#pragma once

// A skill package held whole in memory: its folders and regular files, read and checked
// below an open folder descriptor, and written below another.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessal {

struct TessalSkillInstallationFile {
    std::string relativePath;  // "/"-separated, never beginning with "/"
    std::string content;

    bool operator==(const TessalSkillInstallationFile&) const = default;
};

struct TessalSkillInstallationPackage {
    static constexpr std::size_t maximumEntries = 1024;
    static constexpr std::size_t maximumPathBytes = 2048;
    static constexpr std::size_t maximumDepth = 10;
    static constexpr std::size_t maximumDocumentBytes = 65536;
    static constexpr std::size_t maximumFileBytes = 8388608;
    static constexpr std::size_t maximumTotalBytes = 33554432;
    static constexpr std::size_t chunkBytes = 16384;

    std::vector<std::string> directories;            // sorted
    std::vector<TessalSkillInstallationFile> files;  // sorted by path
    std::uint64_t totalBytes = 0;

    // Reads every folder and regular file below `descriptor` and checks the top-level
    // SKILL.md against the identifier. Throws TessalSkillInstallError, SafeFileError or
    // CancellationError.
    static TessalSkillInstallationPackage read(int descriptor, std::string_view identifier);

    // Creates the package's folders (0700) and files (0600, exclusive) below `descriptor`.
    void write(int descriptor) const;

    // Same folders, same files with the same contents, same size.
    bool operator==(const TessalSkillInstallationPackage&) const = default;

private:
    void collect(int descriptor, const std::string& prefix);
};

}  // namespace tessal
