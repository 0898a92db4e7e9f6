#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Json.h"

namespace tessal {

// The Office helper's answer: the JSON object on the last line of its output that
// begins with `TESSAL_OFFICE_RESULT `. Decoded only; unknown keys are ignored.
struct TessalOfficeRuntimeResponse {
    static constexpr std::string_view marker = "TESSAL_OFFICE_RESULT ";

    bool ok = false;
    std::string code;
    std::optional<std::vector<std::string>> files;
    std::optional<std::vector<std::string>> warnings;

    // The JSON text after the marker on the last result line of `output` (lines end at
    // LF, VT, FF, CR, NEL, LS and PS), or nullopt when there is none.
    static std::optional<std::string> resultLine(std::string_view output);

    // The decoded result line of `output`. Throws TessalOfficeError(`invalidResult`)
    // when there is none, DecodingError when it is not a valid response.
    static TessalOfficeRuntimeResponse fromOutput(std::string_view output, const std::string& invalidResult);

    bool operator==(const TessalOfficeRuntimeResponse&) const = default;
};

void from_json(const Json& json, TessalOfficeRuntimeResponse& response);

}  // namespace tessal
