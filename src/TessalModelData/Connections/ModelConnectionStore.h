#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "ModelDomain/Connections/ModelConnectionState.h"

namespace tessal {

class JsonFileStore;

// Reads and writes `model-connections.json`. Holds no cache: every load reads the
// file, every save writes it. A file that fails to load is never changed by a load;
// every save, by whichever store object, first moves such a file to
// "model-connections.json.unreadable" (numbered when that name is taken). Copies share
// one file.
class ModelConnectionStore {
public:
    static constexpr std::size_t maximumFileBytes = 1048576;
    static constexpr const char* fileName = "model-connections.json";

    // Absent: "model-connections.json" in the storage root.
    explicit ModelConnectionStore(std::optional<std::filesystem::path> fileURL = std::nullopt);

    const std::filesystem::path& fileURL() const;

    // The validated state; the default state when the file does not exist (nothing is
    // written then). Throws ModelProviderError (too large, invalid content),
    // DecodingError or FileError.
    ModelConnectionState load() const;
    // Validates, then writes pretty-printed JSON with sorted keys atomically (file
    // 0600, created folders 0700). Nothing is written when validation fails.
    void save(const ModelConnectionState& state) const;

private:
    std::shared_ptr<JsonFileStore> file_;
};

}  // namespace tessal
