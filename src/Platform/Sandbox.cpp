#include "Platform/Sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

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

std::filesystem::path normalised(const std::filesystem::path& path) {
    auto result = path.lexically_normal();
    std::string text = result.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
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

}  // namespace

const char* Sandbox::launcherPath() { return kLauncher; }

std::vector<std::string> Sandbox::launcherArguments(const SandboxPolicy& policy, const std::string& executable,
                                                    const std::vector<std::string>& arguments) {
    std::vector<std::string> args = {"--unshare-all"};
    if (policy.allowNetwork) args.push_back("--share-net");
    args.insert(args.end(), {"--die-with-parent", "--new-session", "--clearenv"});
    for (const auto& [name, value] : policy.environment) {
        args.insert(args.end(), {"--setenv", name, value});
    }
    appendSystemMounts(args);

    enum class Kind { privateFolder, writable, readOnly };
    struct Mount {
        Kind kind;
        std::filesystem::path path;
    };
    std::vector<Mount> mounts;
    auto addPrivate = [&](const std::filesystem::path& path) {
        if (!path.empty() && path.is_absolute()) mounts.push_back({Kind::privateFolder, normalised(path)});
    };
    addPrivate("/tmp");
    addPrivate("/run");
    addPrivate(StoragePaths::homeDirectory());
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) addPrivate(runtime);
    for (const auto& folder : policy.hiddenFolders) addPrivate(folder);
    for (const auto& folder : policy.writableFolders) mounts.push_back({Kind::writable, normalised(folder)});
    for (const auto& path : policy.readOnlyPaths) {
        if (existsWithoutLink(path)) mounts.push_back({Kind::readOnly, normalised(path)});
    }
    // Shallower first, so that a deeper mount lands on top of the one that holds it.
    std::stable_sort(mounts.begin(), mounts.end(),
                     [](const Mount& a, const Mount& b) { return depth(a.path) < depth(b.path); });
    std::vector<std::filesystem::path> seenPrivate;
    for (const auto& mount : mounts) {
        switch (mount.kind) {
        case Kind::privateFolder:
            if (std::find(seenPrivate.begin(), seenPrivate.end(), mount.path) != seenPrivate.end()) break;
            seenPrivate.push_back(mount.path);
            args.insert(args.end(), {"--tmpfs", mount.path.string()});
            break;
        case Kind::writable:
            args.insert(args.end(), {"--bind", mount.path.string(), mount.path.string()});
            break;
        case Kind::readOnly:
            args.insert(args.end(), {"--ro-bind", mount.path.string(), mount.path.string()});
            break;
        }
    }
    if (policy.allowNetwork && isDirectory("/run/systemd/resolve")) {
        // Name resolution through systemd-resolved lives under the private /run.
        args.insert(args.end(), {"--ro-bind", "/run/systemd/resolve", "/run/systemd/resolve"});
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

Sandbox::Availability Sandbox::availability() {
    static std::atomic<bool> known{false};
    if (known.load()) return Availability::available;
    if (::access(kLauncher, X_OK) != 0) return Availability::notInstalled;

    SandboxPolicy policy;
    policy.workingDirectory = "/";
    SubprocessOptions options = processOptions(policy, "/usr/bin/true", {});
    options.standardOutput = SubprocessOptions::Stream::null;
    options.standardError = SubprocessOptions::Stream::null;
    std::unique_ptr<Subprocess> probe;
    try {
        probe = Subprocess::spawn(options);
    } catch (const SubprocessError&) {
        return Availability::cannotCreateNamespaces;
    }
    // A healthy bwrap ends at once; give up on one that hangs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!probe->hasExited()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            probe->kill();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int status = probe->wait();
    if (Subprocess::exitCode(status) != 0) return Availability::cannotCreateNamespaces;
    known.store(true);
    return Availability::available;
}

}  // namespace tessal
