#include "Development/Guidance/TessalProjectSetup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "Development/Guidance/TessalProjectSetupError.h"
#include "Development/Workspace/ProjectPathPolicy.h"
#include "Platform/Crypto.h"
#include "Platform/SafeFile.h"
#include "Platform/StoragePaths.h"
#include "Platform/Text.h"

namespace tessal {

namespace {

constexpr mode_t kFileMode = 0644;

std::mutex writeCallMutex;
TessalProjectSetup::WriteCall writeCall;  // guarded by writeCallMutex; empty means ::write

ssize_t writeSome(int fd, const char* bytes, std::size_t count) {
    TessalProjectSetup::WriteCall call;
    {
        std::lock_guard lock(writeCallMutex);
        call = writeCall;
    }
    return call ? call(fd, bytes, count) : ::write(fd, bytes, count);
}

[[noreturn]] void fail(int code, const std::string& path) { throw TessalProjectSetupError(code, path); }

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}


std::string join(const std::string& root, const std::string& name) { return (root == "/" ? "" : root) + "/" + name; }

std::string canonicalRoot(const std::filesystem::path& folder) {
    if (!folder.is_absolute()) fail(EINVAL, {});
    const std::string path = withoutTrailingSlash(folder.string());
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) fail(errno, path);
    if (S_ISLNK(status.st_mode)) fail(ELOOP, path);
    if (!S_ISDIR(status.st_mode)) fail(ENOTDIR, path);
    auto canonical = safe_file::resolvedPath(path);
    if (!canonical) fail(errno, path);
    const std::string home = withoutTrailingSlash(StoragePaths::homeDirectory().string());
    if (*canonical == safe_file::resolvedPath(home).value_or(home)) fail(EACCES, *canonical);
    for (const auto& root : ProjectPathPolicy::refusedRoots()) {
        if (*canonical == root.string() || *canonical == safe_file::resolvedPath(root.string()).value_or(root.string())) {
            fail(EACCES, *canonical);
        }
    }
    return *canonical;
}

void writeContents(int fd, const std::string& contents, const std::string& fullPath) {
    std::size_t written = 0;
    while (written < contents.size()) {
        ssize_t count = writeSome(fd, contents.data() + written, contents.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            fail(errno, fullPath);
        }
        if (count == 0) fail(EIO, fullPath);
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(fd) != 0) fail(errno, fullPath);
}

enum class Linked { created, existed };

// Writes into an unnamed file of the folder, then gives it its name. Nothing is left
// behind when a step fails. nullopt when the file system has no unnamed files.
std::optional<Linked> createUnnamed(const TessalProjectSetupFile& file, int root, const std::string& fullPath) {
    int raw = ::openat(root, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode);
    if (raw < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT) return std::nullopt;
        fail(errno, fullPath);
    }
    FileDescriptor descriptor(raw);
    writeContents(descriptor.get(), file.contents, fullPath);
    const std::string procPath = "/proc/self/fd/" + std::to_string(descriptor.get());
    if (::linkat(AT_FDCWD, procPath.c_str(), root, file.path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno == EEXIST) return Linked::existed;
        // Without /proc the unnamed file cannot be named; the caller writes it again.
        if (errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) return std::nullopt;
        fail(errno, fullPath);
    }
    return Linked::created;
}

// The same through an exclusively created hidden file, for file systems without
// unnamed files.
Linked createThroughHiddenFile(const TessalProjectSetupFile& file, int root, const std::string& fullPath) {
    const std::string hidden = "." + file.path + ".tessal-" + crypto::hexString(
        reinterpret_cast<const std::uint8_t*>(crypto::randomBytes(6).data()), 6);
    FileDescriptor descriptor;
    try {
        descriptor = safe_file::openAt(root, hidden, O_WRONLY | O_CREAT | O_EXCL, kFileMode);
    } catch (const SafeFileError& error) {
        fail(error.code(), fullPath);
    }
    auto discard = [&] { ::unlinkat(root, hidden.c_str(), 0); };
    try {
        writeContents(descriptor.get(), file.contents, fullPath);
    } catch (...) {
        discard();
        throw;
    }
    descriptor.reset();
    int code = 0;
    try {
        safe_file::renameNoReplace(root, hidden, root, file.path);
        return Linked::created;
    } catch (const SafeFileError& error) {
        code = error.code();
    }
    if (code == EINVAL || code == ENOSYS) {
        // A file system that cannot refuse to replace in a rename still refuses in a link.
        code = ::linkat(root, hidden.c_str(), root, file.path.c_str(), 0) == 0 ? 0 : errno;
    }
    discard();
    if (code == 0) return Linked::created;
    if (code == EEXIST) return Linked::existed;
    fail(code, fullPath);
}

bool create(const TessalProjectSetupFile& file, int root, const std::string& canonical) {
    const std::string fullPath = join(canonical, file.path);
    struct stat status {};
    if (::fstatat(root, file.path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return false;
    if (errno != ENOENT) fail(errno, fullPath);
    auto linked = createUnnamed(file, root, fullPath);
    if (!linked) linked = createThroughHiddenFile(file, root, fullPath);
    ::fsync(root);
    return *linked == Linked::created;
}

}  // namespace

void TessalProjectSetup::setWriteCallForTesting(WriteCall call) {
    std::lock_guard lock(writeCallMutex);
    writeCall = std::move(call);
}

TessalProjectSetupResult TessalProjectSetup::prepare(const std::filesystem::path& folder) {
    const std::string canonical = canonicalRoot(folder);
    int raw = ::open(canonical.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (raw < 0) fail(errno, canonical);
    FileDescriptor root(raw);
    const TessalProjectSetupContext context = TessalProjectSetupContext::inspect(canonical, root.get());
    TessalProjectSetupResult result;
    for (const auto& file : TessalProjectSetupTemplates::files(context)) {
        if (create(file, root.get(), canonical)) {
            result.createdPaths.push_back(file.path);
        } else {
            result.preservedPaths.push_back(file.path);
        }
    }
    return result;
}

}  // namespace tessal
