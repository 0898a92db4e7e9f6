/*
 * Wraps the Linux file calls so that work goes through descriptors rather than paths that could
 * come to mean something else between two steps. The open helpers return owning descriptors that
 * are closed on exec, and most of them refuse a symbolic link as the last component. Walks go down
 * one folder at a time, each opened relative to the one before, and the private folder functions
 * check owner and mode on the opened folder itself. Failures become exceptions built from errno,
 * so nothing may disturb errno between a failed call and its report.
 */
#include "Platform/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef RENAME_NOREPLACE
// For C library headers that do not define the flag.
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace tessal {

// The base is initialised before the members, so the message is built while operation still holds
// its text.
SafeFileError::SafeFileError(std::string operation, int code)
    : Error(operation + ": " + std::strerror(code) + "."), operation_(std::move(operation)), code_(code) {}

WalkError::WalkError(Step step, std::string walked, int code)
    : SafeFileError(
          std::string(step == Step::create ? "Could not create the folder \"" : "Could not open the folder \"") +
              walked + "\"",
          code),
      step_(step),
      walked_(std::move(walked)) {}

// ENOTDIR also comes back for an ordinary file in the way, so true means that a link or some other
// non-folder was met.
bool WalkError::refusedLink() const { return step_ == Step::open && (code() == ELOOP || code() == ENOTDIR); }

bool WalkError::missing() const { return step_ == Step::open && code() == ENOENT; }

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
}

void FileDescriptor::reset(int fd) {
    // A negative number stands for holding nothing and is not closed.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace safe_file {
namespace {

// Reads errno before anything else can change it.
[[noreturn]] void fail(const char* operation, std::string_view name) {
    int code = errno;
    throw SafeFileError(std::string(operation) + " \"" + std::string(name) + "\"", code);
}

[[noreturn]] void fail(const char* operation, int fd) {
    int code = errno;
    throw SafeFileError(std::string(operation) + " (descriptor " + std::to_string(fd) + ")", code);
}

}  // namespace

FileDescriptor openDirectory(const std::filesystem::path& path) {
    int fd;
    do {
        // O_NOFOLLOW concerns the last component only: links earlier in the path are followed
        // here, whereas walk refuses them at each step.
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) fail("Could not open the folder", std::string_view(path.c_str()));
    return FileDescriptor(fd);
}

FileDescriptor openDirectoryAt(int directory, const std::string& name) {
    return openAt(directory, name, O_RDONLY | O_DIRECTORY);
}

FileDescriptor openAt(int directory, const std::string& name, int flags, mode_t mode) {
    int fd;
    do {
        // The two flags are added whatever the caller passes. The mode matters only when the flags
        // can create a file.
        fd = ::openat(directory, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) fail("Could not open", name);
    return FileDescriptor(fd);
}

FileDescriptor openChosenFile(const std::filesystem::path& path) {
    int fd;
    do {
        // Without O_NOFOLLOW, a link given as the path leads to its target.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) fail("Could not open", std::string_view(path.c_str()));
    return FileDescriptor(fd);
}

OpenedFile openForReadingAt(int directory, const std::string& name) {
    OpenedFile file;
    // O_NONBLOCK keeps the open from waiting forever on a named pipe that has no writer.
    file.descriptor = openAt(directory, name, O_RDONLY | O_NONBLOCK);
    // Taken from the descriptor, so it describes the file that was opened even if the name has
    // since been given to another.
    file.status = status(file.descriptor.get());
    return file;
}

OpenedFile openChosenFileForReading(const std::filesystem::path& path) {
    // AT_FDCWD resolves a relative path from the current directory. Going through openAt, this
    // refuses a link as the last component, which openChosenFile follows.
    return openForReadingAt(AT_FDCWD, path.string());
}

namespace {

// Returns -1 with errno intact instead of throwing, because walkFrom has to tell a missing folder
// from other failures.
int openFolderStep(int directory, const char* name) {
    int fd;
    do {
        fd = ::openat(directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens each component of `path` relative to the folder before it, creating missing ones if asked.
// `walked` collects the path so far for error messages only and is never opened.
WalkedFolder walkFrom(FileDescriptor current, std::string walked, std::string_view path, const WalkOptions& options) {
    WalkedFolder result;
    std::size_t start = 0;
    while (start <= path.size()) {
        // A missing separator gives npos, which min turns into the end of the path. "/a//b" yields
        // an empty part, "a", an empty part and "b"; start then becomes 6, past the size of 5, and
        // the loop ends.
        std::size_t end = std::min(path.find('/', start), path.size());
        std::string component(path.substr(start, end - start));
        start = end + 1;
        if (component.empty()) continue;
        if (!walked.empty() && walked.back() != '/') walked += '/';
        walked += component;
        // ".." would climb out of the folder reached so far, and a null byte would cut the name
        // short in the system call.
        if (component == "." || component == ".." || component.find('\0') != std::string::npos) {
            throw WalkError(WalkError::Step::name, walked, EINVAL);
        }
        // Cleared at each step, so that the flag tells only about the last component.
        result.createdLast = false;
        if (options.beforeStep) options.beforeStep();
        int next = openFolderStep(current.get(), component.c_str());
        if (next < 0 && errno == ENOENT && options.create) {
            if (options.beforeStep) options.beforeStep();
            if (::mkdirat(current.get(), component.c_str(), options.mode) == 0) {
                result.createdLast = true;
            } else if (errno != EEXIST) {
                throw WalkError(WalkError::Step::create, walked, errno);
            }
            // Opened with the same flags as before, so a link put in the new folder's place is
            // still refused.
            next = openFolderStep(current.get(), component.c_str());
        }
        if (next < 0) throw WalkError(WalkError::Step::open, walked, errno);
        // Assigning closes the parent, so a deep path holds no more than two descriptors at a
        // time.
        current = FileDescriptor(next);
    }
    // A path without components, such as "/", ends with the starting folder itself.
    result.folder = std::move(current);
    return result;
}

}  // namespace

WalkedFolder walk(const std::filesystem::path& path, const WalkOptions& options) {
    const std::string& text = path.native();
    // Relative paths are refused, since the walk starts at the root; walkAt takes those.
    if (text.empty() || text.front() != '/') throw WalkError(WalkError::Step::name, text, EINVAL);
    int root;
    do {
        root = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (root < 0 && errno == EINTR);
    if (root < 0) throw WalkError(WalkError::Step::start, "/", errno);
    return walkFrom(FileDescriptor(root), "/", text, options);
}

WalkedFolder walkAt(int directory, std::string_view path, const WalkOptions& options) {
    // The walk closes each folder as it leaves it, so it works on a duplicate and the caller's
    // descriptor stays open.
    return walkFrom(duplicate(directory), std::string(), path, options);
}

namespace {

// Inspects and changes the open descriptor, not the name, so the folder that was checked is the
// one returned. errno is set by hand where a test fails without a system call, because fail reads
// it.
FileDescriptor checkedPrivateFolder(FileDescriptor folder, const std::string& name) {
    struct stat info = status(folder.get());
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        fail("Could not use the folder", name);
    }
    if (info.st_uid != ::geteuid()) {
        errno = EPERM;
        fail("The folder belongs to another user", name);
    }
    // Any other mode is brought to 0700, for example 0755; a folder already at 0700 is left
    // untouched.
    if ((info.st_mode & 0777) != 0700 && ::fchmod(folder.get(), 0700) != 0) {
        fail("Could not protect the folder", name);
    }
    return folder;
}

// Opens the folder `name` of `directory` (AT_FDCWD for a path), telling a link (ELOOP)
// from anything else that is not a folder (ENOTDIR): O_DIRECTORY answers ENOTDIR for both.
FileDescriptor openPrivateCandidate(int directory, const std::string& name) {
    int fd;
    do {
        fd = ::openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return FileDescriptor(fd);
    // Saved because fstatat overwrites errno. If that call fails too, the first code is the one
    // reported.
    int code = errno;
    struct stat info {};
    if ((code == ENOTDIR || code == ELOOP) && ::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        code = S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR;
    }
    errno = code;
    fail("Could not open the folder", name);
}

}  // namespace

FileDescriptor preparePrivateFolderAt(int directory, const std::string& name) {
    // The result is ignored on purpose: a folder that was already there is acceptable once it
    // passes the same checks as a new one.
    makeDirectoryAt(directory, name, 0700);
    return checkedPrivateFolder(openPrivateCandidate(directory, name), name);
}

FileDescriptor preparePrivateFolder(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        fail("Could not create the folder", std::string_view(path.c_str()));
    return checkedPrivateFolder(openPrivateCandidate(AT_FDCWD, path.string()), path.string());
}

void createPrivateDirectories(const std::filesystem::path& folder) {
    struct stat info {};
    // stat follows links, so an existing link to a folder is accepted here.
    if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return;
    // Parents come first: with only "/a" present, "/a/b/c" makes "/a/b" and then "/a/b/c". The
    // comparison ends the recursion at the root, which is its own parent.
    if (folder.has_parent_path() && folder.parent_path() != folder) createPrivateDirectories(folder.parent_path());
    // EEXIST is accepted because another process may have made the folder meanwhile, or the path
    // ended in a slash and the parent step has just made it.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        fail("Could not create the folder", std::string_view(folder.c_str()));
}

void forEachEntry(int directory, const std::function<bool(const DirectoryEntry&)>& visit) {
    // closedir closes the descriptor its stream was made from, so the stream gets a duplicate and
    // the caller keeps its own.
    FileDescriptor copy = duplicate(directory);
    DIR* stream = ::fdopendir(copy.get());
    if (stream == nullptr) fail("Could not list the folder", directory);
    // Ownership passes to the stream only once fdopendir has succeeded; until then `copy` closes
    // the duplicate.
    copy.release();
    struct Closer {
        DIR* stream;
        ~Closer() { ::closedir(stream); }
    } closer{stream};
    // The duplicate shares the position of `directory`; start from the beginning.
    ::rewinddir(stream);
    DirectoryEntry current;
    while (true) {
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // is cleared each time because the visitor may have changed it.
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            if (errno != 0) fail("Could not list the folder", directory);
            return;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        current.name.assign(name);
        // Some file systems give DT_UNKNOWN here, so a visitor that depends on the type must be
        // ready to look it up.
        current.type = entry->d_type;
        // The same entry object is filled again for the next name, so a visitor must copy what it
        // wants to keep.
        if (!visit(current)) return;
    }
}

std::vector<std::string> entryNames(int directory) {
    std::vector<std::string> names;
    forEachEntry(directory, [&](const DirectoryEntry& entry) {
        names.push_back(entry.name);
        return true;
    });
    return names;
}

FileDescriptor duplicate(int fd) {
    // Unlike plain dup, this sets close-on-exec on the copy. The file position is still shared
    // with the original.
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) fail("Could not duplicate the descriptor", fd);
    return FileDescriptor(copy);
}

std::optional<struct stat> statAt(int directory, const std::string& name) {
    struct stat info {};
    if (::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // Only a missing name is an empty answer; other failures, such as a denied search, throw.
        // A link is described itself, not its target.
        if (errno == ENOENT) return std::nullopt;
        fail("Could not inspect", name);
    }
    return info;
}

struct stat status(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) fail("Could not inspect the descriptor", fd);
    return info;
}

std::optional<struct stat> linkStatus(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return std::nullopt;
        fail("Could not inspect", std::string_view(path.c_str()));
    }
    return info;
}

bool makeDirectoryAt(int directory, const std::string& name, mode_t mode) {
    if (::mkdirat(directory, name.c_str(), mode) == 0) return true;
    if (errno == EEXIST) return false;
    fail("Could not create the folder", name);
}

std::string readUpTo(int fd, std::size_t maxBytes, std::size_t expectedBytes) {
    std::string bytes;
    // Start from the expected size (one more byte shows end of file at once) and grow
    // geometrically, so a small read never clears a large buffer.
    std::size_t capacity = std::min(maxBytes, std::max<std::size_t>(expectedBytes + 1, 4096));
    // Stops at maxBytes without looking further, so a result of exactly that size does not show
    // whether the file went on.
    while (bytes.size() < maxBytes) {
        std::size_t old = bytes.size();
        if (old == capacity) capacity = std::min(maxBytes, capacity * 2);
        bytes.resize(capacity);
        ssize_t count = ::read(fd, bytes.data() + old, capacity - old);
        if (count < 0) {
            // Drops the unread part before a retry or an exception, so the size always equals the
            // bytes really read.
            bytes.resize(old);
            if (errno == EINTR) continue;
            fail("Could not read", fd);
        }
        bytes.resize(old + static_cast<std::size_t>(count));
        if (count == 0) break;
    }
    return bytes;
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            fail("Could not write", fd);
        }
        // write may take only part of the bytes; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

void synchronize(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) fail("Could not synchronise", fd);
    }
}

void renameAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to) {
    // An existing file at the target name is replaced.
    if (::renameat(fromDirectory, from.c_str(), toDirectory, to.c_str()) != 0) fail("Could not rename", from);
}

void renameNoReplace(int fromDirectory, const std::string& from, int toDirectory, const std::string& to) {
    // Fails with EEXIST when the target exists. The kernel tests and renames in one step, which a
    // separate check beforehand could not do.
    if (::syscall(SYS_renameat2, fromDirectory, from.c_str(), toDirectory, to.c_str(), RENAME_NOREPLACE) != 0) {
        fail("Could not rename", from);
    }
}

void unlinkAt(int directory, const std::string& name, int flags) {
    // Removing a folder needs AT_REMOVEDIR in flags, and the folder must be empty.
    if (::unlinkat(directory, name.c_str(), flags) != 0) fail("Could not remove", name);
}

bool removeIfPresentAt(int directory, const std::string& name, int flags) {
    if (::unlinkat(directory, name.c_str(), flags) == 0) return true;
    if (errno == ENOENT) return false;
    fail("Could not remove", name);
}

std::optional<std::string> resolvedPath(const std::filesystem::path& path) {
    // Given a null buffer, realpath allocates the result, which has to be freed here. It fails
    // when any part of the path does not exist.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return std::nullopt;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::optional<std::filesystem::path> pathOf(int fd) {
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string buffer(4096, '\0');
    ssize_t count = ::readlink(link.c_str(), buffer.data(), buffer.size());
    // readlink cuts a long target without an error, so a completely filled buffer may hold only
    // part of the path and is rejected.
    if (count < 0 || static_cast<std::size_t>(count) >= buffer.size()) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(count));
    // "/old/path (deleted)" names an item that is gone; "pipe:[…]", "socket:[…]" and
    // "anon_inode:…" are not paths at all.
    constexpr std::string_view kDeleted = " (deleted)";
    if (buffer.empty() || buffer.front() != '/') return std::nullopt;
    if (buffer.size() >= kDeleted.size() &&
        buffer.compare(buffer.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
        return std::nullopt;
    }
    return std::filesystem::path(buffer);
}

// Answers false for the listed file system types or a folder with case folding switched on, true
// when the flags can be read and lack it, and nothing when they cannot be read.
std::optional<bool> caseSensitiveNames(int fd) {
    constexpr unsigned long kMsdos = 0x4d44;
    constexpr unsigned long kExfat = 0x2011BAB0;
    constexpr unsigned long kNtfs3 = 0x7366746e;
    constexpr unsigned long kCifs = 0xFF534D42;
    constexpr unsigned long kSmb2 = 0xFE534D42;
    constexpr unsigned long kSmb = 0x517B;
#ifndef FS_CASEFOLD_FL
    constexpr int FS_CASEFOLD_FL = 0x40000000;
#endif
    std::optional<bool> answer;
    struct statfs volume {};
    if (::fstatfs(fd, &volume) == 0) {
        // f_type is signed and its width depends on the platform. A type such as 0xFF534D42 may
        // arrive sign-extended to 0xFFFFFFFFFF534D42, and the mask brings it back to the constant.
        auto type = static_cast<unsigned long>(volume.f_type) & 0xFFFFFFFFUL;
        if (type == kMsdos || type == kExfat || type == kNtfs3 || type == kCifs || type == kSmb2 || type == kSmb) {
            return false;
        }
    }
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        // The flag belongs to a single folder and not the whole volume, so the answer holds for
        // `fd` alone.
        if (flags & FS_CASEFOLD_FL) return false;
        answer = true;
    }
    return answer;
}

}  // namespace safe_file
}  // namespace tessal
