/*
 * Finds the helper's answer among its other output and decodes it. fromOutput takes the JSON text
 * from resultLine, parses it and lets from_json fill the fields, so surrounding log lines are
 * never parsed.
 */
#include "TessalCore/Office/TessalOfficeRuntimeResponse.h"

#include <nlohmann/json.hpp>

#include "TessalCore/Office/TessalOfficeError.h"

namespace tessal {
namespace {

// Length of the line break that starts at `at`, or 0.
std::size_t lineBreakAt(std::string_view text, std::size_t at) {
    auto byte = static_cast<unsigned char>(text[at]);
    if (byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r') return 1;
    // NEL is C2 85 in UTF-8; LS and PS are E2 80 A8 and E2 80 A9. A sequence cut off by the end of
    // the text is no break.
    if (byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85) return 2;
    if (byte == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80) {
        auto last = static_cast<unsigned char>(text[at + 2]);
        if (last == 0xA8 || last == 0xA9) return 3;
    }
    return 0;
}

}  // namespace

std::optional<std::string> TessalOfficeRuntimeResponse::resultLine(std::string_view output) {
    std::optional<std::string> found;
    std::size_t start = 0;
    // Runs one step past the last byte, where the end of the output acts as a break, so a final
    // line without a line feed is tested too.
    for (std::size_t at = 0; at <= output.size();) {
        std::size_t breakLength = at < output.size() ? lineBreakAt(output, at) : 1;
        if (breakLength == 0) {
            ++at;
            continue;
        }
        auto line = output.substr(start, at - start);
        // Each match replaces the one before, so the last one remains. The marker must start the
        // line.
        if (line.substr(0, marker.size()) == marker) found = std::string(line.substr(marker.size()));
        at += breakLength;
        start = at;
    }
    return found;
}

TessalOfficeRuntimeResponse TessalOfficeRuntimeResponse::fromOutput(std::string_view output,
                                                                    const std::string& invalidResult) {
    auto line = resultLine(output);
    if (!line) throw TessalOfficeError(invalidResult);
    return json::parse(*line).get<TessalOfficeRuntimeResponse>();
}

void from_json(const Json& json, TessalOfficeRuntimeResponse& response) {
    json::requireObject(json);
    response.ok = json::requiredBool(json, "ok");
    response.code = json::requiredString(json, "code");
    // Clears values from an earlier decoding; an absent list stays nullopt, distinct from an empty
    // one.
    response.files.reset();
    response.warnings.reset();
    if (const Json* files = json::optionalValue(json, "files")) response.files = json::asStringArray(*files, "files");
    if (const Json* warnings = json::optionalValue(json, "warnings")) {
        response.warnings = json::asStringArray(*warnings, "warnings");
    }
}

}  // namespace tessal
