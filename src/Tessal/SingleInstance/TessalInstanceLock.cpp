#include "Tessal/SingleInstance/TessalInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "Platform/StoragePaths.h"

namespace tessal {

TessalInstanceLock::TessalInstanceLock(const std::filesystem::path& storageRoot)
{
    try {
        StoragePaths::preparePrivateFolder(storageRoot);
    } catch (const std::exception& error) {
        failure_ = error.what();
        return;
    }
    const auto file = storageRoot / "instance.lock";
    descriptor_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor_ < 0) {
        failure_ = file.string() + ": " + std::strerror(errno);
        return;
    }
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::acquired;
    } else if (errno == EWOULDBLOCK) {
        state_ = State::heldElsewhere;
    } else {
        failure_ = file.string() + ": " + std::strerror(errno);
    }
}

TessalInstanceLock::~TessalInstanceLock()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

}  // namespace tessal
