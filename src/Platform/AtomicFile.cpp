#include "Platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "Platform/StoragePaths.h"
#include "Platform/Uuid.h"

namespace tessal::atomic_file {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path) {
    throw FileError(FileError::Kind::io, what + " " + path.string() + ": " + std::strerror(errno));
}

[[noreturn]] void fail(AtomicWriteError::Step step, const std::string& what, const std::filesystem::path& path) {
    int code = errno;
    throw AtomicWriteError(step, code, what + " " + path.string() + ": " + std::strerror(code));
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

void write(const std::filesystem::path& path, std::string_view bytes) {
    write(path, bytes, "." + path.filename().string() + ".");
}

void write(const std::filesystem::path& path, std::string_view bytes, std::string_view temporaryPrefix) {
    auto folder = path.parent_path();
    if (folder.empty()) folder = ".";
    StoragePaths::createPrivateDirectory(folder);
    auto temporary = folder / (std::string(temporaryPrefix) + Uuid::random().text() + ".tmp");
    Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (file.get() < 0) fail(AtomicWriteError::Step::createTemporary, "cannot create", temporary);
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t count = ::write(file.get(), bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::unlink(temporary.c_str());
            errno = saved;
            fail(AtomicWriteError::Step::write, "cannot write", temporary);
        }
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(file.get()) != 0 || ::close(file.release()) != 0) {
        int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        fail(AtomicWriteError::Step::flush, "cannot flush", temporary);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(temporary.c_str());
        errno = saved;
        fail(AtomicWriteError::Step::rename, "cannot replace", path);
    }
    Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
}

std::optional<std::size_t> read(const std::filesystem::path& path, std::size_t maxBytes, std::string& buffer,
                                std::size_t spare) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (file.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        if (errno == ELOOP) throw FileError(FileError::Kind::symbolicLink, "The file is a symbolic link: " + path.string());
        fail("cannot open", path);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) fail("cannot inspect", path);
    if (!S_ISREG(info.st_mode)) throw FileError(FileError::Kind::notRegularFile, "Not a regular file: " + path.string());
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
    std::size_t window = std::min(std::max(static_cast<std::size_t>(info.st_size) + 1, kSmallestWindow), limit);
    if (buffer.size() < window + spare) buffer.resize(window + spare);
    window = std::min(buffer.size() - spare, limit);
    std::size_t total = 0;
    while (true) {
        if (total == window) {
            if (window >= limit) break;
            window = window > limit / 2 ? limit : window * 2;
            if (buffer.size() < window + spare) buffer.resize(window + spare);
        }
        ssize_t count = ::read(file.get(), buffer.data() + total, window - total);
        if (count < 0) {
            if (errno == EINTR) continue;
            fail("cannot read", path);
        }
        if (count == 0) break;
        total += static_cast<std::size_t>(count);
    }
    if (total > maxBytes) throw FileError(FileError::Kind::tooLarge, "The file is too large: " + path.string());
    return total;
}

std::optional<std::string> read(const std::filesystem::path& path, std::size_t maxBytes) {
    std::string out;
    const auto size = read(path, maxBytes, out, 0);
    if (!size) return std::nullopt;
    out.resize(*size);
    return out;
}

}  // namespace tessal::atomic_file
