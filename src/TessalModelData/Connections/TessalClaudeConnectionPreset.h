#pragma once

#include "ModelDomain/Connections/ModelConnectionProfile.h"

namespace tessal {

// The connection the connections screen offers for Claude.
struct TessalClaudeConnectionPreset {
    static constexpr const char* endpoint = "https://api.anthropic.com/v1";
    static constexpr const char* defaultModel = "claude-sonnet-5-5";

    // A new profile: fresh id, name "Claude", kind anthropic, the endpoint above, the
    // default model, every setting unset.
    static ModelConnectionProfile makeProfile();
};

}  // namespace tessal
