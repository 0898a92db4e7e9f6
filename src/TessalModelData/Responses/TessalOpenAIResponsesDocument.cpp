/*
 * Checks the top level of a Responses answer and decides whether its output may be used. Both ways
 * in share the same two stages: one finds and type-checks the members where they lie, the other
 * applies the completion rule to them. A decoded document copies those members and can outlive the
 * JSON value, while the static shortcut works on the value itself and hands back a reference into
 * it.
 */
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

// Folds JSON null into absence, so that an "error": null sent with a successful answer does not
// count as an error.
const DevelopmentJSONValue* nonNull(const DevelopmentJSONValue* value) {
    return value == nullptr || value->isNull() ? nullptr : value;
}

std::optional<DevelopmentJSONValue> copied(const DevelopmentJSONValue* value) {
    if (value == nullptr) return std::nullopt;
    return *value;
}

// The members a document holds, where they lie in the value.
struct Members {
    // These pointers borrow from the value or document they were taken from and must not be used
    // after it is gone.
    const std::string* status;
    const DevelopmentJSONArray* output;
    const DevelopmentJSONValue* error;              // null when absent or null
    const DevelopmentJSONValue* incompleteDetails;  // null when absent or null
};

Members membersOf(const DevelopmentJSONValue& value) {
    const DevelopmentJSONObject* object = value.objectValue();
    if (object == nullptr) throw DecodingError("", "The value is not an object.");
    const DevelopmentJSONValue* status = member(*object, "status");
    // stringValue gives null for a value of another type, so a missing status and a numeric one
    // fail alike.
    if (status == nullptr || status->stringValue() == nullptr) throw DecodingError("status", "A string is required.");
    const DevelopmentJSONValue* output = member(*object, "output");
    if (output == nullptr || output->arrayValue() == nullptr) throw DecodingError("output", "An array is required.");
    return {status->stringValue(), output->arrayValue(), nonNull(member(*object, "error")),
            nonNull(member(*object, "incomplete_details"))};
}

// Order matters: an error wins even over the status "completed", and the two known reasons for
// "incomplete" are told apart before the general failure. An "incomplete" with no details, or with
// another reason, ends in the last throw, as does a status such as "failed".
const DevelopmentJSONArray& completed(const Members& members) {
    if (members.error) throw ModelProviderError::invalidResponse(TessalModelDataText::modelIncompleteResponse());
    if (*members.status == "incomplete" && members.incompleteDetails) {
        if (const DevelopmentJSONObject* details = members.incompleteDetails->objectValue()) {
            const DevelopmentJSONValue* reason = member(*details, "reason");
            const std::string* text = reason != nullptr ? reason->stringValue() : nullptr;
            if (text != nullptr && *text == "max_output_tokens") throw ModelProviderError::outputLimitReached();
            if (text != nullptr && *text == "content_filter") {
                throw ModelProviderError::invalidResponse(TessalModelDataText::modelBlockedByContentFilter());
            }
        }
    }
    if (*members.status == "completed") return *members.output;
    throw ModelProviderError::invalidResponse(TessalModelDataText::modelIncompleteResponse());
}

}  // namespace

TessalOpenAIResponsesDocument TessalOpenAIResponsesDocument::decode(const DevelopmentJSONValue& value) {
    const Members members = membersOf(value);
    TessalOpenAIResponsesDocument document;
    document.status = *members.status;
    document.output = *members.output;
    document.error = copied(members.error);
    document.incompleteDetails = copied(members.incompleteDetails);
    return document;
}

TessalOpenAIResponsesDocument TessalOpenAIResponsesDocument::parse(std::string_view bytes) {
    return decode(json::parse(bytes).get<DevelopmentJSONValue>());
}

const DevelopmentJSONArray& TessalOpenAIResponsesDocument::completedOutput() const {
    // Points at this document's own fields, so the returned reference is valid as long as the
    // document lives and its output is not changed.
    return completed({&status, &output, error ? &*error : nullptr, incompleteDetails ? &*incompleteDetails : nullptr});
}

// The result lies inside the argument; passing a temporary would leave the reference dangling
// after the full expression.
const DevelopmentJSONArray& TessalOpenAIResponsesDocument::completedOutput(const DevelopmentJSONValue& value) {
    return completed(membersOf(value));
}

}  // namespace tessal
