#include "TessalConversation/History/TessalConversationHistoryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>

#include "Platform/AtomicFile.h"
#include "Platform/JsonReader.h"
#include "TessalConversation/History/ConversationHistoryCoding.h"

namespace tessal {
namespace {

constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max() / 2;

// The history's text, kept by the thread from load to save: a buffer as large as the
// history, newly mapped for every load and save, would cost more than filling it.
thread_local std::string historyText;

[[noreturn]] void failWith(const std::string& what, const std::filesystem::path& path)
{
    throw FileError(FileError::Kind::io, what + " " + path.string() + ": " + std::generic_category().message(errno));
}

}  // namespace

std::vector<Conversation> TessalConversationHistoryStore::load() const
{
    const std::filesystem::path folder = historyURL.parent_path();
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    // Read with the parser's padding to spare, and parsed where it lies.
    const auto size = atomic_file::read(historyURL, unlimited, historyText, JsonReader::padding);
    if (!size)
        return {};
    std::vector<Conversation> conversations =
        ConversationHistoryCoding::decodePadded(std::string_view(historyText.data(), *size));
    std::stable_sort(conversations.begin(), conversations.end(),
                     [](const Conversation& a, const Conversation& b) { return a.updatedAt > b.updatedAt; });
    return conversations;
}

void TessalConversationHistoryStore::save(const std::vector<Conversation>& conversations) const
{
    historyText.clear();
    ConversationHistoryCoding::encode(conversations, historyText);
    // The temporary file is created 0600, so the history is never readable by others.
    atomic_file::write(historyURL, historyText);
}

bool TessalConversationHistoryStore::createRecoveryCopyIfPresent() const
{
    std::error_code ignored;
    if (!std::filesystem::exists(std::filesystem::symlink_status(historyURL, ignored)))
        return false;
    const auto bytes = atomic_file::read(historyURL, unlimited);
    if (!bytes)
        return false;
    const std::filesystem::path copy =
        historyURL.parent_path() / ("conversations-recovery-" + Uuid::random().text() + ".json");
    const int file = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0)
        failWith("Cannot create", copy);
    std::size_t written = 0;
    while (written < bytes->size()) {
        const ssize_t count = ::write(file, bytes->data() + written, bytes->size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            const int error = errno;
            ::close(file);
            ::unlink(copy.c_str());
            errno = error;
            failWith("Cannot write", copy);
        }
        written += static_cast<std::size_t>(count);
    }
    const bool synced = ::fsync(file) == 0;
    const bool closed = ::close(file) == 0;
    if (!synced || !closed) {
        ::unlink(copy.c_str());
        failWith("Cannot write", copy);
    }
    return true;
}

}  // namespace tessal
