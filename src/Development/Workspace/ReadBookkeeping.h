#pragma once

// What the agent has read of each project file in the current task: the hash of files it
// read completely, and the hash and text of what its last editing read showed. The
// write and edit rules rest on it. Safe to use from any thread.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace tessal {

class ReadBookkeeping {
public:
    // Identifies a read scope; a read that began in an earlier scope records nothing.
    using Scope = std::uint64_t;

    Scope scope() const;
    // Forgets every read and starts a new scope.
    void beginScope();

    // An editing read in `scope` saw `seenText` of the file whose content hashes to
    // `hash`; `complete` when that was the whole file.
    void recordRead(Scope scope, const std::string& path, const std::string& hash, std::string seenText, bool complete);
    // The agent wrote `content` (hash `hash`). A write counts as a complete read, except
    // the write of an edit made after an excerpt read (`countsAsCompleteRead` false).
    void recordWrite(const std::string& path, const std::string& hash, std::string content, bool countsAsCompleteRead);
    // After such an edit, the agent has seen `excerpt` (its old excerpt, edited).
    void recordExcerptEdit(const std::string& path, std::string excerpt);
    // A revert restored text hashing to `hash`: the agent knows the whole file.
    void recordCompleteRead(const std::string& path, const std::string& hash);
    void forgetCompleteRead(const std::string& path);

    // Whether the agent read all of the file while it hashed to `hash`.
    bool isCompletelyRead(const std::string& path, const std::string& hash) const;
    bool hasCompleteRead(const std::string& path) const;
    std::optional<std::string> observedHash(const std::string& path) const;
    std::optional<std::string> observedText(const std::string& path) const;

private:
    mutable std::mutex mutex_;
    Scope scope_ = 0;
    std::map<std::string, std::string> readHashes_;
    std::map<std::string, std::string> observedHashes_;
    std::map<std::string, std::string> observedText_;
};

}  // namespace tessal
