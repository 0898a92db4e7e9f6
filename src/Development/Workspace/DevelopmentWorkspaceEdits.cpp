// Writing, editing and reverting project files with change history.

#include "Development/Basics/DevelopmentError.h"
#include "Development/Workspace/DevelopmentChangeHistory.h"
#include "Development/Workspace/DevelopmentUnrecordedChangeError.h"
#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/AtomicFile.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "Platform/Uuid.h"

namespace tessal {
namespace {

// checkedEdit gives this one message for a missing file, an outdated read and a fragment outside
// the text the agent saw, since the remedy is the same: read again and pick the text from there.
constexpr const char* kExcerptMessage = "Read the current file and choose text present in the excerpt before editing.";

// Error carries its text in message(), so it is tried first; other exceptions fall back to what().
std::string errorDescription(const std::exception& error) {
    if (auto* described = dynamic_cast<const Error*>(&error)) return described->message();
    return error.what();
}

// The limit counts bytes, not characters, and exactly maximumFileBytes still passes. NUL needs its
// own test because it is valid UTF-8.
void checkWritableContent(const std::string& content) {
    if (content.size() > DevelopmentWorkspace::maximumFileBytes || content.find('\0') != std::string::npos ||
        !text::isValidUtf8(content)) {
        throw DevelopmentError("Source writes must be UTF-8 text under 512 KB.");
    }
}

[[noreturn]] void throwNotCompletelyRead(const std::string& path) {
    throw DevelopmentError(
        "Read the complete current file before editing. It may have changed since the previous read: " + path);
}

}  // namespace

// Replaces or creates a whole file. An existing file must have been read completely with the same
// hash as the bytes on disk now, so the agent cannot overwrite text it never saw. A path with no
// file needs no earlier read.
DevelopmentChange DevelopmentWorkspace::writeFile(const std::string& path, const std::string& content) {
    task::checkCancellation();
    checkWritableContent(content);
    auto current = files_.readData(path);
    if (current && !reads_.isCompletelyRead(path, hash(*current))) throwNotCompletelyRead(path);
    return commitWrite(path, content, current, true);
}

// Shared last stage of writeFile and editFile, which check the new content and the earlier read
// first. The order matters: the replaced bytes are saved, then the file is written, then the read
// tracking is updated, and the history comes last.
DevelopmentChange DevelopmentWorkspace::commitWrite(const std::string& path, const std::string& content,
                                                    const std::optional<std::string>& current,
                                                    bool countsAsCompleteRead) {
    // The oldest known content stays the "before" of a path. If the agent turns v1 into v2 and
    // then v3, the second write finds the entry and keeps v1, so a revert goes back to v1 and not
    // v2. With neither an entry nor a file, "before" stays empty, which revert takes to mean that
    // the agent created the file.
    auto existing = history_->change(path);
    std::optional<std::string> before = existing ? existing->before : current;
    if (current && !text::isValidUtf8(*current))
        throw DevelopmentError("Binary files cannot be replaced by the agent.");
    if (!existing && current) {
        // Keep the bytes the agent's first change replaces.
        auto copy = storage_ / (hash(path) + "-" + Uuid::random().text() + ".original");
        // Written before the project file is touched: if this copy fails, the exception leaves the
        // original in place.
        atomic_file::write(copy, *current);
    }
    files_.atomicWrite(path, content);
    reads_.recordWrite(path, hash(content), content, countsAsCompleteRead);
    try {
        // The file already has its new content here, so a failure is reported with its own error
        // type. Callers must not treat it as a write that did not happen.
        return history_->recordWrite(path, before, content);
    } catch (const std::exception& error) {
        throw DevelopmentUnrecordedChangeError(path, errorDescription(error));
    }
}

// Splits the current file around the one place where the fragment occurs. The returned hash lets
// editFile notice a change made after this check.
DevelopmentWorkspace::CheckedEdit DevelopmentWorkspace::checkedEdit(const std::string& path,
                                                                    const std::string& fragment) {
    task::checkCancellation();
    if (fragment.empty()) throw DevelopmentError(kExcerptMessage);
    auto current = files_.readData(path);
    if (!current) throw DevelopmentError(kExcerptMessage);
    auto currentHash = hash(*current);
    // The observed text describes the file only while the hashes agree; without this test the
    // fragment could be looked up in an outdated excerpt.
    if (reads_.observedHash(path) != currentHash) throw DevelopmentError(kExcerptMessage);
    auto seen = reads_.observedText(path);
    if (!seen || seen->find(fragment) == std::string::npos) throw DevelopmentError(kExcerptMessage);
    if (!text::isValidUtf8(*current)) throw DevelopmentError(kExcerptMessage);
    // The second search starts behind the first hit. In "a=1;\nb=1;\n" the fragment "1;" is found
    // at 2 and again at 7, so it is refused. "b=1;" is found only at 5, giving the head "a=1;\n"
    // and the tail "\n".
    auto first = current->find(fragment);
    if (first == std::string::npos || current->find(fragment, first + fragment.size()) != std::string::npos) {
        throw DevelopmentError("The old text must match exactly once. Include more surrounding source lines.");
    }
    return {current->substr(0, first), current->substr(first + fragment.size()), std::move(currentHash)};
}

// Runs the checks of an edit and drops the result, so a caller learns of a refusal without
// anything being written.
void DevelopmentWorkspace::validateUnchangedEdit(const std::string& path, const std::string& fragment) {
    checkedEdit(path, fragment);
}

DevelopmentChange DevelopmentWorkspace::editFile(const std::string& path, const std::string& oldText,
                                                 const std::string& newText) {
    auto checked = checkedEdit(path, oldText);
    // Both values are taken before commitWrite, because its recordWrite call updates the read
    // tracking they come from.
    bool wasComplete = reads_.hasCompleteRead(path);
    std::string excerpt = reads_.observedText(path).value_or(std::string());
    // The whole-file write of the edited text; the content just checked stands for a
    // complete read, so the write goes ahead only while the file still has it.
    task::checkCancellation();
    std::string content = checked.head + newText + checked.tail;
    // The fragment was checked against the old file, but the replacement can push the result over
    // the size limit or bring in a NUL.
    checkWritableContent(content);
    auto current = files_.readData(path);
    // A second read compares the file with the content that head and tail were cut from. Writing
    // them over a newer version would undo someone else's change.
    if (current && hash(*current) != checked.currentHash) throwNotCompletelyRead(path);
    auto change = commitWrite(path, content, current, wasComplete);
    // An edit never turns an excerpt read into a complete one; the agent has now seen
    // its excerpt with the edit applied.
    if (!wasComplete) reads_.recordExcerptEdit(path, text::replacingAll(excerpt, oldText, newText));
    return change;
}

// Restores the content from before the agent's first recorded change, or removes a file the agent
// created. It works only while the file still has the hash of the agent's last recorded write, so
// later changes by others are kept.
void DevelopmentWorkspace::revert(const std::string& path) {
    task::checkCancellation();
    constexpr const char* kChangedMessage =
        "The file changed after the agent's edit. Your changes were preserved; inspect it before reverting.";
    auto entry = history_->change(path);
    if (!entry) throw DevelopmentError(kChangedMessage);
    auto current = files_.readData(path);
    auto written = history_->writtenHash(path);
    if (!current || !written || *written != hash(*current)) throw DevelopmentError(kChangedMessage);
    if (entry->before) {
        files_.atomicWrite(path, *entry->before);
        // The restored content counts as completely read, so a following writeFile is accepted
        // without another read.
        reads_.recordCompleteRead(path, hash(*entry->before));
    } else {
        files_.removeFile(path);
        reads_.forgetCompleteRead(path);
    }
    try {
        // The entry goes last: if restoring the file throws, the entry is still there and the
        // revert can be tried again.
        history_->remove(path, entry->id);
    } catch (const std::exception& error) {
        throw DevelopmentError("The file was reverted, but its change history could not be saved: " +
                               errorDescription(error));
    }
}

}  // namespace tessal
