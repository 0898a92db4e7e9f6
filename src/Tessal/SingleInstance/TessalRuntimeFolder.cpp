#include "Tessal/SingleInstance/TessalRuntimeFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tessal {
namespace {

std::string describe(const std::filesystem::path& folder, const char* problem)
{
    return folder.string() + ": " + problem;
}

}  // namespace

TessalRuntimeFolder TessalRuntimeFolder::prepare()
{
    std::optional<std::string> runtime;
    if (const char* value = std::getenv("XDG_RUNTIME_DIR"))
        runtime = value;
    return prepare(runtime, "/tmp", ::getuid());
}

TessalRuntimeFolder TessalRuntimeFolder::prepare(const std::optional<std::string>& xdgRuntimeDir,
                                                 const std::filesystem::path& temporaryBase, uid_t user)
{
    TessalRuntimeFolder result;
    if (xdgRuntimeDir && !xdgRuntimeDir->empty() && xdgRuntimeDir->front() == '/')
        result.path = std::filesystem::path(*xdgRuntimeDir) / "tessal";
    else
        result.path = temporaryBase / ("tessal-" + std::to_string(user));

    if (::mkdir(result.path.c_str(), 0700) != 0 && errno != EEXIST) {
        result.failure = describe(result.path, std::strerror(errno));
        return result;
    }
    // Opened without following a link, so that what is checked is what is used.
    const int folder = ::open(result.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        result.failure = describe(result.path, errno == ELOOP || errno == ENOTDIR ? "is a link or not a folder"
                                                                                  : std::strerror(errno));
        return result;
    }
    struct stat status {};
    if (::fstat(folder, &status) != 0)
        result.failure = describe(result.path, std::strerror(errno));
    else if (!S_ISDIR(status.st_mode))
        result.failure = describe(result.path, "is not a folder");
    else if (status.st_uid != user)
        result.failure = describe(result.path, "belongs to another user");
    else if ((status.st_mode & 077) != 0 && ::fchmod(folder, 0700) != 0)
        result.failure = describe(result.path, std::strerror(errno));
    ::close(folder);
    return result;
}

}  // namespace tessal
