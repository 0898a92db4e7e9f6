#pragma once

// A private session bus with an unlocked gnome-keyring on it, so that keyring tests never
// touch the user's keyring and parallel test processes never meet. Started once per test
// process; the daemons end with it.

#include <string>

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
    struct Child {
        int pid = -1;
        int input = -1;
        int output = -1;
    };
    bool start();
    static Child startChild(const char* const* arguments);
    static void stopChild(Child& child);

    std::string root_;
    Child bus_;
    Child keyring_;
};

}  // namespace tessal::test
