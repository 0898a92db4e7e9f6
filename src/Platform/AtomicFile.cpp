#include "Platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <utility>

#include "Platform/StoragePaths.h"
#include "Platform/Uuid.h"

namespace tessal::atomic_file {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    const int code = errno;
    throw FileError(FileError::Kind::io, what + " " + path.string() + ": " + std::strerror(code), code);
}

[[noreturn]] void fail(AtomicWriteError::Step step, const std::string& what, const std::string& shownName) {
    int code = errno;
    throw AtomicWriteError(step, code, what + " " + shownName + ": " + std::strerror(code));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

}  // namespace

namespace {

constexpr int kSetAsideAttempts = 1000;

#ifndef RENAME_NOREPLACE
constexpr unsigned kRenameNoReplace = 1U << 0;
#else
constexpr unsigned kRenameNoReplace = RENAME_NOREPLACE;
#endif

// Moves `from` to `to` only when nothing has that name (EEXIST otherwise). Without an
// exclusive rename on the file system a hard link refuses an existing name just as well;
// `from` then keeps its name as well, and `linked` says so.
int renameExclusively(int fromDirectory, const char* from, int toDirectory, const char* to, bool& linked) {
    linked = false;
    int moved = static_cast<int>(::syscall(SYS_renameat2, fromDirectory, from, toDirectory, to, kRenameNoReplace));
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
        linked = true;
        moved = ::linkat(fromDirectory, from, toDirectory, to, 0);
    }
    return moved;
}

enum class Placing { replace, createNew };

// The one temporary-then-rename writer; false when `createNew` found the name taken.
// `name` and `temporary` are relative to `directory` (AT_FDCWD and paths for write());
// `folder` is the descriptor of the folder that holds them, synchronised at the end (not
// when it is -1).
bool place(int directory, const std::string& name, const std::string& temporary, int folder, std::string_view bytes,
           const Writing& writing, Placing placing) {
    int raw;
    do {
        raw =
            ::openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, writing.mode);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0) fail(AtomicWriteError::Step::createTemporary, "cannot create", temporary);
    Descriptor file(raw);
    // From here on the temporary name goes away on every failure.
    struct Cleanup {
        int directory;
        const std::string& name;
        bool armed = true;
        ~Cleanup() {
            if (!armed) return;
            int saved = errno;
            ::unlinkat(directory, name.c_str(), 0);
            errno = saved;
        }
    } cleanup{directory, temporary};
    // The creation mode is narrowed by the umask; keep the bits asked for.
    if (!writing.narrowedByUmask) ::fchmod(file.get(), writing.mode);
    if (writing.fill) {
        writing.fill(file.get());
    } else {
        std::size_t written = 0;
        while (written < bytes.size()) {
            ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
            if (count < 0) {
                if (errno == EINTR) continue;
                fail(AtomicWriteError::Step::write, "cannot write", temporary);
            }
            written += static_cast<std::size_t>(count);
        }
    }
    int synced;
    do {
        synced = ::fsync(file.get());
    } while (synced != 0 && errno == EINTR);
    if (synced != 0 || ::close(file.release()) != 0) {
        fail(AtomicWriteError::Step::flush, "cannot flush", temporary);
    }
    if (writing.beforeRename) {
        Descriptor check(::openat(directory, temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (check.get() < 0) fail(AtomicWriteError::Step::flush, "cannot reopen", temporary);
        writing.beforeRename(check.get());
    }
    if (placing == Placing::replace) {
        if (::renameat(directory, temporary.c_str(), directory, name.c_str()) != 0) {
            fail(AtomicWriteError::Step::rename, "cannot replace", name);
        }
    } else {
        // After a link the temporary name is removed by the cleanup.
        bool linked;
        const int moved = renameExclusively(directory, temporary.c_str(), directory, name.c_str(), linked);
        if (moved != 0) {
            if (errno == EEXIST) return false;
            fail(AtomicWriteError::Step::rename, "cannot create", name);
        }
    }
    cleanup.armed = placing == Placing::createNew;  // a link leaves the temporary name to remove
    if (folder < 0) return true;
    int folderSynced;
    do {
        folderSynced = ::fsync(folder);
    } while (folderSynced != 0 && errno == EINTR);
    // EINVAL: a file system that cannot synchronise folders; the rename stands.
    if (folderSynced != 0 && errno != EINVAL) {
        fail(AtomicWriteError::Step::flush, "cannot flush the folder of", name);
    }
    return true;
}

}  // namespace

namespace {

std::string temporaryName(const std::string& name, const Writing& writing) {
    return writing.temporaryPrefix.value_or("." + name + ".") + Uuid::random().text() + ".tmp";
}

}  // namespace

void replaceAt(int directory, const std::string& name, std::string_view bytes, const Writing& writing) {
    place(directory, name, temporaryName(name, writing), directory, bytes, writing, Placing::replace);
}

bool createAt(int directory, const std::string& name, std::string_view bytes, const Writing& writing) {
    return place(directory, name, temporaryName(name, writing), directory, bytes, writing, Placing::createNew);
}

void replaceChosenFile(const std::filesystem::path& path, std::string_view bytes) {
    const std::string name = path.filename().string();
    if (!path.is_absolute() || name.empty() || name == "." || name == "..") {
        errno = EINVAL;
        fail(AtomicWriteError::Step::createTemporary, "not a file path:", path.string());
    }
    Descriptor directory(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0) fail(AtomicWriteError::Step::createTemporary, "cannot open the folder of", name);
    Writing writing;
    writing.temporaryPrefix = ".tessal-";
    struct stat existing {};
    if (::fstatat(directory.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(existing.st_mode)) {
        writing.mode = existing.st_mode & 07777;
    } else {
        writing.mode = 0666;
        writing.narrowedByUmask = true;
    }
    replaceAt(directory.get(), name, bytes, writing);
}

void write(const std::filesystem::path& path, std::string_view bytes) {
    write(path, bytes, "." + path.filename().string() + ".");
}

void write(const std::filesystem::path& path, std::string_view bytes, std::string_view temporaryPrefix) {
    auto folder = path.parent_path();
    if (folder.empty()) folder = ".";
    StoragePaths::createPrivateDirectory(folder);
    // The store's own folder, by path: links above the file are followed, and a path
    // longer than the system allows fails as such.
    // A folder that cannot be opened for reading is written all the same, unsynchronised.
    Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Writing writing;
    const auto temporary = folder / (std::string(temporaryPrefix) + Uuid::random().text() + ".tmp");
    place(AT_FDCWD, path.string(), temporary.string(), directory.get(), bytes, writing, Placing::replace);
}

bool isTemporaryName(std::string_view name) {
    constexpr std::string_view suffix = ".tmp";
    constexpr std::size_t uuidLength = 36;
    if (name.size() <= uuidLength + suffix.size() + 1 || !name.ends_with(suffix)) return false;
    const std::string_view uuid = name.substr(name.size() - suffix.size() - uuidLength, uuidLength);
    const char separator = name[name.size() - suffix.size() - uuidLength - 1];
    // Uuid::text writes upper case; a name in lower case is someone else's.
    return (separator == '.' || separator == '-') && Uuid::parse(uuid) &&
           std::none_of(uuid.begin(), uuid.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::chrono::system_clock::time_point fileClockNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
}

std::size_t removeStaleTemporaries(const std::filesystem::path& folder, std::chrono::system_clock::time_point before) {
    namespace fs = std::filesystem;
    std::size_t removed = 0;
    std::error_code error;
    // Links to folders are not followed (the iterator's default).
    fs::recursive_directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
        const fs::path& path = entries->path();
        if (!isTemporaryName(path.filename().string())) continue;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        const auto changed =
            std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
        // Never a write of this copy's, nor one still running.
        if (changed >= before) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

std::optional<std::filesystem::path> setAside(const std::filesystem::path& file,
                                              const std::function<std::filesystem::path(int attempt)>& asideName) {
    for (int attempt = 1; attempt <= kSetAsideAttempts; ++attempt) {
        auto aside = asideName(attempt);
        // No replacing: a file set aside earlier, or by another process meanwhile, stays.
        bool linked;
        int moved = renameExclusively(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), linked);
        if (moved == 0 && linked && ::unlink(file.c_str()) != 0 && errno != ENOENT) moved = -1;
        if (moved == 0) return aside;
        if (errno == ENOENT) return std::nullopt;  // nothing left to set aside
        if (errno != EEXIST && errno != ENOTEMPTY) {
            throw FileError(FileError::Kind::io, "cannot set aside " + file.string() + " as " + aside.string() + ": " +
                                                     std::strerror(errno));
        }
    }
    throw FileError(FileError::Kind::io, "cannot set aside " + file.string() + ": every name is taken");
}

namespace {

// Where in `buffer` the bytes go: its start, or its first 64-byte boundary.
std::size_t placeIn(const std::string& buffer, bool aligned) {
    if (!aligned) return 0;
    return (64 - reinterpret_cast<std::uintptr_t>(buffer.data()) % 64) % 64;
}

// Reads into `buffer` from the place above; the place and the number of bytes read.
std::optional<std::pair<std::size_t, std::size_t>> readInto(const std::filesystem::path& path, std::size_t maxBytes,
                                                            std::string& buffer, std::size_t spare, bool aligned) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (file.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        if (errno == ELOOP)
            throw FileError(FileError::Kind::symbolicLink, "The file is a symbolic link: " + path.string());
        fail("cannot open", path);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) fail("cannot inspect", path);
    if (!S_ISREG(info.st_mode))
        throw FileError(FileError::Kind::notRegularFile, "Not a regular file: " + path.string());
    // An oversized file is refused before any of it is read; the read below still stops
    // at the cap for a file that grows meanwhile.
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        throw FileError(FileError::Kind::tooLarge, "The file is too large: " + path.string());
    }
    // Sized from the file's own length: one buffer and, for a file that stays put, one
    // read. The byte past that length shows a file that grew meanwhile (or one, like
    // those of /proc, that reports no size); the window then doubles, never beyond
    // maxBytes + 1.
    constexpr std::size_t kSmallestWindow = 4096;
    const std::size_t limit = maxBytes + 1;
    // Room for the move to a boundary, when asked for.
    const std::size_t room = spare + (aligned ? 63 : 0);
    std::size_t window = std::min(std::max(static_cast<std::size_t>(info.st_size) + 1, kSmallestWindow), limit);
    if (buffer.size() < window + room) buffer.resize(window + room);
    std::size_t place = placeIn(buffer, aligned);
    window = std::min(buffer.size() - room, limit);
    std::size_t total = 0;
    while (true) {
        if (total == window) {
            if (window >= limit) break;
            window = window > limit / 2 ? limit : window * 2;
            if (buffer.size() < window + room) {
                buffer.resize(window + room);
                // A buffer that moved may have another boundary: the bytes read follow it.
                const std::size_t moved = placeIn(buffer, aligned);
                if (moved != place) std::memmove(buffer.data() + moved, buffer.data() + place, total);
                place = moved;
            }
        }
        ssize_t count = ::read(file.get(), buffer.data() + place + total, window - total);
        if (count < 0) {
            if (errno == EINTR) continue;
            fail("cannot read", path);
        }
        if (count == 0) break;
        total += static_cast<std::size_t>(count);
    }
    if (total > maxBytes) throw FileError(FileError::Kind::tooLarge, "The file is too large: " + path.string());
    return std::pair(place, total);
}

}  // namespace

std::optional<std::size_t> read(const std::filesystem::path& path, std::size_t maxBytes, std::string& buffer,
                                std::size_t spare) {
    const auto read = readInto(path, maxBytes, buffer, spare, false);
    if (!read) return std::nullopt;
    return read->second;
}

std::optional<std::string_view> readAligned(const std::filesystem::path& path, std::size_t maxBytes,
                                            std::string& buffer, std::size_t spare) {
    const auto read = readInto(path, maxBytes, buffer, spare, true);
    if (!read) return std::nullopt;
    return std::string_view(buffer.data() + read->first, read->second);
}

std::optional<std::string> read(const std::filesystem::path& path, std::size_t maxBytes) {
    std::string out;
    const auto size = read(path, maxBytes, out, 0);
    if (!size) return std::nullopt;
    out.resize(*size);
    return out;
}

}  // namespace tessal::atomic_file
