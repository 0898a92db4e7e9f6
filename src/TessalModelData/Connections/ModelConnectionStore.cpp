/*
 * Loads and saves the connection state through one shared JsonFileStore, running the same
 * validation in both directions. save also performs a load before writing, so that the file store
 * learns whether the present file is readable.
 */
#include "TessalModelData/Connections/ModelConnectionStore.h"

#include <nlohmann/json.hpp>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/AtomicFile.h"
#include "Platform/Json.h"
#include "Platform/JsonFileStore.h"
#include "Platform/StoragePaths.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Connections/ModelConnectionValidation.h"

namespace tessal {

ModelConnectionStore::ModelConnectionStore(std::optional<std::filesystem::path> fileURL)
    : file_(std::make_shared<JsonFileStore>(fileURL ? std::move(*fileURL) : StoragePaths::storageRoot() / fileName,
                                            maximumFileBytes, json::PrettyStyle::platform)) {}

const std::filesystem::path& ModelConnectionStore::fileURL() const { return file_->file(); }

ModelConnectionState ModelConnectionStore::load() const {
    ModelConnectionState state;
    try {
        // Validation runs inside the callback, so a rejected state leaves the file store's load as
        // an exception, just like a failed decode. Without a file, state keeps its defaults.
        file_->load([&](const Json& document) { state = validated(document.get<ModelConnectionState>()); });
    } catch (const FileError& error) {
        if (error.kind() == FileError::Kind::tooLarge) {
            throw ModelProviderError::invalidSettings(TessalModelDataText::connectionFileTooLarge());
        }
        throw;
    }
    return state;
}

void ModelConnectionStore::save(const ModelConnectionState& state) const {
    // Validated before the file is touched, so a rejected state neither moves nor replaces
    // anything.
    ModelConnectionState checked = validated(state);
    Json document;
    to_json(document, checked);
    // Whichever store object saves, a file that does not load is never replaced: the
    // failed load makes the file store set it aside first.
    try {
        // Only the side effect counts: the result is dropped and a failure does not stop the save.
        load();
    } catch (const std::exception&) {
    }
    file_->save(document);
}

}  // namespace tessal
