#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Json.h"

namespace tessal {

// What a screenshot observation message of the development transcript carries.
struct TessalDevelopmentImageObservation {
    static constexpr std::size_t maximumOmittedImageNames = 4;
    static constexpr std::size_t maximumImageNameBytes = 160;
    static constexpr std::size_t maximumTextEvidenceBytes = 4000;
    static constexpr std::string_view textEvidenceTruncationMarker =
        "\n[Local OCR evidence truncated to fit this observation's context budget.]";

    std::string tool;
    std::vector<std::string> omittedImageNames;
    std::optional<std::string> textEvidence;
    std::optional<bool> isHistorical;

    TessalDevelopmentImageObservation() = default;
    // Bounds its input: the last four names, each cut to 160 bytes; evidence over 4000
    // bytes cut and marked; the flag kept only when true.
    TessalDevelopmentImageObservation(std::string tool, std::vector<std::string> omittedImageNames,
                                      std::optional<std::string> textEvidence, bool isHistorical);

    bool operator==(const TessalDevelopmentImageObservation&) const = default;
};

// {"tool","omittedImageNames","textEvidence"?,"isHistorical"?}; decoding applies no bounds.
void to_json(Json& json, const TessalDevelopmentImageObservation& observation);
void from_json(const Json& json, TessalDevelopmentImageObservation& observation);

}  // namespace tessal
