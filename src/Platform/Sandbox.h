#pragma once

// Confinement of child processes with bubblewrap, deny by default: only the system
// folders are visible (read-only), the home folder, /tmp, /run and $XDG_RUNTIME_DIR are
// private empty tmpfs mounts (so no host socket such as D-Bus or ssh-agent is
// reachable), the given writable folders are bound read-write, chosen paths inside them
// read-only again, hidden folders and the user's credential folders are covered, every
// capability is dropped and every namespace is unshared (network only when allowed).
// Killing the launcher kills everything inside: the sandbox has its own pid namespace
// and dies with its parent.
// The child itself is started with Subprocess.h.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Subprocess.h"

namespace tessal {

struct SandboxPolicy {
    std::filesystem::path workingDirectory;
    // Bound read-write at the same path.
    std::vector<std::filesystem::path> writableFolders;
    // Bound read-only at the same path (for instance a project's ".git" inside a
    // writable project). Paths that do not exist or are symbolic links are left out.
    std::vector<std::filesystem::path> readOnlyPaths;
    // Covered with an empty private tmpfs (for instance the application's storage root).
    // A hidden folder wins over a writable or read-only one at the same path; a writable
    // folder deeper inside it is still bound.
    std::vector<std::filesystem::path> hiddenFolders;
    // Bound read-only although they lie inside a credential folder, which stays covered
    // around them (the catalogue helpers' ~/.codex/plugins). Folders only, links resolved.
    std::vector<std::filesystem::path> credentialPlaces;
    // Symbolic links made after every mount: at `first`, leading to `second`.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> links;
    bool allowNetwork = false;
    // The whole environment of the confined program, in order.
    std::vector<std::pair<std::string, std::string>> environment;
};

// A program started under the sandbox: the launcher, and a handle on the sandbox's
// first process, which outlives every other process inside (when it has ended, the
// kernel has ended all of them).
class SandboxProcess {
public:
    Subprocess& launcher() { return *launcher_; }

    // Waits, at most `limit`, until nothing runs inside the sandbox any more. Call it once
    // the launcher has ended or been killed. True when nothing does.
    bool waitUntilEmpty(std::chrono::milliseconds limit);

private:
    friend class Sandbox;
    SandboxProcess() = default;

    std::unique_ptr<Subprocess> launcher_;
    FileDescriptor inside_;  // pidfd of the sandbox's first process; invalid when it never started
};

class Sandbox {
public:
    enum class Availability { available, notInstalled, cannotCreateNamespaces };

    // "/usr/bin/bwrap"; never looked up in PATH.
    static const char* launcherPath();
    // Whether every sandbox shows `path` already, read-only: a system folder (/usr, /etc,
    // /opt) or a path in one, written normal.
    static bool showsSystemPath(const std::filesystem::path& path);

    // Whether bwrap is installed and can create its namespaces here. A successful probe
    // is remembered for the life of the process; a failed one is repeated next time.
    static Availability availability();

    // The launcher's argument list (without the launcher itself) that runs `executable`
    // with `arguments` under `policy`. Mounts are ordered by depth, so a deeper
    // writable, read-only or hidden folder overrides the one that holds it; at the same
    // depth a read-only mount covers a writable one and a hidden one covers both. A
    // credential folder that a bind would expose is covered, and a bind inside one is
    // replaced by an empty folder, but for the policy's credential places.
    static std::vector<std::string> launcherArguments(const SandboxPolicy& policy, const std::string& executable,
                                                      const std::vector<std::string>& arguments);

    // Spawn options for the launcher: the arguments above, an empty environment for
    // bwrap itself, standard input from /dev/null and both output streams into one pipe,
    // in a process group of its own. The caller spawns it from a thread that outlives the
    // child (bwrap's --die-with-parent follows the spawning thread).
    static SubprocessOptions processOptions(const SandboxPolicy& policy, const std::string& executable,
                                            const std::vector<std::string>& arguments);

    // Spawns the launcher with these options and learns which process holds the
    // sandbox, so that the caller can wait for everything inside to end. Throws
    // SubprocessError.
    static std::unique_ptr<SandboxProcess> spawn(const SandboxPolicy& policy, const std::string& executable,
                                                 const std::vector<std::string>& arguments);
};

}  // namespace tessal
