// Writing, editing and reverting project files with change history.

#include <fcntl.h>

#include "Development/Workspace/DevelopmentChangeHistory.h"
#include "Development/Workspace/DevelopmentError.h"
#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/AtomicFile.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "Platform/Uuid.h"

namespace tessal {
namespace {

constexpr const char* kExcerptMessage = "Read the current file and choose text present in the excerpt before editing.";

// Lines of a text: none for the empty text, else the pieces between line feeds without
// the empty piece after a final line feed.
std::vector<std::string_view> diffLines(std::string_view text) {
    std::vector<std::string_view> lines;
    if (text.empty()) return lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string errorDescription(const std::exception& error) {
    if (auto* described = dynamic_cast<const Error*>(&error)) return described->message();
    return error.what();
}

}  // namespace

std::string DevelopmentWorkspace::diff(const std::string& path, const std::optional<std::string>& before,
                                       const std::string& after) {
    if (before && *before == after) return {};
    auto oldLines = before ? diffLines(*before) : std::vector<std::string_view>{};
    auto newLines = diffLines(after);
    std::string result;
    result += "--- " + (before ? "a/" + path : std::string("/dev/null")) + "\n";
    result += "+++ b/" + path + "\n";
    result += "@@ -" + std::to_string(oldLines.empty() ? 0 : 1) + "," + std::to_string(oldLines.size()) + " +" +
              std::to_string(newLines.empty() ? 0 : 1) + "," + std::to_string(newLines.size()) + " @@\n";
    for (auto line : oldLines) {
        result += '-';
        result += line;
        result += '\n';
    }
    for (auto line : newLines) {
        result += '+';
        result += line;
        result += '\n';
    }
    return result;
}

DevelopmentChange DevelopmentWorkspace::writeFile(const std::string& path, const std::string& content) {
    std::lock_guard lock(mutex_);
    return writeFileLocked(path, content);
}

DevelopmentChange DevelopmentWorkspace::writeFileLocked(const std::string& path, const std::string& content) {
    task::checkCancellation();
    if (content.size() > maximumFileBytes || content.find('\0') != std::string::npos ||
        !text::isValidUtf8(content)) {
        throw DevelopmentError("Source writes must be UTF-8 text under 512 KB.");
    }
    auto current = readData(path);
    if (current) {
        auto known = readHashes_.find(path);
        if (known == readHashes_.end() || known->second != hash(*current)) {
            throw DevelopmentError(
                "Read the complete current file before editing. It may have changed since the previous read: " + path);
        }
    }
    auto existing = history_->change(path);
    std::optional<std::string> before;
    if (existing) {
        before = existing->before;
    } else if (current) {
        before = *current;
    }
    if (current && !text::isValidUtf8(*current)) throw DevelopmentError("Binary files cannot be replaced by the agent.");
    if (!existing && current) {
        // Keep the bytes the agent's first change replaces.
        auto copy = storage_ / (hash(path) + "-" + Uuid::random().text() + ".original");
        atomic_file::write(copy, *current);
    }
    atomicWrite(path, content);
    auto digest = hash(content);
    readHashes_[path] = digest;
    observedHashes_[path] = digest;
    observedText_[path] = content;
    try {
        return history_->recordWrite(path, existing ? existing->before : before, content, digest);
    } catch (const std::exception& error) {
        throw DevelopmentError("The file was written, but its change history could not be saved: " +
                               errorDescription(error));
    }
}

std::pair<std::string, std::string> DevelopmentWorkspace::checkedEditLocked(const std::string& path,
                                                                            const std::string& fragment) {
    task::checkCancellation();
    if (fragment.empty()) throw DevelopmentError(kExcerptMessage);
    auto current = readData(path);
    if (!current) throw DevelopmentError(kExcerptMessage);
    auto observed = observedHashes_.find(path);
    if (observed == observedHashes_.end() || observed->second != hash(*current)) throw DevelopmentError(kExcerptMessage);
    auto seen = observedText_.find(path);
    if (seen == observedText_.end() || seen->second.find(fragment) == std::string::npos) {
        throw DevelopmentError(kExcerptMessage);
    }
    if (!text::isValidUtf8(*current)) throw DevelopmentError(kExcerptMessage);
    auto first = current->find(fragment);
    if (first == std::string::npos || current->find(fragment, first + fragment.size()) != std::string::npos) {
        throw DevelopmentError("The old text must match exactly once. Include more surrounding source lines.");
    }
    return {current->substr(0, first), current->substr(first + fragment.size())};
}

void DevelopmentWorkspace::validateUnchangedEdit(const std::string& path, const std::string& fragment) {
    std::lock_guard lock(mutex_);
    checkedEditLocked(path, fragment);
}

DevelopmentChange DevelopmentWorkspace::editFile(const std::string& path, const std::string& oldText,
                                                 const std::string& newText) {
    std::lock_guard lock(mutex_);
    auto [head, tail] = checkedEditLocked(path, oldText);
    bool wasComplete = readHashes_.count(path) > 0;
    std::string excerpt = observedText_.count(path) ? observedText_[path] : std::string();
    readHashes_[path] = observedHashes_[path];
    try {
        auto change = writeFileLocked(path, head + newText + tail);
        if (!wasComplete) {
            observedText_[path] = text::replacingAll(excerpt, oldText, newText);
            readHashes_.erase(path);
        }
        return change;
    } catch (...) {
        if (!wasComplete) readHashes_.erase(path);
        throw;
    }
}

std::vector<DevelopmentChange> DevelopmentWorkspace::changes() const { return history_->changes(); }

void DevelopmentWorkspace::revert(const std::string& path) {
    std::lock_guard lock(mutex_);
    task::checkCancellation();
    constexpr const char* kChangedMessage =
        "The file changed after the agent's edit. Your changes were preserved; inspect it before reverting.";
    auto entry = history_->change(path);
    if (!entry) throw DevelopmentError(kChangedMessage);
    auto current = readData(path);
    auto written = history_->writtenHash(path);
    if (!current || !written || *written != hash(*current)) throw DevelopmentError(kChangedMessage);
    if (entry->before) {
        atomicWrite(path, *entry->before);
        readHashes_[path] = hash(*entry->before);
    } else {
        auto [parent, leaf] = parentDescriptor(path, false);
        task::checkCancellation();
        try {
            safe_file::unlinkAt(parent.get(), leaf);
        } catch (const SafeFileError&) {
            throw DevelopmentError("The new file could not be removed safely.");
        }
        readHashes_.erase(path);
    }
    try {
        history_->remove(path, entry->id);
    } catch (const std::exception& error) {
        throw DevelopmentError("The file was reverted, but its change history could not be saved: " +
                               errorDescription(error));
    }
}

}  // namespace tessal
