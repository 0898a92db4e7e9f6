#pragma once

// Descriptor-relative file access that never follows a symbolic link: every open is
// O_NOFOLLOW | O_CLOEXEC relative to a held folder descriptor, a path is walked one
// folder at a time (`walk`), renames can refuse to replace, and writes can be
// synchronised to storage. Code outside Platform reaches the file system through these
// functions (and Platform/AtomicFile.h for whole files), never through open(2) and its
// relatives; whole files written at once (a store, a new file) go through AtomicFile.

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A failed step of a walk: the step, the components walked so far with the failing one
// last ("/a/b" from "/", "a/b" from a folder), and the errno value. A link or a
// non-folder at any depth fails at `open` with ELOOP or ENOTDIR.
class WalkError : public SafeFileError {
public:
    enum class Step {
        start,  // "/" itself could not be opened
        name,   // a "." or ".." component, a NUL byte, or a relative path where "/" was asked for
        open,
        create
    };
    WalkError(Step step, std::string walked, int code);
    Step step() const { return step_; }
    const std::string& walked() const { return walked_; }
    // The component is a link or not a folder.
    bool refusedLink() const;
    // The component does not exist (and the walk was not asked to create it).
    bool missing() const;

private:
    Step step_;
    std::string walked_;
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
// The same for a file the user chose by absolute path: links above it are followed (the
// user's own), a link as the last component is refused, and a FIFO does not hold the open.
OpenedFile openChosenFileForReading(const std::filesystem::path& path);
// How `walk` treats missing folders.
struct WalkOptions {
    // Missing folders are made with `mode` (one made meanwhile by someone else is used).
    bool create = false;
    mode_t mode = 0700;
    // Called before each component is opened and before each folder is made: a
    // cancellation check, say; what it throws ends the walk.
    std::function<void()> beforeStep;
};

// The folder a walk ends in, opened.
struct WalkedFolder {
    FileDescriptor folder;
    bool createdLast = false;  // the walk itself made the last component
};

// Opens the absolute folder `path` from "/" one component at a time, each relative to
// the one before and never through a link, so that no link at any depth (and no rename
// of a folder above meanwhile) leads elsewhere. Empty components are skipped; "." and
// ".." are refused. Throws WalkError.
WalkedFolder walk(const std::filesystem::path& path, const WalkOptions& options = {});
// The same from the open folder `directory` along the relative `path` ("" gives a
// duplicate of `directory`).
WalkedFolder walkAt(int directory, std::string_view path, const WalkOptions& options = {});

// Makes `name` inside `directory` a folder private to the user and returns it opened:
// created 0700 when missing; refused when it is a link or not a folder (SafeFileError
// with ELOOP or ENOTDIR) or belongs to another user (EPERM); set to exactly 0700 when it
// had other permissions.
FileDescriptor preparePrivateFolderAt(int directory, const std::string& name);
// The same for a path whose parent exists (links above the last component are followed,
// as the parent is the system's or the user's own, such as /tmp or $XDG_RUNTIME_DIR).
FileDescriptor preparePrivateFolder(const std::filesystem::path& path);
// Creates `folder` and its missing parents with mode 0700; an existing folder is kept
// as it is. Throws SafeFileError.
void createPrivateDirectories(const std::filesystem::path& folder);

// Opens a file the user chose by path read-only, following links (a model file picked
// in a dialog may well be a link to where it lies); everything else opens with openAt.
FileDescriptor openChosenFile(const std::filesystem::path& path);

// A close-on-exec duplicate.
FileDescriptor duplicate(int fd);

// Status of `name` inside `directory` without following a link; nullopt when it does not exist.
std::optional<struct stat> statAt(int directory, const std::string& name);
struct stat status(int fd);
// Status of an absolute path without following a link; nullopt when it does not exist.
std::optional<struct stat> linkStatus(const std::filesystem::path& path);

// Creates a folder; returns false when something already exists under the name.
bool makeDirectoryAt(int directory, const std::string& name, mode_t mode);

// One entry of a folder listing; `type` is the d_type (DT_UNKNOWN when the file system
// does not tell).
struct DirectoryEntry {
    std::string name;
    unsigned char type = 0;
};
// Hands every entry of an open folder but "." and ".." to `visit`, in the system's order,
// from the start, through a duplicate so that `directory` keeps its own position; stops
// when `visit` returns false. Throws SafeFileError when the folder cannot be listed (the
// entries visited before a failure have been visited).
void forEachEntry(int directory, const std::function<bool(const DirectoryEntry&)>& visit);
// The names of every entry, in the system's order.
std::vector<std::string> entryNames(int directory);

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
// The same, false when nothing had the name.
bool removeIfPresentAt(int directory, const std::string& name, int flags = 0);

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
