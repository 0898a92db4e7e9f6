#include "TessalCore/Skills/TessalSkillInstallationFilesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalCore/Skills/TessalSkillInstallError.h"

namespace tessal {
namespace {

using Kind = TessalSkillInstallError::Kind;

constexpr int kFolderOpenFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;

[[noreturn]] void posixFailure(const std::string& operation, int code) {
    throw SafeFileError(operation, code == 0 ? EIO : code);
}

FileDescriptor duplicateOf(int descriptor) {
    int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) posixFailure("Could not duplicate a folder descriptor", errno);
    return FileDescriptor(copy);
}

FileDescriptor openFolderAt(int descriptor, const std::string& name) {
    int fd;
    do {
        fd = ::openat(descriptor, name.c_str(), kFolderOpenFlags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        int code = errno;
        if (code == ELOOP || code == ENOTDIR) throw TessalSkillInstallError(Kind::unsafePath);
        posixFailure("Could not open \"" + name + "\"", code);
    }
    return FileDescriptor(fd);
}

}  // namespace

void TessalSkillInstallationFilesystem::validate(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
        throw TessalSkillInstallError(Kind::unsafePath);
    }
}

FileDescriptor TessalSkillInstallationFilesystem::openDirectory(const std::filesystem::path& path, bool create) {
    const std::string& text = path.native();
    if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos) {
        throw TessalSkillInstallError(Kind::unsafePath);
    }
    for (const auto& component : text::split(text, "/")) {
        if (component == "." || component == "..") throw TessalSkillInstallError(Kind::unsafePath);
    }
    int fd = ::open("/", kFolderOpenFlags);
    if (fd < 0) posixFailure("Could not open \"/\"", errno);
    FileDescriptor root(fd);
    return openRelativeDirectory(std::string_view(text).substr(1), root.get(), create);
}

FileDescriptor TessalSkillInstallationFilesystem::openRelativeDirectory(std::string_view path, int descriptor,
                                                                        bool create) {
    FileDescriptor current = duplicateOf(descriptor);
    for (const auto& component : text::split(path, "/")) {
        if (component.empty()) continue;
        validate(component);
        if (create) {
            struct stat status {};
            if (::fstatat(current.get(), component.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) posixFailure("Could not examine \"" + component + "\"", errno);
                if (::mkdirat(current.get(), component.c_str(), 0700) != 0 && errno != EEXIST) {
                    posixFailure("Could not create \"" + component + "\"", errno);
                }
            }
        }
        current = openFolderAt(current.get(), component);
    }
    return current;
}

FileDescriptor TessalSkillInstallationFilesystem::openChildDirectory(const std::string& name, int descriptor) {
    validate(name);
    return openFolderAt(descriptor, name);
}

std::vector<std::string> TessalSkillInstallationFilesystem::entries(int descriptor) {
    FileDescriptor copy = duplicateOf(descriptor);
    DIR* stream = ::fdopendir(copy.get());
    if (stream == nullptr) posixFailure("Could not list a folder", errno);
    copy.release();
    struct Closer {
        DIR* stream;
        ~Closer() { ::closedir(stream); }
    } closer{stream};
    ::rewinddir(stream);
    std::vector<std::string> names;
    while (true) {
        errno = 0;
        dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            if (errno != 0) posixFailure("Could not list a folder", errno);
            break;
        }
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!text::isValidUtf8(name)) throw TessalSkillInstallError(Kind::unsafePath);
        validate(name);
        if (names.size() == TessalSkillInstallationPackage::maximumEntries) {
            throw TessalSkillInstallError(Kind::packageTooLarge);
        }
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string TessalSkillInstallationFilesystem::readFile(const std::string& name, int descriptor, std::size_t limit) {
    int fd;
    do {
        fd = ::openat(descriptor, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ELOOP) throw TessalSkillInstallError(Kind::unsafePath);
        posixFailure("Could not open \"" + name + "\"", errno);
    }
    FileDescriptor file(fd);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) posixFailure("Could not examine \"" + name + "\"", errno);
    if (!S_ISREG(status.st_mode)) throw TessalSkillInstallError(Kind::invalidPackage);
    if (static_cast<std::uint64_t>(status.st_size) > limit) throw TessalSkillInstallError(Kind::packageTooLarge);
    task::checkCancellation();
    std::string content;
    while (true) {
        std::size_t wanted = std::min(TessalSkillInstallationPackage::chunkBytes, limit + 1 - content.size());
        std::size_t old = content.size();
        content.resize(old + wanted);
        ssize_t count = ::read(file.get(), content.data() + old, wanted);
        if (count < 0) {
            content.resize(old);
            if (errno == EINTR) continue;
            posixFailure("Could not read \"" + name + "\"", errno);
        }
        content.resize(old + static_cast<std::size_t>(count));
        if (content.size() > limit) throw TessalSkillInstallError(Kind::packageTooLarge);
        task::checkCancellation();
        if (count == 0) break;
    }
    return content;
}

void TessalSkillInstallationFilesystem::write(const TessalSkillInstallationFile& file, int descriptor) {
    auto components = text::split(file.relativePath, "/");
    components.erase(std::remove(components.begin(), components.end(), std::string()), components.end());
    if (components.empty()) throw TessalSkillInstallError(Kind::unsafePath);
    std::string name = components.back();
    validate(name);
    std::string parentPath;
    for (std::size_t i = 0; i + 1 < components.size(); ++i) parentPath += components[i] + "/";
    FileDescriptor parent = openRelativeDirectory(parentPath, descriptor, false);
    int fd;
    do {
        fd = ::openat(parent.get(), name.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CREAT | O_EXCL | O_CLOEXEC,
                      0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) posixFailure("Could not create \"" + name + "\"", errno);
    FileDescriptor output(fd);
    std::size_t written = 0;
    while (written < file.content.size()) {
        task::checkCancellation();
        std::size_t chunk = std::min(TessalSkillInstallationPackage::chunkBytes, file.content.size() - written);
        ssize_t count = ::write(output.get(), file.content.data() + written, chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) posixFailure("Could not write \"" + name + "\"", count < 0 ? errno : EIO);
        written += static_cast<std::size_t>(count);
    }
}

bool TessalSkillInstallationFilesystem::exists(const std::string& name, int descriptor) {
    struct stat status {};
    if (::fstatat(descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return true;
    if (errno == ENOENT) return false;
    posixFailure("Could not examine \"" + name + "\"", errno);
}

void TessalSkillInstallationFilesystem::removeStaging(const std::string& name, int descriptor, int staging) {
    struct stat open {};
    struct stat entry {};
    if (::fstat(staging, &open) != 0) posixFailure("Could not examine the staging folder", errno);
    if (::fstatat(descriptor, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        posixFailure("Could not examine \"" + name + "\"", errno);
    }
    if (!S_ISDIR(entry.st_mode) || entry.st_dev != open.st_dev || entry.st_ino != open.st_ino) {
        throw TessalSkillInstallError(Kind::unsafePath);
    }
    removeContents(staging);
    if (::unlinkat(descriptor, name.c_str(), AT_REMOVEDIR) != 0)
        posixFailure("Could not remove \"" + name + "\"", errno);
}

void TessalSkillInstallationFilesystem::removeContents(int descriptor) {
    for (const auto& name : entries(descriptor)) {
        struct stat status {};
        if (::fstatat(descriptor, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            posixFailure("Could not examine \"" + name + "\"", errno);
        }
        if (!S_ISDIR(status.st_mode)) {
            if (::unlinkat(descriptor, name.c_str(), 0) != 0) posixFailure("Could not remove \"" + name + "\"", errno);
            continue;
        }
        validate(name);
        FileDescriptor child = openFolderAt(descriptor, name);
        removeContents(child.get());
        if (::unlinkat(descriptor, name.c_str(), AT_REMOVEDIR) != 0) {
            posixFailure("Could not remove \"" + name + "\"", errno);
        }
    }
}

}  // namespace tessal
