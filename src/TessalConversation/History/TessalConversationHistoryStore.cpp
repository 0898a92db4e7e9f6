#include "TessalConversation/History/TessalConversationHistoryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <limits>
#include <mutex>
#include <system_error>

#include "Platform/AtomicFile.h"
#include "Platform/Immortal.h"
#include "Platform/JsonCursor.h"
#include "Platform/SafeFile.h"
#include "Platform/StoragePaths.h"
#include "TessalConversation/History/ConversationHistoryCoding.h"

namespace tessal {
namespace {

constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max() / 2;

// The history's text while it is read: parsed where it lies, and let go once decoded, since
// the history is read only at the start and once more on a worker after it, and a buffer
// as large as the history would otherwise stay with the thread for the process's life.
thread_local std::string historyText;

// The saves' text, kept from one save to the next whichever thread makes it: a coalesced
// save runs on a thread of its own, whose own buffer would be new memory every time, a
// page fault for every 4 KB written. A save that finds it in use (the saves are one at a
// time, the main thread must not wait) writes from a buffer of its own. Let go after the
// save at a reply's end (releaseSavedText); the holder itself is never freed, as a save may still run while
// the process ends.
struct SavedText {
    std::mutex mutex;
    std::string text;
};
SavedText& savedText() {
    static auto& kept = immortal<SavedText>();
    return kept;
}

std::atomic<TessalConversationHistoryStore::SaveObserver> saveObserver{nullptr};

[[noreturn]] void failWith(const std::string& what, const std::filesystem::path& path) {
    throw FileError(FileError::Kind::io, what + " " + path.string() + ": " + std::generic_category().message(errno));
}

}  // namespace

std::vector<Conversation> TessalConversationHistoryStore::load() const {
    const std::filesystem::path folder = historyURL.parent_path();
    StoragePaths::preparePrivateFolder(folder);
    // Read with the parser's padding to spare, and parsed where it lies.
    const auto text = atomic_file::readAligned(historyURL, unlimited, historyText, JsonCursorReader::padding);
    if (!text) return {};
    // The byte past the text may be left from a longer one: a NUL lets the reader read the
    // text where it lies instead of copying it.
    historyText[static_cast<std::size_t>(text->data() - historyText.data()) + text->size()] = '\0';
    std::vector<Conversation> conversations = ConversationHistoryCoding::decodePadded(*text);
    std::string().swap(historyText);
    std::stable_sort(conversations.begin(), conversations.end(),
                     [](const Conversation& a, const Conversation& b) { return a.updatedAt > b.updatedAt; });
    return conversations;
}

void TessalConversationHistoryStore::observeSaves(SaveObserver observer) { saveObserver.store(observer); }

void TessalConversationHistoryStore::save(const std::vector<Conversation>& conversations) const {
    if (const auto observer = saveObserver.load()) observer();
    auto& kept = savedText();
    std::unique_lock lock(kept.mutex, std::try_to_lock);
    std::string own;
    std::string& text = lock.owns_lock() ? kept.text : own;
    text.clear();
    ConversationHistoryCoding::encode(conversations, text);
    // The temporary file is created 0600, so the history is never readable by others.
    atomic_file::write(historyURL, text);
}

void TessalConversationHistoryStore::releaseSavedText() {
    auto& kept = savedText();
    std::lock_guard lock(kept.mutex);
    std::string().swap(kept.text);
}

std::size_t TessalConversationHistoryStore::keptSaveBytes() {
    auto& kept = savedText();
    std::lock_guard lock(kept.mutex);
    return kept.text.capacity();
}

bool TessalConversationHistoryStore::createRecoveryCopyIfPresent() const {
    std::error_code ignored;
    if (!std::filesystem::exists(std::filesystem::symlink_status(historyURL, ignored))) return false;
    const auto bytes = atomic_file::read(historyURL, unlimited);
    if (!bytes) return false;
    const std::filesystem::path folder = historyURL.parent_path();
    const std::string name = "conversations-recovery-" + Uuid::random().text() + ".json";
    try {
        FileDescriptor directory = safe_file::openDirectory(folder);
        if (!atomic_file::createAt(directory.get(), name, *bytes))
            throw FileError(FileError::Kind::io, "Cannot create " + (folder / name).string() + ": the name is taken");
    } catch (const SafeFileError& error) {
        errno = error.code();
        failWith("Cannot create", folder / name);
    }
    return true;
}

}  // namespace tessal
