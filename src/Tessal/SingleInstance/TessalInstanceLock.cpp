#include "Tessal/SingleInstance/TessalInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include "Platform/SafeFile.h"
#include "Platform/StoragePaths.h"

namespace tessal {

namespace {

constexpr const char* kLockName = "instance.lock";

// What stands at the lock's name without being a plain file (a planted link, a folder, a
// pipe) is kept under the first free "instance.lock.unreadable" name, as the stores keep
// a file they cannot use; false when nothing was set aside.
bool setAsideWhatIsNoFile(int root) {
    const auto status = safe_file::statAt(root, kLockName);
    if (!status || S_ISREG(status->st_mode)) return false;
    for (int attempt = 1; attempt < 100; ++attempt) {
        std::string aside = std::string(kLockName) + ".unreadable";
        if (attempt > 1) aside += "-" + std::to_string(attempt);
        try {
            safe_file::renameNoReplace(root, kLockName, root, aside);
            return true;
        } catch (const SafeFileError& error) {
            if (error.code() != EEXIST) return false;
        }
    }
    return false;
}

}  // namespace

TessalInstanceLock::TessalInstanceLock(const std::filesystem::path& storageRoot) {
    const auto file = storageRoot / kLockName;
    try {
        StoragePaths::preparePrivateFolder(storageRoot);
        const FileDescriptor root = safe_file::openDirectory(storageRoot);
        try {
            descriptor_ = safe_file::openAt(root.get(), kLockName, O_RDWR | O_CREAT, 0600).release();
        } catch (const SafeFileError&) {
            if (!setAsideWhatIsNoFile(root.get())) throw;
            descriptor_ = safe_file::openAt(root.get(), kLockName, O_RDWR | O_CREAT | O_EXCL, 0600).release();
        }
    } catch (const SafeFileError& error) {
        failure_ = file.string() + ": " + std::strerror(error.code());
        return;
    } catch (const std::exception& error) {
        failure_ = error.what();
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
