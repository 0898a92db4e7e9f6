// The structured exchange of OllamaClient: one non-streamed chat request whose answer
// follows a JSON schema, with the one fallback for engines that cannot constrain it.

#include <nlohmann/json.hpp>

#include "ModelDomain/Providers/LocalAIError.h"
#include "Platform/Task.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Ollama/OllamaClient.h"
#include "TessalModelData/Ollama/OllamaStructuredOutput.h"

namespace tessal {

std::string OllamaClient::structuredChatData(const Json& body, std::size_t maximumResponseBytes) {
    HttpRequest request = makeRequest("chat", body);
    request.timeout = timeouts_.exchange;
    int fallbackCount = 0;
    for (;;) {
        HttpResponse response;
        try {
            // An error body is kept up to the same limit, so that its size is known
            // before its status is looked at.
            response = session_->send(request, maximumResponseBytes, maximumResponseBytes);
        } catch (const HttpError& error) {
            if (error.kind() != HttpError::Kind::bodyTooLarge) throw;
            task::checkCancellation();
            throw LocalAIError::invalidResponse(TessalModelDataText::structuredResponseTooLarge());
        }
        task::checkCancellation();
        if (response.bodyTruncated)
            throw LocalAIError::invalidResponse(TessalModelDataText::structuredResponseTooLarge());
        if (response.status >= 200 && response.status <= 299) return std::move(response.body);
        if (fallbackCount == 0 && response.status == 501 && errorDetail(response.body) == structuredOutputUnavailable) {
            if (auto fallback = structuredOutputFallbackBody(request.body)) {
                request.body = std::move(*fallback);
                fallbackCount = 1;
                continue;
            }
        }
        throwStatus(response.status, response.body);
    }
}

std::string OllamaClient::readStructuredReply(std::string_view data, std::size_t contentLimit) const {
    return tessal::readStructuredReply(data, contentLimit, configuredConnection_);
}

}  // namespace tessal
