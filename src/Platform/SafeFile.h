#pragma once

// Descriptor-relative file access that never follows a symbolic link: every open is
// O_NOFOLLOW | O_CLOEXEC relative to a held folder descriptor, renames can refuse to
// replace, and writes can be synchronised to storage.

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Error.h"

namespace tessal {

// A failed system call: `code()` is the errno value, `message()` names the operation.
class SafeFileError : public Error {
public:
    SafeFileError(std::string operation, int code);
    int code() const { return code_; }
    const std::string& operation() const { return operation_; }

private:
    std::string operation_;
    int code_ = 0;
};

// An owned descriptor, closed when released.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

namespace safe_file {

// Opens an absolute folder path read-only; the last component must not be a link.
FileDescriptor openDirectory(const std::filesystem::path& path);
// Opens `name` (one component) inside `directory` as a folder, never following a link.
FileDescriptor openDirectoryAt(int directory, const std::string& name);
// Opens `name` inside `directory` with `flags` (O_NOFOLLOW and O_CLOEXEC are always added).
FileDescriptor openAt(int directory, const std::string& name, int flags, mode_t mode = 0);
// An open file and its status, taken from the descriptor itself.
struct OpenedFile {
    FileDescriptor descriptor;
    struct stat status {};
};
// Opens `name` inside `directory` read-only, never following a link and never waiting:
// O_NONBLOCK keeps a FIFO (or a device) from holding the open until a writer appears.
// The caller refuses anything but a regular file by `status` before reading; regular
// files read as usual.
OpenedFile openForReadingAt(int directory, const std::string& name);
// A close-on-exec duplicate.
FileDescriptor duplicate(int fd);

// Status of `name` inside `directory` without following a link; nullopt when it does not exist.
std::optional<struct stat> statAt(int directory, const std::string& name);
struct stat status(int fd);
// Status of an absolute path without following a link; nullopt when it does not exist.
std::optional<struct stat> linkStatus(const std::filesystem::path& path);

// Creates a folder; returns false when something already exists under the name.
bool makeDirectoryAt(int directory, const std::string& name, mode_t mode);

// Reads at most `maxBytes` bytes from the current offset (fewer at end of file).
// `expectedBytes` (the file's size, say) only sizes the first buffer.
std::string readUpTo(int fd, std::size_t maxBytes, std::size_t expectedBytes = 0);
void writeAll(int fd, std::string_view bytes);
void synchronize(int fd);

// Renames, replacing whatever is at the destination.
void renameAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to);
// Renames only when nothing exists at the destination (EEXIST otherwise).
void renameNoReplace(int fromDirectory, const std::string& from, int toDirectory, const std::string& to);
// Removes a file (or, with AT_REMOVEDIR, an empty folder).
void unlinkAt(int directory, const std::string& name, int flags = 0);

// The absolute path with every link and "." or ".." resolved (realpath); nullopt with
// errno set when some part of it cannot be resolved.
std::optional<std::string> resolvedPath(const std::filesystem::path& path);

// The current path of an open descriptor, as the kernel reports it; nullopt when the
// kernel cannot tell, or answers with something that is not a path any more (an item
// that was removed, a pipe or socket, a path outside this process's view).
std::optional<std::filesystem::path> pathOf(int fd);

// Whether the file system of the open descriptor tells names apart by letter case:
// false on the case-insensitive file systems (vfat, exfat, ntfs3, cifs/smb2) and in a
// case-folding folder (FS_CASEFOLD_FL); nullopt when neither can be told.
std::optional<bool> caseSensitiveNames(int fd);

}  // namespace safe_file
}  // namespace tessal
