#pragma once

#include "ModelDomain/Connections/ModelConnectionProfile.h"

namespace tessal {

// The ready-made OpenAI connection of the connection screens.
struct TessalOpenAIConnectionPreset {
    static constexpr const char* endpoint = "https://api.openai.com/v1";
    static constexpr const char* defaultModel = "gpt-6.1-sol";

    // A new profile: fresh id, name "OpenAI", kind openAICompatible, the OpenAI API
    // endpoint, model "gpt-6.1-sol", every setting unset.
    static ModelConnectionProfile makeProfile();
};

}  // namespace tessal
