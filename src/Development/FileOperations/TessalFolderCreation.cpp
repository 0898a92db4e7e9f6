/*
 * Turns a requested folder path into an absolute location and, on request, creates it. Each public
 * entry that takes a request first runs the same textual validation, which picks the base folder,
 * joins the path and refuses protected roots. The result then goes through walk(), which checks
 * the folders on disk step by step and translates its errors into sentences. Text checks come
 * before the walk, so a refused path is never opened or created.
 */
#include "Development/FileOperations/TessalFolderCreation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "Development/Basics/DevelopmentError.h"
#include "Development/Basics/ProjectPathPolicy.h"
#include "Platform/SafeFile.h"
#include "Platform/StoragePaths.h"
#include "Platform/Task.h"
#include "Platform/Text.h"

namespace tessal {

namespace {

// Applied twice: to the path as written and again after the home or project folder has been put in
// front of it.
constexpr std::size_t kMaximumPathBytes = 4096;
constexpr std::size_t kMaximumComponents = 128;
constexpr std::size_t kMaximumComponentBytes = 255;

// Compared with the lowercased component, so entries here must be lowercase; .SSH is refused just
// like .ssh.
constexpr std::array<std::string_view, 11> kSensitiveNames = {
    ".git", ".ssh", ".gnupg", ".aws", ".azure", ".config", ".kube", ".docker", "credentials", "secrets", "keychains"};
// Matched at the start of a component, so .env.local and credentials.json are refused as well.
constexpr std::array<std::string_view, 3> kSensitivePrefixes = {".env", "credentials.", "secrets."};

constexpr std::string_view kInvalidPath = "Choose a nonempty folder path under 4,096 bytes without control characters.";
constexpr std::string_view kInvalidHomeForm =
    "Use ~/ for your home folder, an absolute path, or a project-relative path.";
constexpr std::string_view kInvalidComponents =
    "Folder paths must exclude traversal, empty components, and sensitive folders.";
constexpr std::string_view kProjectNotLocal = "The selected project must be a local folder.";
constexpr std::string_view kProjectNotFolder = "The selected project must be an existing folder, not a symbolic link.";
constexpr std::string_view kProtectedRoot = "Choose a specific folder rather than a home, disk, or system root.";
constexpr std::string_view kVolumeUnavailable = "The destination volume could not be opened safely.";
constexpr std::string_view kPathUnavailable =
    "The folder path is unavailable, contains a file, or contains a symbolic link.";
constexpr std::string_view kCreationFailed = "Could not create the requested folder: ";

[[noreturn]] void refuse(std::string_view message) { throw DevelopmentError(std::string(message)); }

// The path as a URL's path reads: no trailing "/" except for the root itself.
std::string pathText(const std::filesystem::path& path) {
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Links in the home path are resolved because walk() refuses symbolic links, also those above the
// requested folder. If resolving fails, the plain path is used.
std::string resolvedHome() {
    const std::string home = pathText(StoragePaths::homeDirectory());
    return safe_file::resolvedPath(home).value_or(home);
}

// Looks only at the part the request supplies, before the home or project folder is joined to it.
// A project that itself lives below a folder such as .config is therefore not refused here.
void validateComponents(std::string_view text) {
    const std::vector<std::string> components = text::split(text, "/");
    if (components.size() > kMaximumComponents) refuse(kInvalidComponents);
    for (const auto& component : components) {
        if (component.empty() || component == "." || component == "..") refuse(kInvalidComponents);
        if (component.size() > kMaximumComponentBytes) refuse(kInvalidComponents);
        const std::string lowered = text::lowercased(component);
        if (std::find(kSensitiveNames.begin(), kSensitiveNames.end(), lowered) != kSensitiveNames.end()) {
            refuse(kInvalidComponents);
        }
        for (std::string_view prefix : kSensitivePrefixes) {
            if (text::startsWith(lowered, prefix)) refuse(kInvalidComponents);
        }
    }
}

// The project folder itself must not be a link, which is checked before resolving, since the
// resolved path would no longer show it. Links higher up are resolved so that the later walk meets
// real folders only.
std::string projectBase(const std::filesystem::path& projectURL) {
    if (!projectURL.is_absolute()) refuse(kProjectNotLocal);
    const std::string project = pathText(projectURL);
    auto status = safe_file::linkStatus(project);
    if (!status || !S_ISDIR(status->st_mode)) refuse(kProjectNotFolder);
    auto resolved = safe_file::resolvedPath(project);
    if (!resolved) throw SafeFileError("Could not resolve the project folder", errno);
    return *resolved;
}

// Linux has no /var and /tmp aliases of private system folders, so the path stands.
std::string canonicalSystemPath(std::string path) { return path; }

// Returns an absolute path without a trailing slash. With the home folder /home/user, "~/Work"
// becomes /home/user/Work; "Work" in a project at /srv/app becomes /srv/app/Work. Nothing is
// created here.
std::filesystem::path validatedDestination(const TessalFolderCreationRequest& request) {
    task::checkCancellation();
    const std::string& path = request.path;
    // An embedded null byte would cut the path short in a system call, so a different folder than
    // the checked one would be used.
    if (path.empty() || path.size() > kMaximumPathBytes || path.find('\0') != std::string::npos ||
        !text::isValidUtf8(path) || text::containsControlCharacters(path)) {
        refuse(kInvalidPath);
    }
    const std::string home = resolvedHome();
    std::string candidate;
    if (text::startsWith(path, "~/")) {
        validateComponents(std::string_view(path).substr(2));
        // A base of "/" is dropped before joining, otherwise the path would begin with two
        // slashes.
        candidate = (home == "/" ? "" : home) + "/" + path.substr(2);
    } else if (text::startsWith(path, "/")) {
        validateComponents(std::string_view(path).substr(1));
        candidate = path;
    } else if (text::startsWith(path, "~")) {
        refuse(kInvalidHomeForm);
    } else {
        validateComponents(path);
        const std::string base = projectBase(request.projectURL);
        candidate = (base == "/" ? "" : base) + "/" + path;
    }
    candidate = pathText(canonicalSystemPath(std::move(candidate)));
    if (candidate.size() > kMaximumPathBytes || candidate == home) refuse(kProtectedRoot);
    // Only an exact match is refused; a folder below one of these roots is allowed. Both sides go
    // through pathText so that a trailing slash cannot hide a match.
    for (const auto& root : TessalFolderCreation::protectedRoots()) {
        if (candidate == pathText(root)) refuse(kProtectedRoot);
    }
    return candidate;
}

// notCreated also covers a successful check that was not asked to create anything; missing is
// reported only by such a check.
enum class WalkOutcome { created, notCreated, missing };

// Checks the path, or creates what is missing when create is set. Cancellation is tested before
// each step, so folders made by earlier steps stay in place when a creating walk is cancelled.
WalkOutcome walk(const std::filesystem::path& folder, bool create) {
    safe_file::WalkOptions options;
    options.create = create;
    options.mode = 0755;
    options.beforeStep = [] { task::checkCancellation(); };
    try {
        return safe_file::walk(folder, options).createdLast ? WalkOutcome::created : WalkOutcome::notCreated;
    } catch (const WalkError& error) {
        switch (error.step()) {
            case WalkError::Step::start:
                refuse(kVolumeUnavailable);
            case WalkError::Step::create:
                throw DevelopmentError(std::string(kCreationFailed) + error.walked());
            case WalkError::Step::name:
            case WalkError::Step::open:
                break;
        }
        // A missing folder is an ordinary answer for a check. During creation it is a refusal, as
        // are a file or a link in the way in both modes.
        if (error.missing() && !create) return WalkOutcome::missing;
        refuse(kPathUnavailable);
    }
}

}  // namespace

std::vector<std::filesystem::path> TessalFolderCreation::protectedRoots() {
    std::vector<std::filesystem::path> roots = ProjectPathPolicy::refusedRoots();
    // Request paths starting with "~/" are built on the resolved home, so the resolved form is the
    // one to compare with.
    roots.emplace_back(resolvedHome());
    return roots;
}

std::filesystem::path TessalFolderCreation::destination(const TessalFolderCreationRequest& request) {
    std::filesystem::path folder = validatedDestination(request);
    // Run for its refusals only; the outcome is ignored because a missing tail is acceptable.
    walk(folder, false);
    return folder;
}

std::optional<std::filesystem::path> TessalFolderCreation::existingDestination(
    const TessalFolderCreationRequest& request) {
    std::filesystem::path folder = validatedDestination(request);
    if (walk(folder, false) == WalkOutcome::missing) return std::nullopt;
    auto canonical = safe_file::resolvedPath(folder.string());
    if (!canonical) {
        // The folder can disappear between the walk and this call. The validated path is then
        // returned, while other errors are passed on.
        if (errno == ENOENT || errno == ENOTDIR) return folder;
        throw SafeFileError("Could not resolve the folder", errno);
    }
    return std::filesystem::path(*canonical);
}

TessalFolderCreationResult TessalFolderCreation::create(const TessalFolderCreationRequest& request) {
    std::filesystem::path folder = validatedDestination(request);
    // The checking pass raises its refusals before the creating pass begins. A missing folder is
    // ignored here because the next line makes it.
    walk(folder, false);
    bool created = walk(folder, true) == WalkOutcome::created;
    return TessalFolderCreationResult(folder, created);
}

// Only url has its links resolved; projectURL is compared as given, so it should already be
// canonical. With the project /srv/app, a link at /tmp/app that leads there matches.
bool TessalFolderCreation::matchesProjectRoot(const std::filesystem::path& url,
                                              const std::filesystem::path& projectURL) {
    const std::string project = pathText(projectURL);
    if (pathText(url) == project) return true;
    auto canonical = safe_file::resolvedPath(pathText(url));
    if (!canonical) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        throw SafeFileError("Could not resolve the folder", errno);
    }
    return *canonical == project;
}

}  // namespace tessal
