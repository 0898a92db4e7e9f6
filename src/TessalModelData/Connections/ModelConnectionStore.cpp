#include "TessalModelData/Connections/ModelConnectionStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/AtomicFile.h"
#include "Platform/Json.h"
#include "Platform/StoragePaths.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Connections/ModelConnectionValidation.h"

namespace tessal {
namespace {

[[noreturn]] void tooLarge() {
    throw ModelProviderError::invalidSettings(TessalModelDataText::connectionFileTooLarge());
}

void appendIndent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

// Pretty-printed JSON with every object's keys sorted, written with the same scalar
// forms as the compact writer ("/" escaped, integral doubles as integers).
void writePretty(std::string& out, const Json& value, int depth) {
    if (value.is_object()) {
        if (value.empty()) {
            out += "{}";
            return;
        }
        std::vector<std::string> keys;
        for (auto it = value.begin(); it != value.end(); ++it) keys.push_back(it.key());
        std::sort(keys.begin(), keys.end());
        out += "{\n";
        for (std::size_t index = 0; index < keys.size(); ++index) {
            appendIndent(out, depth + 1);
            out += json::writeCompact(Json(keys[index]));
            out += " : ";
            writePretty(out, value.at(keys[index]), depth + 1);
            if (index + 1 < keys.size()) out += ",";
            out += "\n";
        }
        appendIndent(out, depth);
        out += "}";
    } else if (value.is_array()) {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (std::size_t index = 0; index < value.size(); ++index) {
            appendIndent(out, depth + 1);
            writePretty(out, value[index], depth + 1);
            if (index + 1 < value.size()) out += ",";
            out += "\n";
        }
        appendIndent(out, depth);
        out += "]";
    } else {
        out += json::writeCompact(value);
    }
}

}  // namespace

ModelConnectionStore::ModelConnectionStore(std::optional<std::filesystem::path> fileURL)
    : fileURL_(fileURL ? *fileURL : StoragePaths::storageRoot() / fileName) {}

ModelConnectionState ModelConnectionStore::load() const {
    struct stat info {};
    if (::lstat(fileURL_.c_str(), &info) != 0) {
        if (errno == ENOENT) return ModelConnectionState{};
        throw FileError(FileError::Kind::io, "Cannot inspect " + fileURL_.string() + ": " + std::strerror(errno));
    }
    // The size is judged before any content is read.
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maximumFileBytes) tooLarge();

    std::optional<std::string> bytes;
    try {
        bytes = atomic_file::read(fileURL_, maximumFileBytes);
    } catch (const FileError& error) {
        if (error.kind() == FileError::Kind::tooLarge) tooLarge();
        throw;
    }
    if (!bytes) return ModelConnectionState{};
    return validated(json::parse(*bytes).get<ModelConnectionState>());
}

void ModelConnectionStore::save(const ModelConnectionState& state) const {
    ModelConnectionState checked = validated(state);
    Json document;
    to_json(document, checked);
    std::string text;
    writePretty(text, document, 0);
    atomic_file::write(fileURL_, text);
}

}  // namespace tessal
