#pragma once

// Reads and writes conversations.json, the one file that holds every chat, and keeps a
// byte-for-byte recovery copy of a file that can no longer be read.

#include <filesystem>
#include <vector>

#include "TessalConversation/History/Conversation.h"

namespace tessal {

// A value: copy it freely. No size cap: the file is read whole.
struct TessalConversationHistoryStore {
    std::filesystem::path historyURL;

    // Creates the folder, sets it to 0700, reads and decodes the file (none: an empty
    // list) and sorts newest first, stably. Throws the file-system or decoding error.
    std::vector<Conversation> load() const;
    // Writes the list in the order given, atomically, the file 0600 from its creation.
    void save(const std::vector<Conversation>& conversations) const;
    // Called on the saving thread as each save begins (none: nothing), so that a check can
    // tell where the history is encoded and written. Any thread.
    using SaveObserver = void (*)();
    static void observeSaves(SaveObserver observer);
    // The text the saves keep from one to the next, as large as the history: kept while a
    // reply streams (its saves come every 250 ms), let go once its end is written. Waits
    // for a save in progress.
    static void releaseSavedText();
    // The bytes the saves keep between them (their text's capacity).
    static std::size_t keptSaveBytes();
    // Copies an existing file to conversations-recovery-<UUID>.json beside it, created
    // exclusively with mode 0600; false when there is no file. Throws when copying fails.
    bool createRecoveryCopyIfPresent() const;
};

}  // namespace tessal
