#pragma once

#include "ModelDomain/Connections/ModelConnectionProfile.h"

namespace tessal {

// The connection the connections screen offers for DeepSeek.
struct TessalDeepSeekConnectionPreset {
    // A new profile: fresh id, name "DeepSeek", kind openAICompatible, the DeepSeek
    // endpoint, model "deepseek-flash", every setting unset.
    static ModelConnectionProfile makeProfile();
};

}  // namespace tessal
