#pragma once

// The top level of a Responses answer (a whole non-streamed body, or the "response"
// object of a stream's last event) and the rule that decides whether it completed.

#include <optional>
#include <string>
#include <string_view>

#include "ModelDomain/Development/DevelopmentJSONValue.h"

namespace tessal {

struct TessalOpenAIResponsesDocument {
    std::string status;
    DevelopmentJSONArray output;
    std::optional<DevelopmentJSONValue> error;              // null reads as absent
    std::optional<DevelopmentJSONValue> incompleteDetails;  // "incomplete_details"; null reads as absent

    // Requires a string "status" and an array "output"; other keys are ignored.
    // Throws DecodingError.
    static TessalOpenAIResponsesDocument decode(const DevelopmentJSONValue& value);
    static TessalOpenAIResponsesDocument parse(std::string_view bytes);

    // The "output" items of a completed response. A non-null "error" or an unfinished
    // status fails with invalidResponse (incomplete response); "incomplete" because of
    // "max_output_tokens" with outputLimitReached, because of "content_filter" with
    // invalidResponse (content filter).
    const DevelopmentJSONArray& completedOutput() const;
    // decode(value).completedOutput(), with the same checks and errors, read where the
    // items lie in `value` instead of copying them.
    static const DevelopmentJSONArray& completedOutput(const DevelopmentJSONValue& value);
};

}  // namespace tessal
