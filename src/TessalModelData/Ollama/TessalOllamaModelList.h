#pragma once

// The engine's "tags" and "ps" answers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Providers/LocalModel.h"

namespace tessal {

struct TessalOllamaModelPayload {
    struct Details {
        std::optional<std::string> parameterSize;      // "parameter_size"
        std::optional<std::string> quantizationLevel;  // "quantization_level"
        bool operator==(const Details&) const = default;
    };

    std::string name;
    std::optional<std::int64_t> size;
    std::optional<Details> details;
    std::optional<std::string> remoteModel;  // "remote_model"
    std::optional<std::string> remoteHost;   // "remote_host"
    std::optional<std::vector<std::string>> capabilities;

    // Runs on a remote service: a non-empty "remote_model" or "remote_host".
    bool isRemote() const;
    LocalModel localModel() const;

    bool operator==(const TessalOllamaModelPayload&) const = default;
};

struct TessalOllamaModelList {
    std::vector<TessalOllamaModelPayload> models;

    // Throws DecodingError when the body is not JSON or "models" (required) or an
    // entry does not decode.
    static TessalOllamaModelList decode(std::string_view body);
};

}  // namespace tessal
