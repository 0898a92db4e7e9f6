#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Error.h"

namespace tessal {

class FileError : public Error {
public:
    enum class Kind { notFound, tooLarge, notRegularFile, symbolicLink, io };
    FileError(Kind kind, std::string message) : Error(std::move(message)), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// A failed step of atomic_file::write, for stores that word each step's failure in
// their own terms. `code()` is the errno value.
class AtomicWriteError : public FileError {
public:
    enum class Step { createTemporary, write, flush, rename };
    AtomicWriteError(Step step, int code, std::string message)
        : FileError(Kind::io, std::move(message)), step_(step), code_(code) {}
    Step step() const { return step_; }
    int code() const { return code_; }

private:
    Step step_;
    int code_;
};

// Whole-file reads and writes for the JSON stores.
namespace atomic_file {

// Writes `bytes` through a temporary file in the same folder, fsyncs it, renames it
// over `path` and fsyncs the folder. The folder is created 0700 when missing; the
// file is 0600. Throws FileError on failure (AtomicWriteError for the steps after the
// folder; the old file is then untouched).
void write(const std::filesystem::path& path, std::string_view bytes);
// The same with the temporary file named `temporaryPrefix`, a fresh upper-case UUID and
// ".tmp"; throws AtomicWriteError (createTemporary) when that file cannot be created.
void write(const std::filesystem::path& path, std::string_view bytes, std::string_view temporaryPrefix);

// Reads a regular file (never through a symbolic link) of at most `maxBytes` bytes,
// reading at most maxBytes + 1 and none when its size is already larger. nullopt when
// the file does not exist; FileError when it is larger, not a regular file, a link, or
// unreadable.
std::optional<std::string> read(const std::filesystem::path& path, std::size_t maxBytes);
// The same into `buffer`, from its start; the number of bytes read. The buffer grows to
// hold them and `spare` bytes more (a parser's padding), and never shrinks, so that one
// kept from read to read is not cleared or grown again.
std::optional<std::size_t> read(const std::filesystem::path& path, std::size_t maxBytes, std::string& buffer,
                                std::size_t spare);

}  // namespace atomic_file
}  // namespace tessal
