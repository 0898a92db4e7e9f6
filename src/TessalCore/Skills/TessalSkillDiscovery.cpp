/*
 * Walks each root depth first with an explicit stack of open folders, collecting parsed skills and
 * issues into one inventory. Each frame keeps its folder's descriptor, so entries are examined
 * relative to the open folder and not by full path. The entry count, the skill count and the set
 * of seen documents span all roots, which makes root order matter: a document reachable from two
 * roots belongs to the earlier one. Activation is a separate path that rechecks where a skill lies
 * and reads its document without the preview limit.
 */
#include "TessalCore/Skills/TessalSkillDiscovery.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>

#include "Platform/Immortal.h"
#include "Platform/SafeFile.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalCore/Skills/TessalSkillActivationError.h"
#include "TessalCore/Skills/TessalSkillMetadataParser.h"
#include "TessalCore/Skills/TessalSkillResourceReader.h"

namespace tessal {
namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK;

// Compares exact names, so "Assets" is walked while "assets" is not. It is asked about folders met
// during the walk and not about a root, so a root may itself bear an excluded name.
bool isExcludedFolder(const std::string& name) {
    static const auto& excluded =
        immortal<std::set<std::string>>({"assets", "scripts", "references", "node_modules", "__pycache__"});
    if (excluded.count(name) > 0) return true;
    // Names come from a folder listing and are not empty, which front() relies on. Of the dot
    // folders, ".system" alone is walked.
    return name.front() == '.' && name != ".system";
}

// Whether the root or any folder above it (not "/") is a link or cannot be examined.
bool containsSymbolicLink(const std::filesystem::path& root) {
    std::filesystem::path current = root;
    while (current != "/" && !current.empty()) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0 || S_ISLNK(status.st_mode)) return true;
        current = current.parent_path();
    }
    return false;
}

// Turns a failed open into an empty result, so that discover can record an issue and go on with
// the next root.
std::optional<FileDescriptor> openRoot(const std::filesystem::path& root) {
    try {
        return safe_file::walk(root).folder;
    } catch (const SafeFileError&) {
        return std::nullopt;
    }
}

// The names of a folder in byte order, so that results never follow the file system's order.
std::optional<std::vector<std::string>> sortedNames(int folder) {
    std::vector<std::string> names;
    try {
        names = safe_file::entryNames(folder);
    } catch (const SafeFileError&) {
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps a file that can't be opened, read or used as a regular file apart from one whose bytes are
// not UTF-8, since discover reports them as different issues.
enum class PreviewOutcome { read, unreadable, notText };

PreviewOutcome readPreview(int folder, std::size_t limit, TessalSkillPreview& preview) {
    std::string bytes;
    try {
        auto file = safe_file::openForReadingAt(folder, "SKILL.md");
        // The type is taken from the opened file, because the entry may have been replaced since
        // discover examined it.
        if (!S_ISREG(file.status.st_mode)) return PreviewOutcome::unreadable;
        // One byte beyond the limit is requested to tell a longer document from one that ends
        // exactly there: with a limit of 65536, a size of 65537 means truncated.
        bytes = safe_file::readUpTo(file.descriptor.get(), limit + 1, static_cast<std::size_t>(file.status.st_size));
    } catch (const SafeFileError&) {
        return PreviewOutcome::unreadable;
    }
    bool truncated = bytes.size() > limit;
    if (truncated) bytes.resize(limit);
    // A cut may split a character of up to four bytes: drop at most three more.
    for (int attempt = 0; attempt <= (truncated ? 3 : 0); ++attempt) {
        if (text::isValidUtf8(bytes)) {
            preview = TessalSkillPreview(std::move(bytes), truncated);
            return PreviewOutcome::read;
        }
        if (bytes.empty()) break;
        bytes.pop_back();
    }
    return PreviewOutcome::notText;
}

// One folder on the current path of the walk. It owns the open descriptor and a snapshot of the
// names; next is the index of the name to take when the walk returns here.
struct Frame {
    FileDescriptor folder;
    std::filesystem::path path;
    std::vector<std::string> names;
    std::size_t next = 0;
    int level = 1;  // the level of the entries inside this folder
};

}  // namespace

TessalSkillInventory TessalSkillDiscovery::discover(const std::vector<TessalSkillRoot>& roots) const {
    TessalSkillInventory inventory;
    std::set<std::string> taken;
    long entries = 0;
    // Entries are counted before this test, hence ">", while skills are added after it, hence
    // ">=". With 1,000 skills allowed, the thousandth is kept and the entry after it stops the
    // walk.
    auto limitReached = [&] {
        return entries > limits_.maximumEntries ||
               inventory.skills.size() >= static_cast<std::size_t>(limits_.maximumSkills);
    };
    auto issue = [&](const std::filesystem::path& url, TessalSkillIssueReason reason) {
        inventory.issues.push_back({url, reason});
    };

    for (std::size_t index = 0; index < roots.size(); ++index) {
        const auto& root = roots[index];
        task::checkCancellation();
        const auto& rootPath = root.directoryURL;
        struct stat existing {};
        // A root that can't be examined, such as one that doesn't exist, is passed over without an
        // issue.
        if (::stat(rootPath.c_str(), &existing) != 0) continue;
        // A relative root is reported under the same reason as a linked one.
        if (!rootPath.is_absolute() || containsSymbolicLink(rootPath)) {
            issue(rootPath, TessalSkillIssueReason::symbolicLink);
            continue;
        }
        auto rootFolder = openRoot(rootPath);
        auto rootNames = rootFolder ? sortedNames(rootFolder->get()) : std::nullopt;
        if (!rootNames) {
            issue(rootPath, TessalSkillIssueReason::unreadable);
            continue;
        }
        std::vector<Frame> stack;
        stack.push_back({std::move(*rootFolder), rootPath, std::move(*rootNames), 0, 1});

        while (!stack.empty()) {
            // The frame is addressed by index because the push_back below may reallocate the stack
            // and would invalidate a reference.
            std::size_t top = stack.size() - 1;
            if (stack[top].next >= stack[top].names.size()) {
                stack.pop_back();
                continue;
            }
            // The position advances before the entry is handled, so each continue below moves on
            // to the following name.
            std::string name = stack[top].names[stack[top].next++];
            std::filesystem::path entry = stack[top].path / name;
            int folder = stack[top].folder.get();
            int level = stack[top].level;

            task::checkCancellation();
            // Plain files and excluded folders count too, so the bound limits the work done and
            // not just the skills found.
            ++entries;
            if (limitReached()) {
                inventory.didReachLimit = true;
                break;
            }
            std::optional<struct stat> found;
            try {
                found = safe_file::statAt(folder, name);
            } catch (const SafeFileError&) {
            }
            // An entry that vanished after the listing and one whose examination failed both end
            // here.
            if (!found) {
                issue(entry, TessalSkillIssueReason::unreadable);
                continue;
            }
            const struct stat& status = *found;
            // Links are reported whatever their name and before the type checks, so neither a
            // linked folder nor a linked SKILL.md is used.
            if (S_ISLNK(status.st_mode)) {
                issue(entry, TessalSkillIssueReason::symbolicLink);
                continue;
            }
            if (S_ISDIR(status.st_mode)) {
                // This comes before the depth test so that an excluded folder at the deepest level
                // doesn't mark the inventory as cut short.
                if (isExcludedFolder(name)) continue;
                // A root's entries have level 1. With a maximum depth of 10, a folder at level 9
                // is opened and its entries are examined at level 10, but a folder at level 10 is
                // not entered. This also bounds the stack, and its open descriptors, to ten.
                if (level >= limits_.maximumDepth) {
                    inventory.didReachLimit = true;
                    continue;
                }
                std::optional<FileDescriptor> child;
                try {
                    child = safe_file::openAt(folder, name, folderFlags);
                } catch (const SafeFileError&) {
                }
                auto names = child ? sortedNames(child->get()) : std::nullopt;
                if (!names) {
                    issue(entry, TessalSkillIssueReason::unreadable);
                    continue;
                }
                // The child is walked to its end before the parent's next name, because the loop
                // works on the top frame.
                stack.push_back({std::move(*child), entry, std::move(*names), 0, level + 1});
                continue;
            }
            if (name != "SKILL.md") continue;
            // The path is recorded before the remaining checks, so with roots "/a" and "/a/b" a
            // faulty "/a/b/SKILL.md" yields one issue, not two.
            if (!taken.insert(entry.string()).second) continue;
            if (!S_ISREG(status.st_mode)) {
                issue(entry, TessalSkillIssueReason::nonRegularFile);
                continue;
            }
            TessalSkillPreview preview;
            auto outcome = readPreview(folder, static_cast<std::size_t>(limits_.maximumDocumentBytes), preview);
            if (outcome == PreviewOutcome::unreadable) {
                issue(entry, TessalSkillIssueReason::unreadable);
                continue;
            }
            if (outcome == PreviewOutcome::notText) {
                issue(entry, TessalSkillIssueReason::invalidEncoding);
                continue;
            }
            auto metadata = TessalSkillMetadataParser::parse(preview.content, stack[top].path.filename().string());
            if (!metadata) {
                issue(entry, TessalSkillIssueReason::malformedMetadata);
                continue;
            }
            inventory.skills.emplace_back(std::move(*metadata), root, entry, std::move(preview));
        }

        if (limitReached()) {
            // The skill limit can stop the walk after a root's last entry; the later roots
            // then go unwalked, and the inventory must not claim to be complete.
            if (index + 1 < roots.size()) inventory.didReachLimit = true;
            break;
        }
    }

    // Skills are ordered by name across all roots, with the path deciding between equal names.
    // Issues stay in the order the walk met them.
    std::stable_sort(inventory.skills.begin(), inventory.skills.end(),
                     [](const TessalLocalSkill& a, const TessalLocalSkill& b) {
                         int order = text::compareNumeric(a.name(), b.name());
                         if (order != 0) return order < 0;
                         return a.fileURL.native() < b.fileURL.native();
                     });
    return inventory;
}

TessalSkillPreview TessalSkillDiscovery::activationPreview(const TessalLocalSkill& skill) const {
    task::checkCancellation();
    auto file = standardizedSkillPath(skill.fileURL);
    auto folder = standardizedSkillPath(skill.root.directoryURL);
    auto fileComponents = skillPathComponents(file);
    auto folderComponents = skillPathComponents(folder);
    // Comparing components and not characters keeps "/skills-old/x/SKILL.md" from passing as part
    // of "/skills". The size test requires the file to lie below the root and also keeps
    // std::equal within the file's components; the empty test must precede back().
    if (!file.is_absolute() || !folder.is_absolute() || fileComponents.empty() || fileComponents.back() != "SKILL.md" ||
        fileComponents.size() <= folderComponents.size() ||
        !std::equal(folderComponents.begin(), folderComponents.end(), fileComponents.begin())) {
        throw TessalSkillActivationError(TessalSkillActivationError::Kind::unavailableDocument);
    }
    return TessalSkillPreview(TessalSkillResourceReader::read("SKILL.md", file.parent_path()), false);
}

std::string toRaw(TessalSkillIssueReason reason) {
    switch (reason) {
        case TessalSkillIssueReason::unreadable:
            return "unreadable";
        case TessalSkillIssueReason::symbolicLink:
            return "symbolicLink";
        case TessalSkillIssueReason::invalidEncoding:
            return "invalidEncoding";
        case TessalSkillIssueReason::malformedMetadata:
            return "malformedMetadata";
        case TessalSkillIssueReason::nonRegularFile:
            return "nonRegularFile";
    }
    // Reached only by a value outside the enumerators.
    return "unreadable";
}

}  // namespace tessal
