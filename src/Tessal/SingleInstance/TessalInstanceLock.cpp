#include "Tessal/SingleInstance/TessalInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "Platform/SafeFile.h"
#include "Platform/StoragePaths.h"

namespace tessal {

TessalInstanceLock::TessalInstanceLock(const std::filesystem::path& storageRoot) {
    try {
        StoragePaths::preparePrivateFolder(storageRoot);
    } catch (const std::exception& error) {
        failure_ = error.what();
        return;
    }
    const auto file = storageRoot / "instance.lock";
    try {
        descriptor_ = safe_file::openAt(AT_FDCWD, file.string(), O_RDWR | O_CREAT, 0600).release();
    } catch (const SafeFileError& error) {
        failure_ = file.string() + ": " + std::strerror(error.code());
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

TessalInstanceLock::~TessalInstanceLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace tessal
