/*
 * Turns a runtime status into a JSON object, omitting pythonExecutable instead of writing null
 * when it is unset.
 */
#include "TessalCore/Office/TessalOfficeRuntimeStatus.h"

#include <nlohmann/json.hpp>

namespace tessal {

void to_json(Json& json, const TessalOfficeRuntimeStatus& status) {
    json = Json::object();
    json["isAvailable"] = status.isAvailable;
    json["message"] = status.message;
    if (status.pythonExecutable) json["pythonExecutable"] = *status.pythonExecutable;
}

}  // namespace tessal
