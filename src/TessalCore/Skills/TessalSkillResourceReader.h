#pragma once

// The one guarded reader of text taken out of a skill folder: it walks from "/" one
// component at a time without following a link, refuses hidden and credential-like
// names, and returns a regular file of at most 64 KiB of UTF-8 text.

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace tessal {

class TessalSkillResourceReader {
public:
    static constexpr std::size_t maximumPathBytes = 2048;
    static constexpr std::size_t maximumFileBytes = 65536;

    // File names (lower case) that are never read, whatever folder they are in.
    static const std::set<std::string>& credentialFiles();

    // The text of `relativePath` ("/"-separated) inside `directory`. Throws
    // TessalSkillActivationError for a refused path, a missing or non-regular file, a
    // file over the limit or not UTF-8; a failed read passes on its SafeFileError.
    static std::string read(std::string_view relativePath, const std::filesystem::path& directory);
};

}  // namespace tessal
