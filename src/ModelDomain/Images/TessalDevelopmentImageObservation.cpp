#include "ModelDomain/Images/TessalDevelopmentImageObservation.h"

#include "ModelDomain/Chat/BoundedText.h"
#include "ModelDomain/RecordCoding.h"

namespace tessal {

TessalDevelopmentImageObservation::TessalDevelopmentImageObservation(std::string tool,
                                                                     std::vector<std::string> omittedImageNames,
                                                                     std::optional<std::string> textEvidence,
                                                                     bool isHistorical)
    : tool(std::move(tool)) {
    std::size_t first = omittedImageNames.size() > maximumOmittedImageNames
                            ? omittedImageNames.size() - maximumOmittedImageNames
                            : 0;
    for (std::size_t index = first; index < omittedImageNames.size(); ++index) {
        this->omittedImageNames.push_back(
            boundedAgentPrefix(omittedImageNames[index], static_cast<long long>(maximumImageNameBytes)));
    }
    if (textEvidence && textEvidence->size() > maximumTextEvidenceBytes) {
        auto kept = static_cast<long long>(maximumTextEvidenceBytes - textEvidenceTruncationMarker.size());
        std::string bounded = boundedAgentPrefix(*textEvidence, kept);
        bounded += textEvidenceTruncationMarker;
        this->textEvidence = std::move(bounded);
    } else {
        this->textEvidence = std::move(textEvidence);
    }
    if (isHistorical) this->isHistorical = true;
}

Json TessalDevelopmentImageObservation::toJson() const {
    coding::ObjectWriter writer(4);
    writer.add("tool", tool);
    writer.add("omittedImageNames", Json(omittedImageNames));
    if (textEvidence) writer.add("textEvidence", *textEvidence);
    if (isHistorical) writer.add("isHistorical", *isHistorical);
    return writer.take();
}

TessalDevelopmentImageObservation TessalDevelopmentImageObservation::fromJson(const Json& json) {
    coding::objectValue(json, {});
    TessalDevelopmentImageObservation observation;
    observation.tool = coding::requiredString(json, "tool");
    observation.omittedImageNames =
        coding::stringArray(coding::required(json, "omittedImageNames"), "omittedImageNames");
    observation.textEvidence = coding::optionalString(json, "textEvidence");
    if (const Json* flag = coding::optional(json, "isHistorical")) {
        observation.isHistorical = coding::boolValue(*flag, "isHistorical");
    }
    return observation;
}

void to_json(Json& json, const TessalDevelopmentImageObservation& observation) { json = observation.toJson(); }
void from_json(const Json& json, TessalDevelopmentImageObservation& observation) {
    observation = TessalDevelopmentImageObservation::fromJson(json);
}

}  // namespace tessal
