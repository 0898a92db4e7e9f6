#include "TessalModelData/Responses/TessalOpenAIResponsesDocument.h"

#include <nlohmann/json.hpp>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "TessalLocalization/TessalModelDataText.h"

namespace tessal {
namespace {

const DevelopmentJSONValue* member(const DevelopmentJSONObject& object, const char* key) {
    auto found = object.find(key);
    return found == object.end() ? nullptr : &found->second;
}

std::optional<DevelopmentJSONValue> nonNull(const DevelopmentJSONValue* value) {
    if (value == nullptr || value->isNull()) return std::nullopt;
    return *value;
}

}  // namespace

TessalOpenAIResponsesDocument TessalOpenAIResponsesDocument::decode(const DevelopmentJSONValue& value) {
    const DevelopmentJSONObject* object = value.objectValue();
    if (object == nullptr) throw DecodingError("", "The value is not an object.");
    TessalOpenAIResponsesDocument document;
    const DevelopmentJSONValue* status = member(*object, "status");
    if (status == nullptr || status->stringValue() == nullptr) throw DecodingError("status", "A string is required.");
    document.status = *status->stringValue();
    const DevelopmentJSONValue* output = member(*object, "output");
    if (output == nullptr || output->arrayValue() == nullptr) throw DecodingError("output", "An array is required.");
    document.output = *output->arrayValue();
    document.error = nonNull(member(*object, "error"));
    document.incompleteDetails = nonNull(member(*object, "incomplete_details"));
    return document;
}

TessalOpenAIResponsesDocument TessalOpenAIResponsesDocument::parse(std::string_view bytes) {
    return decode(json::parse(bytes).get<DevelopmentJSONValue>());
}

const DevelopmentJSONArray& TessalOpenAIResponsesDocument::completedOutput() const {
    if (error) throw ModelProviderError::invalidResponse(TessalModelDataText::modelIncompleteResponse());
    if (status == "incomplete" && incompleteDetails) {
        if (const DevelopmentJSONObject* details = incompleteDetails->objectValue()) {
            const DevelopmentJSONValue* reason = member(*details, "reason");
            const std::string* text = reason != nullptr ? reason->stringValue() : nullptr;
            if (text != nullptr && *text == "max_output_tokens") throw ModelProviderError::outputLimitReached();
            if (text != nullptr && *text == "content_filter") {
                throw ModelProviderError::invalidResponse(TessalModelDataText::modelBlockedByContentFilter());
            }
        }
    }
    if (status == "completed") return output;
    throw ModelProviderError::invalidResponse(TessalModelDataText::modelIncompleteResponse());
}

}  // namespace tessal
