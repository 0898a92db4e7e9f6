#pragma once

// A private session bus with an unlocked gnome-keyring on it, so that keyring tests never
// touch the user's keyring and parallel test processes never meet. Started once per test
// process; the daemons end with it.

#include <memory>
#include <string>
#include <vector>

#include "Platform/Subprocess.h"

namespace tessal::test {

class KeyringEnvironment {
public:
    // The running environment, or nullptr when there is no session bus to replace or the
    // daemons could not be started (the caller skips).
    static KeyringEnvironment* shared();

    // Locks or unlocks every collection of the test keyring (no prompt in either way).
    static bool lockAll();
    static void unlockAll();

    KeyringEnvironment() = default;
    KeyringEnvironment(const KeyringEnvironment&) = delete;
    KeyringEnvironment& operator=(const KeyringEnvironment&) = delete;

    void stop();

private:
    bool start();
    // Starts `program` (found on $PATH) with piped standard input and output; nullptr
    // when it cannot be started.
    static std::unique_ptr<Subprocess> startChild(const std::string& program, std::vector<std::string> arguments);
    static void stopChild(std::unique_ptr<Subprocess>& child);

    std::string root_;
    std::unique_ptr<Subprocess> bus_;
    std::unique_ptr<Subprocess> keyring_;
};

}  // namespace tessal::test
