/*
 * Carries one inference step as a single value: the model name, the transcript and the
 * configuration. The constructor takes all three by value and moves them in, so a caller that
 * moves its arguments avoids copying the transcript.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/TessalDevelopmentInferenceConfiguration.h"

namespace tessal {

// One inference step of the development agent.
struct TessalDevelopmentInferenceRequest {
    std::string model;
    std::vector<DevelopmentMessage> messages;
    TessalDevelopmentInferenceConfiguration configuration;

    TessalDevelopmentInferenceRequest(std::string model, std::vector<DevelopmentMessage> messages,
                                      TessalDevelopmentInferenceConfiguration configuration)
        : model(std::move(model)), messages(std::move(messages)), configuration(std::move(configuration)) {}
};

}  // namespace tessal
