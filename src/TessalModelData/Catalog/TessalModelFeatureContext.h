#pragma once

#include <optional>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Providers/LocalModel.h"
#include "ModelDomain/Providers/TessalModelThinkingSupport.h"
#include "TessalModelData/DevelopmentRequests/TessalNativeToolVerification.h"

namespace tessal {

// What is known about one model on one connection, the feature policy's input.
struct TessalModelFeatureContext {
    std::optional<ModelConnectionProfile> connection;  // absent: the built-in local engine
    LocalModel model;                                  // a blank name means none is selected
    TessalNativeToolVerification toolVerification = TessalNativeToolVerification::unverified;
    TessalModelThinkingSupport thinkingSupport = TessalModelThinkingSupport::unverified();

    bool operator==(const TessalModelFeatureContext&) const = default;
};

}  // namespace tessal
