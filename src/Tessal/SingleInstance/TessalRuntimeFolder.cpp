/*
 * Chooses one per-user folder path, has safe_file make it private and turns a SafeFileError into a
 * message for the caller. prepare() without arguments only gathers the environment and the uid for
 * the other overload. A refusal is returned in `failure`, not thrown, and `path` stays set in
 * either case.
 */
#include "Tessal/SingleInstance/TessalRuntimeFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Platform/SafeFile.h"

namespace tessal {
namespace {

std::string describe(const std::filesystem::path& folder, const char* problem) {
    return folder.string() + ": " + problem;
}

}  // namespace

TessalRuntimeFolder TessalRuntimeFolder::prepare() {
    std::optional<std::string> runtime;
    if (const char* value = std::getenv("XDG_RUNTIME_DIR")) runtime = value;
    return prepare(runtime, "/tmp", ::getuid());
}

TessalRuntimeFolder TessalRuntimeFolder::prepare(const std::optional<std::string>& xdgRuntimeDir,
                                                 const std::filesystem::path& temporaryBase, uid_t user) {
    TessalRuntimeFolder result;
    // The emptiness test must come before front(). With user 1000 and base /tmp, "/run/user/1000"
    // gives /run/user/1000/tessal, while "" or "run" gives /tmp/tessal-1000.
    if (xdgRuntimeDir && !xdgRuntimeDir->empty() && xdgRuntimeDir->front() == '/')
        result.path = std::filesystem::path(*xdgRuntimeDir) / "tessal";
    else
        result.path = temporaryBase / ("tessal-" + std::to_string(user));

    // Opened without following a link, so that what is checked is what is used; the
    // owner checked is this process's user.
    try {
        safe_file::preparePrivateFolder(result.path);
    } catch (const SafeFileError& error) {
        if (error.code() == ELOOP || error.code() == ENOTDIR)
            result.failure = describe(result.path, "is a link or not a folder");
        else if (error.code() == EPERM)
            result.failure = describe(result.path, "belongs to another user");
        else
            result.failure = describe(result.path, std::strerror(error.code()));
    }
    return result;
}

}  // namespace tessal
