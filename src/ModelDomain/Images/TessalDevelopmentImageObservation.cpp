/*
 * Bounds a screenshot observation when it is constructed and converts it to and from JSON. The
 * limits sit in the constructor alone: decoding fills the fields directly, so stored values come
 * back uncut. Optional fields that are absent are left out of the JSON.
 */
#include "ModelDomain/Images/TessalDevelopmentImageObservation.h"

#include "ModelDomain/Basics/BoundedText.h"
#include "Platform/JsonCoding.h"

namespace tessal {

TessalDevelopmentImageObservation::TessalDevelopmentImageObservation(std::string tool,
                                                                     std::vector<std::string> omittedImageNames,
                                                                     std::optional<std::string> textEvidence,
                                                                     bool isHistorical)
    : tool(std::move(tool)) {
    // Keeps the last names: of six, first is 2 and indexes 2 to 5 remain. Comparing before
    // subtracting prevents the unsigned difference from wrapping when there are fewer than four.
    std::size_t first =
        omittedImageNames.size() > maximumOmittedImageNames ? omittedImageNames.size() - maximumOmittedImageNames : 0;
    for (std::size_t index = first; index < omittedImageNames.size(); ++index) {
        this->omittedImageNames.push_back(
            boundedAgentPrefix(omittedImageNames[index], static_cast<long long>(maximumImageNameBytes)));
    }
    if (textEvidence && textEvidence->size() > maximumTextEvidenceBytes) {
        // Room for the marker is taken from the limit: it has 73 bytes, so at most 3927 bytes of
        // evidence are kept. Text of exactly 4000 bytes stays whole and unmarked.
        auto kept = static_cast<long long>(maximumTextEvidenceBytes - textEvidenceTruncationMarker.size());
        std::string bounded = boundedAgentPrefix(*textEvidence, kept);
        bounded += textEvidenceTruncationMarker;
        this->textEvidence = std::move(bounded);
    } else {
        this->textEvidence = std::move(textEvidence);
    }
    // False is stored as an absent flag, which leaves the key out of the JSON.
    if (isHistorical) this->isHistorical = true;
}

void to_json(Json& json, const TessalDevelopmentImageObservation& observation) {
    json::ObjectWriter writer(4);
    writer.add("tool", observation.tool);
    writer.add("omittedImageNames", Json(observation.omittedImageNames));
    if (observation.textEvidence) writer.add("textEvidence", *observation.textEvidence);
    if (observation.isHistorical) writer.add("isHistorical", *observation.isHistorical);
    json = writer.take();
}

void from_json(const Json& json, TessalDevelopmentImageObservation& observation) {
    json::requireObject(json);
    TessalDevelopmentImageObservation decoded;
    decoded.tool = json::requiredString(json, "tool");
    decoded.omittedImageNames =
        json::asStringArray(json::requiredValue(json, "omittedImageNames"), "omittedImageNames");
    decoded.textEvidence = json::optionalString(json, "textEvidence");
    // A false found in the JSON is kept as false, which does not compare equal to the absent flag
    // the constructor leaves.
    if (const Json* flag = json::optionalValue(json, "isHistorical")) {
        decoded.isHistorical = json::asBool(*flag, "isHistorical");
    }
    observation = std::move(decoded);
}

}  // namespace tessal
