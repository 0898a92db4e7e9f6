#include "Platform/Sandbox.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "Platform/Json.h"
#include "Platform/PathContainment.h"
#include "Platform/StoragePaths.h"

namespace tessal {
namespace {

constexpr const char* kLauncher = "/usr/bin/bwrap";

// Read-only system folders; the compatibility links of a merged /usr are recreated as links.
constexpr const char* kSystemFolders[] = {"/usr", "/etc", "/opt"};
constexpr const char* kSystemLinks[] = {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"};

bool isDirectory(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool existsWithoutLink(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode);
}

// The path with every link in it resolved (a missing tail kept as written).
std::filesystem::path resolved(const std::filesystem::path& path) {
    std::error_code error;
    auto result = std::filesystem::weakly_canonical(path, error);
    return paths::normal(error ? path : result);
}

std::size_t depth(const std::filesystem::path& path) {
    std::size_t count = 0;
    for (const auto& part : path) {
        if (part != "/" && !part.empty()) ++count;
    }
    return count;
}

void appendSystemMounts(std::vector<std::string>& args) {
    for (const char* folder : kSystemFolders) {
        if (isDirectory(folder)) {
            args.insert(args.end(), {"--ro-bind", folder, folder});
        }
    }
    for (const char* link : kSystemLinks) {
        struct stat info {};
        if (::lstat(link, &info) != 0) continue;
        if (S_ISLNK(info.st_mode)) {
            std::error_code error;
            auto target = std::filesystem::read_symlink(link, error);
            if (!error) args.insert(args.end(), {"--symlink", target.string(), link});
        } else if (S_ISDIR(info.st_mode)) {
            args.insert(args.end(), {"--ro-bind", link, link});
        }
    }
    args.insert(args.end(), {"--proc", "/proc", "--dev", "/dev"});
}

// At the same depth a later kind covers an earlier one.
enum class Kind { scratch, writable, readOnly, hidden };

struct Mount {
    Kind kind;
    std::filesystem::path path;    // inside the sandbox
    std::filesystem::path source;  // binds: the host folder with its links resolved
    bool isFile = false;           // hidden: a file is covered with /dev/null instead of a tmpfs
    bool inCredentials = false;    // read-only: a place the policy shows inside a credential folder
};

// Covers `target` (a host path with its links resolved) wherever a bind would show it.
// `neverExposed` also covers binds that lie inside it; otherwise a bind deeper inside
// (a run folder inside the storage root) stays visible.
void cover(std::vector<Mount>& mounts, const std::filesystem::path& target, bool neverExposed) {
    struct stat info {};
    bool exists = ::lstat(target.c_str(), &info) == 0;
    std::vector<Mount> added;
    for (const auto& mount : mounts) {
        if (mount.kind != Kind::writable && mount.kind != Kind::readOnly) continue;
        if (paths::isWithin(target, mount.source)) {
            auto shown = paths::normal(mount.path / std::filesystem::path(target).lexically_relative(mount.source));
            if (!exists) {
                // A writable bind would let the command create it on the host: create it
                // empty and private, then cover it. A read-only bind cannot.
                if (mount.kind != Kind::writable || !neverExposed) continue;
                std::error_code error;
                std::filesystem::create_directories(target, error);
                if (error) continue;
                ::chmod(target.c_str(), 0700);
            }
            added.push_back({Kind::hidden, shown, {}, exists && !S_ISDIR(info.st_mode)});
        } else if (neverExposed && paths::isWithin(mount.source, target) && !mount.inCredentials) {
            added.push_back({Kind::hidden, mount.path, {}, !isDirectory(mount.source)});
        }
    }
    mounts.insert(mounts.end(), added.begin(), added.end());
}

}  // namespace

const char* Sandbox::launcherPath() { return kLauncher; }

bool Sandbox::showsSystemPath(const std::filesystem::path& path) {
    return std::ranges::any_of(kSystemFolders, [&](const char* folder) { return paths::isWithin(path, folder); });
}

std::vector<std::string> Sandbox::launcherArguments(const SandboxPolicy& policy, const std::string& executable,
                                                    const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {"--unshare-all"};
    if (policy.allowNetwork) args.push_back("--share-net");
    // bwrap sets no-new-privileges itself; as root the sandbox would otherwise keep every
    // capability and could remount a read-only folder.
    args.insert(args.end(), {"--cap-drop", "ALL", "--die-with-parent", "--new-session", "--clearenv"});
    for (const auto& [name, value] : policy.environment) {
        args.insert(args.end(), {"--setenv", name, value});
    }
    appendSystemMounts(args);

    std::vector<Mount> mounts;
    auto addScratch = [&](const std::filesystem::path& path) {
        if (!path.empty() && path.is_absolute()) mounts.push_back({Kind::scratch, paths::normal(path), {}});
    };
    addScratch("/tmp");
    addScratch("/run");
    addScratch(StoragePaths::homeDirectory());
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) addScratch(runtime);
    for (const auto& folder : policy.hiddenFolders) {
        if (!folder.empty() && folder.is_absolute()) mounts.push_back({Kind::hidden, paths::normal(folder), {}});
    }
    for (const auto& folder : policy.writableFolders) {
        mounts.push_back({Kind::writable, paths::normal(folder), resolved(folder)});
    }
    for (const auto& path : policy.readOnlyPaths) {
        if (existsWithoutLink(path)) mounts.push_back({Kind::readOnly, paths::normal(path), resolved(path)});
    }
    for (const auto& folder : policy.credentialPlaces) {
        if (isDirectory(folder))
            mounts.push_back({Kind::readOnly, paths::normal(folder), resolved(folder), false, true});
    }
    for (const auto& folder : policy.hiddenFolders) {
        if (!folder.empty() && folder.is_absolute()) cover(mounts, resolved(folder), false);
    }
    for (const auto& folder : StoragePaths::credentialDirectories()) cover(mounts, resolved(folder), true);

    // Shallower first, so that a deeper mount lands on top of the one that holds it.
    std::stable_sort(mounts.begin(), mounts.end(), [](const Mount& a, const Mount& b) {
        auto da = depth(a.path), db = depth(b.path);
        return da != db ? da < db : a.kind < b.kind;
    });
    std::vector<std::pair<Kind, std::filesystem::path>> seen;
    for (const auto& mount : mounts) {
        if (std::find(seen.begin(), seen.end(), std::pair(mount.kind, mount.path)) != seen.end()) continue;
        seen.emplace_back(mount.kind, mount.path);
        const std::string& path = mount.path.native();
        switch (mount.kind) {
            case Kind::scratch:
                args.insert(args.end(), {"--tmpfs", path});
                break;
            case Kind::hidden:
                if (mount.isFile) {
                    args.insert(args.end(), {"--ro-bind", "/dev/null", path});
                } else {
                    args.insert(args.end(), {"--tmpfs", path});
                }
                break;
            case Kind::writable:
                args.insert(args.end(), {"--bind", path, path});
                break;
            case Kind::readOnly:
                args.insert(args.end(), {"--ro-bind", path, path});
                break;
        }
    }
    if (policy.allowNetwork && isDirectory("/run/systemd/resolve")) {
        // Name resolution through systemd-resolved lives under the private /run.
        args.insert(args.end(), {"--ro-bind", "/run/systemd/resolve", "/run/systemd/resolve"});
    }
    for (const auto& [at, target] : policy.links) {
        args.insert(args.end(), {"--symlink", target.string(), at.string()});
    }
    if (!policy.workingDirectory.empty()) {
        args.insert(args.end(), {"--chdir", policy.workingDirectory.string()});
    }
    args.push_back("--");
    args.push_back(executable);
    args.insert(args.end(), arguments.begin(), arguments.end());
    return args;
}

SubprocessOptions Sandbox::processOptions(const SandboxPolicy& policy, const std::string& executable,
                                          const std::vector<std::string>& arguments) {
    SubprocessOptions options;
    options.executable = kLauncher;
    options.arguments = launcherArguments(policy, executable, arguments);
    options.environment = std::vector<std::string>{};
    options.standardInput = SubprocessOptions::Stream::null;
    options.standardOutput = SubprocessOptions::Stream::pipe;
    options.standardError = SubprocessOptions::Stream::toOutput;
    options.newProcessGroup = true;
    return options;
}

std::unique_ptr<SandboxProcess> Sandbox::spawn(const SandboxPolicy& policy, const std::string& executable,
                                               const std::vector<std::string>& arguments) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        int code = errno;
        throw SubprocessError(SubprocessError::Kind::pipeFailed, code,
                              std::string("Could not create a pipe: ") + std::strerror(code) + ".");
    }
    FileDescriptor infoRead(fds[0]);
    FileDescriptor infoWrite(fds[1]);
    SubprocessOptions options = processOptions(policy, executable, arguments);
    // bwrap reports the pid of the sandbox's first process on descriptor 3.
    options.arguments.insert(options.arguments.begin(), {"--info-fd", "3"});
    options.extraDescriptors = {infoWrite.get()};

    std::unique_ptr<SandboxProcess> process(new SandboxProcess());
    process->launcher_ = Subprocess::spawn(options);
    infoWrite.reset();

    // bwrap writes the report as soon as the sandbox exists and closes the descriptor.
    std::string report;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char buffer[1024];
    while (report.size() < 64 * 1024) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !waitReadable(infoRead.get(), left)) break;
        ssize_t count = ::read(infoRead.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        report.append(buffer, static_cast<std::size_t>(count));
    }
    try {
        Json info = json::parse(report);
        auto pid = static_cast<pid_t>(json::requiredInt(info, "child-pid"));
        auto pidNamespace = json::requiredInt(info, "pid-namespace");
        FileDescriptor handle(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        // Keep the handle only while that pid still names the sandbox's first process.
        std::error_code error;
        auto link = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/pid", error);
        if (handle && !error && link == "pid:[" + std::to_string(pidNamespace) + "]") {
            process->inside_ = std::move(handle);
        }
    } catch (const DecodingError&) {
        // No report: the sandbox never started, so nothing runs inside it.
    }
    return process;
}

bool SandboxProcess::waitUntilEmpty(std::chrono::milliseconds limit) {
    if (!inside_) return true;
    if (!waitReadable(inside_.get(), limit)) return false;
    inside_.reset();
    return true;
}

Sandbox::Availability Sandbox::availability() {
    static std::atomic<bool> known{false};
    if (known.load()) return Availability::available;
    if (::access(kLauncher, X_OK) != 0) return Availability::notInstalled;

    SandboxPolicy policy;
    policy.workingDirectory = "/";
    SubprocessOptions options = processOptions(policy, "/usr/bin/true", {});
    options.standardOutput = SubprocessOptions::Stream::null;
    options.standardError = SubprocessOptions::Stream::null;
    CaptureOptions capture;
    // A healthy bwrap ends at once; give up on one that hangs.
    capture.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    SubprocessRun probe;
    try {
        probe = Subprocess::run(options, capture);
    } catch (const SubprocessError&) {
        return Availability::cannotCreateNamespaces;
    }
    if (probe.timedOut || probe.exitCode != 0) return Availability::cannotCreateNamespaces;
    known.store(true);
    return Availability::available;
}

}  // namespace tessal
