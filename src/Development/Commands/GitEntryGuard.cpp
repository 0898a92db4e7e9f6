#include "Development/Commands/GitEntryGuard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "Platform/Log.h"
#include "Platform/SafeFile.h"
#include "Platform/Text.h"
#include "Platform/Uuid.h"

namespace tessal {
namespace {

// Folders deeper than this are reopened from the nearest open ancestor, so that a very
// deep tree cannot exhaust the descriptors.
constexpr std::size_t kOpenDepth = 64;

std::string asciiLower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// ".git" as a case-insensitive file system, or one that drops trailing dots and spaces
// or answers to short names, would find it.
bool isGitName(std::string_view name) {
    std::string lowered = asciiLower(name);
    while (!lowered.empty() && (lowered.back() == '.' || lowered.back() == ' ')) lowered.pop_back();
    if (lowered == ".git") return true;
    if (lowered.size() > 4 && lowered.compare(0, 4, "git~") == 0) {
        return lowered.find_first_not_of("0123456789", 4) == std::string::npos;
    }
    return false;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

struct Listing {
    std::vector<std::pair<std::string, unsigned char>> entries;  // name, d_type
    std::optional<std::string> head;  // the name of HEAD when the folder looks like a repository
};

Listing list(int folder) {
    Listing listing;
    bool objects = false, refs = false, common = false;
    try {
        safe_file::forEachEntry(folder, [&](const safe_file::DirectoryEntry& entry) {
            std::string lowered = asciiLower(entry.name);
            if (lowered == "head") listing.head = entry.name;
            objects = objects || lowered == "objects";
            refs = refs || lowered == "refs";
            common = common || lowered == "commondir";
            listing.entries.emplace_back(entry.name, entry.type);
            return true;
        });
    } catch (const SafeFileError&) {
        // A folder that cannot be listed (further) is scanned as far as it was read.
    }
    if (!((objects || common) && (refs || common))) listing.head.reset();
    return listing;
}

std::optional<struct stat> statAt(int folder, const std::string& name) {
    try {
        return safe_file::statAt(folder, name);
    } catch (const SafeFileError&) {
        return std::nullopt;
    }
}

// A folder of the project, opened. One of ours that a command made unreadable is opened
// by lending its owner full permission until the walk leaves it, since it may hide a
// repository; `restoreMode` then holds the mode to give back.
struct OpenedFolder {
    FileDescriptor fd;
    std::optional<mode_t> restoreMode;
};

OpenedFolder openFolder(int parent, const std::string& name) {
    try {
        return {safe_file::openDirectoryAt(parent, name), std::nullopt};
    } catch (const SafeFileError& error) {
        if (error.code() != EACCES) return {};
    }
    auto info = statAt(parent, name);
    if (!info || !S_ISDIR(info->st_mode) || info->st_uid != ::geteuid()) return {};
    mode_t mode = info->st_mode & 07777;
    if (::fchmodat(parent, name.c_str(), mode | S_IRWXU, 0) != 0) return {};
    try {
        return {safe_file::openDirectoryAt(parent, name), mode};
    } catch (const SafeFileError&) {
        ::fchmodat(parent, name.c_str(), mode, 0);
        return {};
    }
}

// Renames `name` inside `folder` to a free "<name>.disabled-<8 hex digits>".
std::optional<std::string> renameAside(int folder, const std::string& name) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string candidate = name + ".disabled-" + asciiLower(Uuid::random().text().substr(0, 8));
        try {
            safe_file::renameNoReplace(folder, name, folder, candidate);
            return candidate;
        } catch (const SafeFileError& error) {
            if (error.code() == EEXIST) continue;
            if (error.code() != EACCES && error.code() != EPERM) return std::nullopt;
            // The command may have left the folder without write permission for its owner.
            struct stat info {};
            if (::fstat(folder, &info) != 0 || (info.st_mode & S_IWUSR)) return std::nullopt;
            if (::fchmod(folder, (info.st_mode & 07777) | S_IWUSR | S_IXUSR) != 0) return std::nullopt;
            std::optional<std::string> result;
            try {
                safe_file::renameNoReplace(folder, name, folder, candidate);
                result = candidate;
            } catch (const SafeFileError&) {
            }
            ::fchmod(folder, info.st_mode & 07777);
            return result;
        }
    }
    return std::nullopt;
}

}  // namespace

// A depth-first walk of the project that never follows a link and visits each folder
// once. The callbacks decide, per Git entry, whether the walk goes on into it.
class GitEntryGuard::Walk {
public:
    struct Folder {
        const std::string& relative;
        int fd;
        const struct stat& info;
    };
    // A ".git" entry; returns the name to descend into (when it is a folder), or nullopt.
    std::function<std::optional<std::string>(const Folder&, const std::string& name, const struct stat&)> onGitEntry;
    // A folder that looks like a repository; returns whether to descend into it.
    std::function<bool(const Folder&, const std::string& head)> onRepository;

    void run(const std::filesystem::path& root) {
        FileDescriptor top;
        try {
            top = safe_file::openDirectory(root);
        } catch (const SafeFileError&) {
            return;
        }
        frames_.clear();
        visited_.clear();
        push(std::move(top), "", "");
        while (!frames_.empty()) {
            auto index = frames_.size() - 1;
            if (frames_[index].next >= frames_[index].children.size()) {
                if (auto mode = frames_[index].restoreMode) {
                    if (FileDescriptor fd = open(index)) ::fchmod(fd.get(), *mode);
                }
                frames_.pop_back();
                continue;
            }
            std::string name = frames_[index].children[frames_[index].next++];
            FileDescriptor parent = open(index);
            if (!parent) continue;
            auto child = openFolder(parent.get(), name);
            if (child.fd) {
                push(std::move(child.fd), joined(frames_[index].relative, name), name, child.restoreMode);
            }
        }
    }

private:
    struct Frame {
        FileDescriptor fd;  // closed below kOpenDepth once listed
        std::string relative;
        std::string name;
        std::vector<std::string> children;
        std::size_t next = 0;
        std::optional<mode_t> restoreMode;
    };

    void push(FileDescriptor fd, std::string relative, std::string name, std::optional<mode_t> restoreMode = {}) {
        struct Restore {
            int fd;
            std::optional<mode_t> mode;
            ~Restore() {
                if (mode) ::fchmod(fd, *mode);
            }
        } restore{fd.get(), restoreMode};
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0 || !visited_.insert({info.st_dev, info.st_ino}).second) return;
        Frame frame;
        frame.relative = std::move(relative);
        frame.name = std::move(name);
        Folder folder{frame.relative, fd.get(), info};
        Listing listing = list(fd.get());
        if (listing.head && !onRepository(folder, *listing.head)) return;
        for (const auto& [entry, type] : listing.entries) {
            bool maybeFolder = type == DT_DIR || type == DT_UNKNOWN;
            if (isGitName(entry)) {
                auto status = statAt(fd.get(), entry);
                if (!status) continue;
                auto descend = onGitEntry(folder, entry, *status);
                if (descend && S_ISDIR(status->st_mode)) frame.children.push_back(*descend);
            } else if (maybeFolder) {
                auto status = type == DT_DIR ? std::optional<struct stat>() : statAt(fd.get(), entry);
                if (type == DT_DIR || (status && S_ISDIR(status->st_mode))) frame.children.push_back(entry);
            }
        }
        // Once on the stack, the frame gives the mode back when the walk leaves it.
        frame.restoreMode = restore.mode;
        restore.mode.reset();
        if (frames_.size() >= kOpenDepth) fd.reset();
        frame.fd = std::move(fd);
        frames_.push_back(std::move(frame));
    }

    // A descriptor of frame `index`, reopened through its ancestors' names when closed.
    FileDescriptor open(std::size_t index) {
        std::size_t base = index;
        while (!frames_[base].fd) --base;
        FileDescriptor fd = safe_file::duplicate(frames_[base].fd.get());
        for (std::size_t i = base + 1; i <= index && fd; ++i) {
            try {
                fd = safe_file::openDirectoryAt(fd.get(), frames_[i].name);
            } catch (const SafeFileError&) {
                return {};
            }
        }
        return fd;
    }

    std::vector<Frame> frames_;
    std::set<std::pair<dev_t, ino_t>> visited_;
};

GitEntryGuard::GitEntryGuard(std::filesystem::path root) : root_(std::move(root)) {
    Walk walk;
    walk.onGitEntry = [this](const Walk::Folder& folder, const std::string& name,
                             const struct stat& info) -> std::optional<std::string> {
        known_.insert({info.st_dev, info.st_ino});
        if (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) protected_.push_back(joined(folder.relative, name));
        return std::nullopt;
    };
    walk.onRepository = [this](const Walk::Folder& folder, const std::string&) {
        known_.insert({folder.info.st_dev, folder.info.st_ino});
        protected_.push_back(folder.relative);
        return false;
    };
    walk.run(root_);
}

std::vector<std::filesystem::path> GitEntryGuard::protectedPaths() const {
    std::vector<std::filesystem::path> paths;
    for (const auto& relative : protected_) paths.push_back(relative.empty() ? root_ : root_ / relative);
    return paths;
}

std::vector<DisabledGitEntry> GitEntryGuard::disableNewEntries() {
    std::vector<DisabledGitEntry> disabled;
    auto disable = [&](const Walk::Folder& folder, const std::string& name) -> std::optional<std::string> {
        auto movedTo = renameAside(folder.fd, name);
        DisabledGitEntry entry{text::sanitizeUtf8(joined(folder.relative, name)),
                               movedTo ? text::sanitizeUtf8(joined(folder.relative, *movedTo)) : std::string()};
        if (movedTo) {
            log::info("commands",
                      "Renamed aside a Git entry a command created: " + entry.path + " -> " + entry.movedTo);
        } else {
            log::error("commands", "Could not rename aside a Git entry a command created: " + entry.path);
        }
        disabled.push_back(std::move(entry));
        return movedTo;
    };
    Walk walk;
    walk.onGitEntry = [&](const Walk::Folder& folder, const std::string& name,
                          const struct stat& info) -> std::optional<std::string> {
        if (known_.count({info.st_dev, info.st_ino})) return std::nullopt;
        // Its content is searched as well: a folder holding HEAD inside it is disabled too.
        auto movedTo = disable(folder, name);
        return movedTo ? movedTo : std::optional<std::string>(name);
    };
    walk.onRepository = [&](const Walk::Folder& folder, const std::string& head) {
        if (known_.count({folder.info.st_dev, folder.info.st_ino})) return false;
        disable(folder, head);
        return true;
    };
    walk.run(root_);
    return disabled;
}

}  // namespace tessal
