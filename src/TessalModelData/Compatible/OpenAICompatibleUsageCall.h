#pragma once

// The identity of one metered call of OpenAICompatibleClient and whether its one
// usage event was delivered.

#include <string>

#include "Platform/Date.h"
#include "Platform/Uuid.h"
#include "TessalModelData/Compatible/OpenAICompatibleClient.h"

namespace tessal {

struct OpenAICompatibleClient::UsageCall {
    TessalOpenAIUsageRequest request;
    bool delivered = false;

    // Made just before the call's HTTP exchange.
    explicit UsageCall(std::string model) : request{Uuid::random(), Date::now(), std::move(model)} {}
};

}  // namespace tessal
