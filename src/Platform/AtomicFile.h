#pragma once

// Whole files that appear at once: a file is replaced (`replaceAt`, `write`) or created
// (`createAt`) through a synchronised temporary file in the same folder and one rename,
// so that a reader sees the old bytes or the new ones, never a mix, and a crash leaves
// at most a temporary file behind. Reads are capped and never follow a link. For
// descriptor-relative access to parts of files and folders use Platform/SafeFile.h; for
// one JSON document with a set-aside of unreadable files, Platform/JsonFileStore.h.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Error.h"

namespace tessal {

class FileError : public Error {
public:
    enum class Kind { notFound, tooLarge, notRegularFile, symbolicLink, io };
    // `code`: the errno value the system refused with, 0 when none is known.
    FileError(Kind kind, std::string message, int code = 0) : Error(std::move(message)), kind_(kind), code_(code) {}
    Kind kind() const { return kind_; }
    // For a caller that words the reason itself: EROFS, ENOSPC, EACCES...
    int code() const { return code_; }

private:
    Kind kind_;
    int code_;
};

// A failed step of atomic_file::write, for stores that word each step's failure in
// their own terms. `code()` is the errno value.
class AtomicWriteError : public FileError {
public:
    enum class Step { createTemporary, write, flush, rename };
    AtomicWriteError(Step step, int code, std::string message)
        : FileError(Kind::io, std::move(message), code), step_(step) {}
    Step step() const { return step_; }

private:
    Step step_;
};

namespace atomic_file {

// How replaceAt and createAt write the temporary file.
struct Writing {
    // The temporary file is named this prefix, a fresh upper-case UUID and ".tmp"; by
    // default "." and the file's name and ".".
    std::optional<std::string> temporaryPrefix;
    // The file's permissions, exactly (whatever the umask)...
    mode_t mode = 0600;
    // ...or narrowed by the umask, as for a file the user's own programs would make.
    bool narrowedByUmask = false;
    // Writes the contents into the open temporary file instead of `bytes`; what it throws
    // ends the write.
    std::function<void(int fd)> fill;
    // Runs on the written, synchronised temporary file just before it takes the name (a
    // check of what stands there, say); what it throws ends the write with the old file
    // whole.
    std::function<void(int fd)> beforeRename;
};

// Replaces (or creates) `name` inside the open folder `directory` with `bytes`: a
// temporary file in the same folder is written, synchronised, renamed over `name`, and
// the folder synchronised. On any failure the temporary file is removed and the old file
// is untouched. Throws AtomicWriteError (or what `fill` and `beforeRename` throw).
void replaceAt(int directory, const std::string& name, std::string_view bytes, const Writing& writing = {});
// The same, but the file appears only when nothing has the name yet: false (and nothing
// written) when something does. Never replaces, also on a file system without
// exclusive renames (a hard link is used there).
bool createAt(int directory, const std::string& name, std::string_view bytes, const Writing& writing = {});

// Replaces (or creates) the file a user chose by absolute path, the way a save dialog
// does: links above it are followed (the user's own folders), but a link standing under
// the name is itself replaced, never written through to its target. A replaced regular
// file keeps its permissions; a new one gets 0666 narrowed by the umask. The temporary
// file's name is short, so that a name near the system's limit fails at the rename as
// too long (AtomicWriteError with ENAMETOOLONG). Throws FileError.
void replaceChosenFile(const std::filesystem::path& path, std::string_view bytes);

// Moves the unreadable file `file` aside under the first free name that `asideName`
// gives for attempt 1, 2, ... (an earlier file set aside is never replaced), and
// returns that name; nullopt when `file` no longer exists. Throws FileError.
std::optional<std::filesystem::path> setAside(const std::filesystem::path& file,
                                              const std::function<std::filesystem::path(int attempt)>& asideName);

// Writes `bytes` through a temporary file in the same folder, fsyncs it, renames it
// over `path` and fsyncs the folder. The folder is created 0700 when missing; the
// file is 0600. Throws FileError on failure (AtomicWriteError for the steps after the
// folder; the old file is then untouched).
void write(const std::filesystem::path& path, std::string_view bytes);
// The same with the temporary file named `temporaryPrefix`, a fresh upper-case UUID and
// ".tmp"; throws AtomicWriteError (createTemporary) when that file cannot be created.
void write(const std::filesystem::path& path, std::string_view bytes, std::string_view temporaryPrefix);

// Whether `name` is a temporary file's as the writers here name them: a prefix ending in
// "." or "-" (by default "." and the file's name and "."), an upper-case UUID and ".tmp".
bool isTemporaryName(std::string_view name);
// The clock the file system stamps files with (coarser than the system clock's fine
// reading): a file made after a reading never has an older time.
std::chrono::system_clock::time_point fileClockNow();
// Removes the temporary files that writes cut short (a kill between the write and the
// rename) left in `folder` and the folders under it: regular files of this user named as
// isTemporaryName says and last changed before `before`. Links are neither followed nor
// removed, and every other file, the ones they were for among them, stays as it is. What
// cannot be read or removed stays too; the number removed.
std::size_t removeStaleTemporaries(const std::filesystem::path& folder, std::chrono::system_clock::time_point before);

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
// The same with the bytes placed at the buffer's first 64-byte boundary instead of its
// start: the kernel copies a large file several times faster to an address aligned as
// its pages are on some processors. The bytes read, followed by `spare` bytes of the buffer.
std::optional<std::string_view> readAligned(const std::filesystem::path& path, std::size_t maxBytes,
                                            std::string& buffer, std::size_t spare);

}  // namespace atomic_file
}  // namespace tessal
