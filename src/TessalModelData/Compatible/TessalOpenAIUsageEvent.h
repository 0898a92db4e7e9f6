#pragma once

// Usage reports of the OpenAI-style clients: one event per sent request.

#include <functional>
#include <string>

#include "Platform/Date.h"
#include "Platform/Uuid.h"
#include "TessalModelData/Compatible/TessalOpenAIUsageObservation.h"

namespace tessal {

// Made by a client just before it sends a request.
struct TessalOpenAIUsageRequest {
    Uuid id;         // fresh for each request
    Date startedAt;  // when the request was sent
    std::string model;

    bool operator==(const TessalOpenAIUsageRequest&) const = default;
};

struct TessalOpenAIUsageEvent {
    Uuid connectionID;  // the connection profile whose client sent the request
    Uuid requestID;     // the usage request's id
    Date startedAt;     // the usage request's startedAt
    TessalOpenAIUsageObservation observation;

    bool operator==(const TessalOpenAIUsageEvent&) const = default;
};

// Called once per report, on the client's thread; the client waits for it to return.
using TessalOpenAIUsageHandler = std::function<void(const TessalOpenAIUsageEvent&)>;

}  // namespace tessal
