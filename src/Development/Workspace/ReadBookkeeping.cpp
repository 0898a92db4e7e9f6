/*
 * Three maps keyed by path hold the state, all behind one mutex: the hash of a complete read, and
 * the hash and text last observed. A reader takes scope() before it opens a file and hands that
 * number back to recordRead, which drops the result if beginScope ran in between. The methods lock
 * for their whole body and never call one another, since std::mutex cannot be locked twice by one
 * thread.
 */
#include "Development/Workspace/ReadBookkeeping.h"

namespace tessal {
namespace {

// Returns a copy, so the result stays valid after the caller has released the lock.
std::optional<std::string> valueOf(const std::map<std::string, std::string>& map, const std::string& key) {
    auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

}  // namespace

ReadBookkeeping::Scope ReadBookkeeping::scope() const {
    std::lock_guard lock(mutex_);
    return scope_;
}

void ReadBookkeeping::beginScope() {
    std::lock_guard lock(mutex_);
    ++scope_;
    readHashes_.clear();
    observedHashes_.clear();
    observedText_.clear();
}

void ReadBookkeeping::recordRead(Scope scope, const std::string& path, const std::string& hash, std::string seenText,
                                 bool complete) {
    std::lock_guard lock(mutex_);
    // A read begun in scope 3 that ends after beginScope moved to 4 must not refill the cleared
    // maps.
    if (scope != scope_) return;
    observedHashes_[path] = hash;
    observedText_[path] = std::move(seenText);
    if (complete) {
        readHashes_[path] = hash;
    } else {
        // A partial read also withdraws an earlier complete read of the same path, even if the
        // hash is unchanged.
        readHashes_.erase(path);
    }
}

void ReadBookkeeping::recordWrite(const std::string& path, const std::string& hash, std::string content,
                                  bool countsAsCompleteRead) {
    std::lock_guard lock(mutex_);
    if (countsAsCompleteRead) {
        readHashes_[path] = hash;
    } else {
        readHashes_.erase(path);
    }
    observedHashes_[path] = hash;
    observedText_[path] = std::move(content);
}

void ReadBookkeeping::recordExcerptEdit(const std::string& path, std::string excerpt) {
    std::lock_guard lock(mutex_);
    // Only the text changes; the observed hash stays the one last stored by recordRead or
    // recordWrite.
    observedText_[path] = std::move(excerpt);
}

void ReadBookkeeping::recordCompleteRead(const std::string& path, const std::string& hash) {
    std::lock_guard lock(mutex_);
    readHashes_[path] = hash;
}

void ReadBookkeeping::forgetCompleteRead(const std::string& path) {
    std::lock_guard lock(mutex_);
    readHashes_.erase(path);
}

bool ReadBookkeeping::isCompletelyRead(const std::string& path, const std::string& hash) const {
    std::lock_guard lock(mutex_);
    auto it = readHashes_.find(path);
    // False both for a path without an entry and for one recorded with another hash;
    // hasCompleteRead tells the two apart.
    return it != readHashes_.end() && it->second == hash;
}

bool ReadBookkeeping::hasCompleteRead(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return readHashes_.count(path) > 0;
}

std::optional<std::string> ReadBookkeeping::observedHash(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return valueOf(observedHashes_, path);
}

std::optional<std::string> ReadBookkeeping::observedText(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return valueOf(observedText_, path);
}

}  // namespace tessal
