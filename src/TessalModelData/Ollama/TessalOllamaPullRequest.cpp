/*
 * Builds the pull body from the two stored fields as they are, without checking them.
 */
#include "TessalModelData/Ollama/TessalOllamaPullRequest.h"

#include <nlohmann/json.hpp>

namespace tessal {

Json TessalOllamaPullRequest::toJson() const {
    Json body = Json::object();
    body["model"] = model;
    body["stream"] = stream;
    return body;
}

}  // namespace tessal
