/*
 * Checks a project folder, opens it once and fills in the starter files it lacks. prepare resolves
 * the path through canonicalRoot, then inspects the manifests and creates the files relative to
 * one open descriptor, so renaming the folder meanwhile does not redirect the work. For each
 * template, create reports whether it made the file or left an existing entry alone, and that
 * answer sorts the name into the result. File contents pass through writeSome, whose replaceable
 * call is shared state behind a mutex.
 */
#include "Development/Guidance/TessalProjectSetup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "Development/Basics/ProjectPathPolicy.h"
#include "Development/Guidance/TessalProjectSetupError.h"
#include "Platform/AtomicFile.h"
#include "Platform/Immortal.h"
#include "Platform/SafeFile.h"
#include "Platform/Text.h"

namespace tessal {

namespace {

constexpr mode_t kFileMode = 0644;

std::mutex writeCallMutex;
TessalProjectSetup::WriteCall& writeCall =
    immortal<TessalProjectSetup::WriteCall>();  // guarded by writeCallMutex; empty means ::write

// Copies the call under the lock and runs it after releasing it, so a slow write never blocks
// setWriteCallForTesting.
ssize_t writeSome(int fd, const char* bytes, std::size_t count) {
    TessalProjectSetup::WriteCall call;
    {
        std::lock_guard lock(writeCallMutex);
        call = writeCall;
    }
    return call ? call(fd, bytes, count) : ::write(fd, bytes, count);
}

[[noreturn]] void fail(int code, const std::string& path) { throw TessalProjectSetupError(code, path); }

// Turns "/a/b//" into "/a/b" but leaves "/" alone. With a trailing slash, lstat would follow a
// symbolic link and the ELOOP check in canonicalRoot would not see it.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string join(const std::string& root, const std::string& name) { return (root == "/" ? "" : root) + "/" + name; }

std::string canonicalRoot(const std::filesystem::path& folder) {
    // The empty path selects the "must be a local folder path" wording of the error.
    if (!folder.is_absolute()) fail(EINVAL, {});
    const std::string path = withoutTrailingSlash(folder.string());
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) fail(errno, path);
    if (S_ISLNK(status.st_mode)) fail(ELOOP, path);
    if (!S_ISDIR(status.st_mode)) fail(ENOTDIR, path);
    auto canonical = safe_file::resolvedPath(path);
    if (!canonical) fail(errno, path);
    // The folders a project may not be (too broad, the credentials, the application's own
    // files) get no starter files either: they are written before the project opens.
    if (ProjectPathPolicy::refusesProjectRoot(*canonical)) fail(EACCES, *canonical);
    return *canonical;
}

void writeContents(int fd, const std::string& contents, const std::string& fullPath) {
    std::size_t written = 0;
    // A write may take fewer bytes than asked: for 10 bytes and a first count of 4, the next round
    // starts at offset 4 and asks for 6.
    while (written < contents.size()) {
        ssize_t count = writeSome(fd, contents.data() + written, contents.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            fail(errno, fullPath);
        }
        // Zero progress is turned into an error, since retrying it could loop forever.
        if (count == 0) fail(EIO, fullPath);
        written += static_cast<std::size_t>(count);
    }
    // Runs inside the fill step, so the data is flushed before the file receives its final name.
    if (::fsync(fd) != 0) fail(errno, fullPath);
}

// Writes the file whole under a temporary name and gives it its name only when nothing
// has it yet; false when something has. Nothing is left behind when a step fails.
bool create(const TessalProjectSetupFile& file, int root, const std::string& canonical) {
    const std::string fullPath = join(canonical, file.path);
    std::optional<struct stat> existing;
    try {
        existing = safe_file::statAt(root, file.path);
    } catch (const SafeFileError& error) {
        fail(error.code(), fullPath);
    }
    if (existing) return false;
    atomic_file::Writing writing;
    writing.temporaryPrefix = "." + file.path + ".tessal-";
    writing.mode = kFileMode;
    // The mode is an upper bound: under a umask of 077, 0644 becomes 0600.
    writing.narrowedByUmask = true;
    writing.fill = [&](int fd) { writeContents(fd, file.contents, fullPath); };
    try {
        // Also returns false when another process took the name after the check above.
        return atomic_file::createAt(root, file.path, {}, writing);
    } catch (const AtomicWriteError& error) {
        fail(error.code(), fullPath);
    }
}

}  // namespace

void TessalProjectSetup::setWriteCallForTesting(WriteCall call) {
    std::lock_guard lock(writeCallMutex);
    writeCall = std::move(call);
}

TessalProjectSetupResult TessalProjectSetup::prepare(const std::filesystem::path& folder) {
    const std::string canonical = canonicalRoot(folder);
    FileDescriptor root;
    try {
        root = safe_file::openDirectory(canonical);
    } catch (const SafeFileError& error) {
        fail(error.code(), canonical);
    }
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
