#pragma once

#include <optional>
#include <string_view>

#include "ModelDomain/Connections/ModelConnectionProfile.h"

namespace tessal {

// The model families the OpenAI Responses client serves, in the order they are tried.
enum class TessalOpenAIResponsesModelFamily { gpt6Astra, gpt6Sol, gpt6Luna, gpt61Sol, gpt61Terra };

std::string_view toRaw(TessalOpenAIResponsesModelFamily family);  // "gpt-6-astra", ...

// Recognises connections served by the OpenAI Responses client.
struct TessalOpenAIResponsesRoute {
    static constexpr std::string_view host = "api.openai.com";

    // Kind openAICompatible; scheme exactly "https", host exactly the official API
    // host, no port or 443, path exactly "/v1", and a selected model of a family.
    static bool matches(const ModelConnectionProfile& connection);
    // The family of an exact family identifier or one followed by "-" and a snapshot
    // date ("2026-02-31" shape: YYYY-MM-DD, month 1-12, day 1-31). Case-sensitive.
    static std::optional<TessalOpenAIResponsesModelFamily> modelFamily(std::string_view model);
    static bool isSnapshotDate(std::string_view text);
};

}  // namespace tessal
