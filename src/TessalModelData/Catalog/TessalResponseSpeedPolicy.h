#pragma once

#include <string_view>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Providers/TessalResponseSpeed.h"

namespace tessal {

// Whether the fast service tier may be offered, and which speed is in effect.
// A null connection is the built-in local engine.
struct TessalResponseSpeedPolicy {
    // True only for a connection to the official OpenAI API and a model priced for "fast".
    static bool supportsFast(const ModelConnectionProfile* connection, std::string_view model);
    // `fast` only when the connection asks for it and supportsFast holds.
    static TessalResponseSpeed effectiveSpeed(const ModelConnectionProfile* connection, std::string_view model);
};

}  // namespace tessal
