#pragma once

// One running application per storage root: an exclusive flock on "instance.lock" in
// the root, held for the life of the process (the system drops it when the process
// ends, however it ends). The root is created 0700 for it when missing. Whatever stands
// at the name without being a plain file (a planted link) is set aside, as the stores set
// aside a file they cannot use, and the lock is taken on a new file. A lock that still
// cannot be taken is `failed`: the application then says so and does not start, since
// two copies would write the same files.

#include <filesystem>
#include <string>

namespace tessal {

class TessalInstanceLock {
public:
    enum class State {
        acquired,
        // Another process holds it: that is the running application.
        heldElsewhere,
        // The root or the file could not be made or locked; `failure` says why.
        failed,
    };

    explicit TessalInstanceLock(const std::filesystem::path& storageRoot);
    ~TessalInstanceLock();
    TessalInstanceLock(const TessalInstanceLock&) = delete;
    TessalInstanceLock& operator=(const TessalInstanceLock&) = delete;

    State state() const { return state_; }
    const std::string& failure() const { return failure_; }

private:
    State state_ = State::failed;
    std::string failure_;
    int descriptor_ = -1;
};

}  // namespace tessal
