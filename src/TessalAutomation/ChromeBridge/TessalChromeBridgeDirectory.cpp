#include "TessalAutomation/ChromeBridge/TessalChromeBridgeDirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Platform/Text.h"
#include "Platform/Uuid.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeError.h"

namespace tessal {
namespace {

using Kind = TessalChromeBridgeError::Kind;

[[noreturn]] void failDirectory(Kind kind) { throw TessalChromeBridgeError(kind); }

constexpr std::string_view kTemporarySuffix = ".tmp";

int openAtRetrying(int directory, const char* name, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::openat(directory, name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The mailbox's rule for its own entries: the expected type, the user's, nothing for
// group or others, and a file with exactly one link.
void validateEntry(int fd, bool directory) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) failDirectory(Kind::invalidPath);
    const bool typeMatches = directory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
    if (!typeMatches || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) failDirectory(Kind::invalidPath);
    if (!directory && info.st_nlink != 1) failDirectory(Kind::invalidPath);
}

// Absolute, and already in the form that standardizing would give: no empty, "." or
// ".." component (a single trailing "/" is allowed).
std::optional<std::vector<std::string>> standardComponents(std::string path) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    std::vector<std::string> components;
    if (path == "/") return components;
    std::size_t start = 1;
    while (true) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        std::string component = path.substr(start, end - start);
        if (component.empty() || component == "." || component == "..") return std::nullopt;
        components.push_back(std::move(component));
        if (end == path.size()) return components;
        start = end + 1;
    }
}

}  // namespace

void TessalChromeBridgeDirectory::validateName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > maximumNameBytes ||
        name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
        failDirectory(Kind::invalidPath);
    }
}

bool TessalChromeBridgeDirectory::isStandardPath(const std::string& path) {
    return standardComponents(path).has_value();
}

TessalChromeBridgeDirectory TessalChromeBridgeDirectory::open(const std::filesystem::path& path, bool create,
                                                              bool privateDirectory) {
    auto components = standardComponents(path.string());
    if (!components) failDirectory(Kind::invalidPath);
    FileDescriptor current(openAtRetrying(AT_FDCWD, "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current) failDirectory(Kind::storage);
    for (const auto& component : *components) {
        if (create && ::mkdirat(current.get(), component.c_str(), 0700) != 0 && errno != EEXIST) failDirectory(Kind::storage);
        FileDescriptor next(
            openAtRetrying(current.get(), component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) failDirectory(Kind::invalidPath);
        current = std::move(next);
    }
    if (!components->empty()) {
        struct stat info {};
        if (::fstat(current.get(), &info) != 0 || !S_ISDIR(info.st_mode)) failDirectory(Kind::invalidPath);
        if (privateDirectory) {
            if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) failDirectory(Kind::invalidPath);
        } else if ((info.st_uid != ::geteuid() && info.st_uid != 0) || (info.st_mode & 022) != 0) {
            failDirectory(Kind::invalidPath);
        }
    }
    return TessalChromeBridgeDirectory(std::move(current));
}

TessalChromeBridgeDirectory TessalChromeBridgeDirectory::child(const std::string& name, bool create) const {
    validateName(name);
    if (create && ::mkdirat(descriptor(), name.c_str(), 0700) != 0 && errno != EEXIST) failDirectory(Kind::storage);
    FileDescriptor folder(openAtRetrying(descriptor(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) failDirectory(Kind::invalidPath);
    validateEntry(folder.get(), true);
    return TessalChromeBridgeDirectory(std::move(folder));
}

namespace {

// Every entry but "." and "..", read through a copy of `fd` so that the folder's own
// descriptor keeps its position; `keep` decides which names count.
template <class Keep>
std::vector<std::string> listEntries(int fd, std::size_t limit, Keep keep) {
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) failDirectory(Kind::storage);
    DIR* stream = ::fdopendir(copy);
    if (stream == nullptr) {
        ::close(copy);
        failDirectory(Kind::storage);
    }
    ::rewinddir(stream);
    std::vector<std::string> names;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            if (errno != 0) {
                ::closedir(stream);
                failDirectory(Kind::storage);
            }
            break;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !keep(name)) continue;
        if (names.size() == limit) {
            ::closedir(stream);
            failDirectory(Kind::storage);
        }
        names.emplace_back(name);
    }
    ::closedir(stream);
    return names;
}

}  // namespace

std::vector<std::string> TessalChromeBridgeDirectory::names() const {
    return listEntries(descriptor(), maximumNames, [](std::string_view name) { return !text::endsWith(name, kTemporarySuffix); });
}

std::vector<std::string> TessalChromeBridgeDirectory::allNames() const {
    return listEntries(descriptor(), static_cast<std::size_t>(-1), [](std::string_view) { return true; });
}

std::optional<std::string> TessalChromeBridgeDirectory::read(const std::string& name) const {
    validateName(name);
    FileDescriptor file(openAtRetrying(descriptor(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file) {
        if (errno == ENOENT) return std::nullopt;
        failDirectory(Kind::invalidPath);
    }
    validateEntry(file.get(), false);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || info.st_size <= 0 ||
        static_cast<std::uint64_t>(info.st_size) > maximumFileBytes) {
        failDirectory(Kind::invalidMessage);
    }
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    if (::read(file.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) failDirectory(Kind::storage);
    return bytes;
}

void TessalChromeBridgeDirectory::write(const std::string& name, std::string_view data, bool replacing) const {
    validateName(name);
    if (data.empty() || data.size() > maximumFileBytes) failDirectory(Kind::invalidMessage);
    const std::string temporary = Uuid::random().text() + std::string(kTemporarySuffix);
    FileDescriptor file(openAtRetrying(descriptor(), temporary.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) failDirectory(Kind::storage);
    // From here on the temporary name goes away whatever happens; after the rename it
    // no longer exists and the removal does nothing.
    struct Cleanup {
        int folder;
        const std::string& name;
        FileDescriptor& file;
        ~Cleanup() {
            file.reset();
            ::unlinkat(folder, name.c_str(), 0);
        }
    } cleanup{descriptor(), temporary, file};

    validateEntry(file.get(), false);
    std::string_view rest = data;
    while (!rest.empty()) {
        ssize_t count = ::write(file.get(), rest.data(), rest.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) failDirectory(Kind::storage);
        rest.remove_prefix(static_cast<std::size_t>(count));
    }
    while (::fsync(file.get()) != 0) {
        if (errno != EINTR) failDirectory(Kind::storage);
    }
    if (replacing) {
        struct stat target {};
        if (::fstatat(descriptor(), name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISREG(target.st_mode) || target.st_uid != ::geteuid() || target.st_nlink != 1 ||
                (target.st_mode & 077) != 0) {
                failDirectory(Kind::invalidPath);
            }
        } else if (errno != ENOENT) {
            failDirectory(Kind::storage);
        }
        if (::renameat(descriptor(), temporary.c_str(), descriptor(), name.c_str()) != 0) failDirectory(Kind::storage);
    } else {
        try {
            safe_file::renameNoReplace(descriptor(), temporary, descriptor(), name);
        } catch (const SafeFileError&) {
            // EEXIST, and EINVAL from a file system without exclusive renames: never
            // fall back to a rename that could replace.
            failDirectory(Kind::storage);
        }
    }
}

bool TessalChromeBridgeDirectory::removeFile(const std::string& name) const {
    validateName(name);
    if (::unlinkat(descriptor(), name.c_str(), 0) == 0) return true;
    if (errno == ENOENT) return false;
    failDirectory(Kind::storage);
}

void TessalChromeBridgeDirectory::validateExecutable(const std::string& name) const {
    validateName(name);
    FileDescriptor file(openAtRetrying(descriptor(), name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file) failDirectory(Kind::invalidPath);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) failDirectory(Kind::invalidPath);
    if ((info.st_uid != ::geteuid() && info.st_uid != 0) || (info.st_mode & 022) != 0 || (info.st_mode & 0111) == 0) {
        failDirectory(Kind::invalidPath);
    }
}

}  // namespace tessal
