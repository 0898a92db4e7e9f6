#pragma once

#include <string_view>

namespace tessal {

// Rules for a model name on the local engine.
struct TessalLocalModelTag {
    static constexpr std::size_t maximumCharacters = 200;

    // True for a non-empty name of at most 200 characters that is not a cloud name,
    // matches namespace/name:tag of ASCII letters, digits, ".", "_", "-", and whose
    // namespace (if any) holds no ".".
    static bool isValid(std::string_view name);
    // Throws LocalAIError: cloudModelNotAllowed for a cloud name (tested first), else
    // invalidModelName when not valid.
    static void validate(std::string_view name);
    // A name whose lower-cased form contains ":cloud" or "-cloud".
    static bool isCloudName(std::string_view name);
};

}  // namespace tessal
