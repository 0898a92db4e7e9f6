#pragma once

#include <string_view>

#include "ModelDomain/Providers/ModelPullProgress.h"

namespace tessal {

// Which stage of a download an engine status text names.
struct TessalOllamaProgressStatus {
    // On the lower-cased status: "success" -> modelFilesReady; "pulling" + "manifest"
    // -> findingModelFiles; "pulling..." -> downloadingModelFiles; "verifying..." ->
    // checkingFiles; anything else -> finishingSetup.
    static TessalModelPullPhase phase(std::string_view status);
};

}  // namespace tessal
