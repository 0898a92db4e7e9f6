/*
 * Keeps one JSON document in one file, with a flag that carries the outcome of a load to the next
 * save. A load that throws raises the flag, and the next save then moves the file away before
 * writing. A later load that succeeds, or finds no file, lowers it.
 */
#include "Platform/JsonFileStore.h"

#include <nlohmann/json.hpp>
#include <string>

#include "Platform/AtomicFile.h"

namespace tessal {

JsonFileStore::JsonFileStore(std::filesystem::path file, std::size_t maximumBytes, json::PrettyStyle style)
    : JsonFileStore(std::move(file), maximumBytes,
                    [style](const Json& document) { return json::writePrettySorted(document, style); }) {}

JsonFileStore::JsonFileStore(std::filesystem::path file, std::size_t maximumBytes, Writer writer)
    : file_(std::move(file)), maximumBytes_(maximumBytes), writer_(std::move(writer)) {}

std::filesystem::path JsonFileStore::unreadableFile(int attempt) const {
    auto aside = file_;
    aside += ".unreadable";
    if (attempt > 1) aside += "-" + std::to_string(attempt);
    return aside;
}

std::optional<std::filesystem::path> JsonFileStore::lastSetAside() const {
    std::lock_guard lock(mutex_);
    return lastSetAside_;
}

bool JsonFileStore::load(const std::function<void(const Json&)>& decode) {
    std::lock_guard lock(mutex_);
    try {
        auto bytes = atomic_file::read(file_, maximumBytes_);
        if (bytes) decode(json::parse(*bytes));
        setAsideOnSave_ = false;
        return bytes.has_value();
    } catch (...) {
        setAsideOnSave_ = true;
        throw;
    }
}

void JsonFileStore::save(const Json& document) {
    // Runs before the lock and any state change, so a writer that throws leaves the flag and the
    // last set-aside path as they were.
    std::string text = writer_(document);
    std::lock_guard lock(mutex_);
    lastSetAside_.reset();
    if (setAsideOnSave_) {
        setAside();
        // Lowered only once the move has returned: if it throws, the next save tries again.
        setAsideOnSave_ = false;
    }
    if (temporaryPrefix_) {
        atomic_file::write(file_, text, *temporaryPrefix_);
    } else {
        atomic_file::write(file_, text);
    }
}

// Runs with the mutex held; unreadableFile can be called here because it takes no lock.
void JsonFileStore::setAside() {
    if (auto aside = atomic_file::setAside(file_, [this](int attempt) { return unreadableFile(attempt); })) {
        lastSetAside_ = std::move(*aside);
    }
}

}  // namespace tessal
