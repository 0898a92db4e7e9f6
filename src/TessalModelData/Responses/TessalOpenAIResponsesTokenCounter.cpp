/*
 * Sends one prepared request and turns its answer into a checked token count. The checks run in a
 * fixed order of cancellation, status, JSON shape and value, and the first to fail decides which
 * error the caller sees.
 */
#include "TessalModelData/Responses/TessalOpenAIResponsesTokenCounter.h"

#include <nlohmann/json.hpp>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "Platform/Task.h"
#include "TessalLocalization/TessalModelDataText.h"

namespace tessal {

TessalOpenAIResponsesTokenCount TessalOpenAIResponsesTokenCount::decode(std::string_view bytes) {
    Json value = json::parse(bytes);
    json::requireObject(value);
    TessalOpenAIResponsesTokenCount count;
    count.object = json::requiredString(value, "object");
    count.inputTokens = json::requiredInt(value, "input_tokens");
    return count;
}

std::int64_t TessalOpenAIResponsesTokenCounter::count() const {
    task::checkCancellation();
    HttpResponse response;
    try {
        // An error status is refused from its head alone: none of its body is kept.
        response = session->send(request, maximumResponseBytes, 0);
    } catch (const HttpError& error) {
        // Only an oversized body is translated; other transport errors go on unchanged.
        if (error.kind() != HttpError::Kind::bodyTooLarge) throw;
        throw ModelProviderError::invalidResponse(TessalModelDataText::inputTokenResponseTooLarge());
    }
    // A cancellation that came during the send is reported ahead of the status and body checks.
    task::checkCancellation();
    // Tested before the range below, which would otherwise report status 0 as an HTTP error.
    if (response.status == 0) throw ModelProviderError::invalidResponse(TessalModelDataText::missingHTTPResponse());
    if (response.status < 200 || response.status > 299) throw ModelProviderError::http(response.status);
    TessalOpenAIResponsesTokenCount answer = TessalOpenAIResponsesTokenCount::decode(response.body);
    // decode checks only that the keys exist with the right types; the values are judged here.
    if (answer.object != "response.input_tokens" || answer.inputTokens < 0 || answer.inputTokens > maximumInputTokens) {
        throw ModelProviderError::invalidResponse(TessalModelDataText::invalidInputTokenCount());
    }
    return answer.inputTokens;
}

}  // namespace tessal
