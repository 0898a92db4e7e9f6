#pragma once

// One importable model found at a web source: an Ollama library tag that the engine
// pulls itself, or one GGUF file (from the hub or a direct link) that is downloaded
// and imported.

#include <cstdint>
#include <optional>
#include <string>

namespace tessal {

struct ModelSourceVariant {
    std::string id;    // the tag, or the download URL's text
    std::string name;  // the tag, the file's path in the repository, or the link's last path component
    std::optional<std::string> downloadURL;
    std::optional<std::string> ollamaTag;
    std::optional<std::string> quantization;   // "Q4_K_M"
    std::optional<std::string> parameterSize;  // "7B"
    std::optional<std::int64_t> sizeBytes;

    bool operator==(const ModelSourceVariant&) const = default;
};

}  // namespace tessal
