#pragma once

// File URLs as the stored records write them: "file://" and the absolute path with
// every byte outside a path's plain characters percent-encoded (a space is "%20").
// For parsing web addresses use URLComponents.h; for opening a path, SafeFile.h.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tessal::file_url {

// The path's bytes with everything but letters, digits, "-._~", the sub-delimiters,
// ":", "@" and "/" written as "%XX" (upper-case hexadecimal).
std::string percentEncodedPath(std::string_view path);
// "file://" + the percent-encoded absolute path.
std::string fromPath(const std::filesystem::path& path);
// Whether `text` is a URL whose scheme is "file" (any letter case).
bool isFileURL(std::string_view text);
// The decoded path of a file URL; nullopt for anything else.
std::optional<std::filesystem::path> toPath(std::string_view text);

}  // namespace tessal::file_url
