#include "Platform/JsonFileStore.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/AtomicFile.h"

namespace tessal {

namespace {

// Gives up after this many taken names rather than searching a folder without end.
constexpr int kSetAsideAttempts = 1000;

}  // namespace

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
    std::string text = writer_(document);
    std::lock_guard lock(mutex_);
    lastSetAside_.reset();
    if (setAsideOnSave_) {
        setAside();
        setAsideOnSave_ = false;
    }
    if (temporaryPrefix_) {
        atomic_file::write(file_, text, *temporaryPrefix_);
    } else {
        atomic_file::write(file_, text);
    }
}

void JsonFileStore::setAside() {
    for (int attempt = 1; attempt <= kSetAsideAttempts; ++attempt) {
        auto aside = unreadableFile(attempt);
        // RENAME_NOREPLACE: a file set aside earlier, or by another process meanwhile, stays.
        int moved = ::renameat2(AT_FDCWD, file_.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL) {
            // No RENAME_NOREPLACE on this file system: a hard link is just as exclusive.
            moved = ::link(file_.c_str(), aside.c_str());
            if (moved == 0 && ::unlink(file_.c_str()) != 0 && errno != ENOENT) moved = -1;
        }
        if (moved == 0) {
            lastSetAside_ = aside;
            return;
        }
        if (errno == ENOENT) return;  // nothing left to set aside
        if (errno != EEXIST && errno != ENOTEMPTY) {
            throw FileError(FileError::Kind::io,
                            "cannot set aside " + file_.string() + " as " + aside.string() + ": " + std::strerror(errno));
        }
    }
    throw FileError(FileError::Kind::io, "cannot set aside " + file_.string() + ": every name is taken");
}

}  // namespace tessal
