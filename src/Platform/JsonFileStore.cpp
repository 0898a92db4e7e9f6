#include "Platform/JsonFileStore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/AtomicFile.h"

namespace tessal {

JsonFileStore::JsonFileStore(std::filesystem::path file, std::size_t maximumBytes, json::PrettyStyle style)
    : file_(std::move(file)), maximumBytes_(maximumBytes), style_(style) {}

std::filesystem::path JsonFileStore::unreadableFile() const {
    auto aside = file_;
    aside += ".unreadable";
    return aside;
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
    std::string text = json::writePrettySorted(document, style_);
    std::lock_guard lock(mutex_);
    if (setAsideOnSave_) {
        auto aside = unreadableFile();
        if (std::rename(file_.c_str(), aside.c_str()) != 0 && errno != ENOENT) {
            throw FileError(FileError::Kind::io,
                            "cannot set aside " + file_.string() + " as " + aside.string() + ": " + std::strerror(errno));
        }
        setAsideOnSave_ = false;
    }
    atomic_file::write(file_, text);
}

}  // namespace tessal
