#pragma once

// The model client of a connection to the official OpenAI API, over its Responses
// interface: streamed chat, development steps with native tools verified by a probe
// and replay of the model's own output items, server-side input token counts when the
// local estimate does not fit, and one usage event for every request that may be
// billed. Model lists and image capabilities come from a Chat Completions client of
// the same connection. Every operation blocks until done, may be called from any
// thread, and wakes when the calling task is cancelled.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Development/DevelopmentJSONValue.h"
#include "ModelDomain/Development/DevelopmentToolDefinition.h"
#include "ModelDomain/Development/TessalDevelopmentMessageBudget.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "ModelDomain/Providers/ModelSettings.h"
#include "Platform/HttpClient.h"
#include "Platform/Uuid.h"
#include "TessalModelData/Compatible/TessalOpenAIUsageEvent.h"

namespace tessal {

class OpenAICompatibleClient;
struct TessalOpenAIResponsesOutput;

class TessalOpenAIResponsesClient : public TessalEffortChatProviding, public TessalDevelopmentMessageBudgetProviding {
public:
    // Idle time-out of every request.
    static constexpr std::chrono::seconds requestTimeout{180};
    // Largest body of an answer read whole.
    static constexpr std::size_t maximumResponseBytes = 2'097'152;

    // Refuses a profile that is invalid, not of kind openAICompatible or not the official
    // API base URL (https, the API host, no port or 443, path "/v1") with its validation
    // error or invalidEndpoint, a temperature or top-p (any value, 0 included) with
    // invalidSettings, and an unusable API key.
    TessalOpenAIResponsesClient(const ModelConnectionProfile& connection, const std::optional<std::string>& apiKey,
                                HttpSessionConfiguration configuration,
                                TessalOpenAIUsageHandler usageHandler = nullptr);
    // The same with a fresh configuration that keeps nothing between sessions.
    TessalOpenAIResponsesClient(const ModelConnectionProfile& connection, const std::optional<std::string>& apiKey,
                                TessalOpenAIUsageHandler usageHandler = nullptr);
    // Stops every transfer still running.
    ~TessalOpenAIResponsesClient() override;

    // The maker the provider factory's `openAIResponses` builder uses.
    static std::shared_ptr<ModelProvider> make(const ModelConnectionProfile& connection,
                                               const std::optional<std::string>& apiKey,
                                               const HttpSessionConfiguration& configuration,
                                               TessalOpenAIUsageHandler usageHandler);

    // The normalized base URL ("https://api.openai.com/v1").
    const std::string& endpoint() const { return endpoint_; }
    const ModelSettings& settings() const { return settings_; }

    // --- models and chat ---
    // The Chat Completions client's model list, unchanged.
    std::vector<LocalModel> models() override;
    // An effort chat with effort automatic.
    std::string chat(const std::string& model, const std::vector<ChatMessage>& messages,
                     const std::optional<std::string>& systemPrompt, const TessalTokenHandler& onToken) override;
    // Streams the answer; `onToken` gets every non-empty delta in order. No reasoning
    // effort and no tools are sent with a chat.
    std::string chat(const TessalChatInferenceRequest& request, const TessalTokenHandler& onToken) override;

    // --- development ---
    // The given model, or with automatic selection the first listed one, verified by
    // the tool probe once per client.
    LocalModel developmentModel(const std::string& model, bool automaticModelSelection, AgentEffort effort) override;
    using ModelProvider::developmentStep;
    DevelopmentStep developmentStep(const std::string& model, const std::vector<DevelopmentMessage>& messages,
                                    AgentEffort effort, DevelopmentMode mode) override;
    DevelopmentStep developmentStep(const std::string& model, const std::vector<DevelopmentMessage>& messages,
                                    AgentEffort effort, DevelopmentMode mode,
                                    const std::vector<DevelopmentExternalTool>& externalTools) override;
    // 98,304 / 131,072 bytes for the large-context families, the standard budget otherwise.
    TessalDevelopmentMessageBudget developmentMessageBudget(const std::string& model) const override;

private:
    // --- shared by every request (TessalOpenAIResponsesClient.cpp) ---
    // The POST request of `path` under the base URL with the body unchanged.
    HttpRequest request(std::string body, std::string_view path = "responses") const;
    // Refuses a cancelled task, a status outside 200-299 (ModelProviderError::http) and
    // a head without a status.
    static void validate(const HttpResponseHead& head);
    // A 4xx other than 408: the server refused before doing any work.
    static bool isRejectedRequest(std::exception_ptr error);
    TessalOpenAIUsageRequest usageRequest(const std::string& model) const;
    // Builds one event from the response object (none when none arrived) and waits for
    // the handler; nothing without a handler.
    void reportUsage(const TessalOpenAIUsageRequest& usage, const std::optional<DevelopmentJSONValue>& response) const;

    // --- models (TessalOpenAIResponsesClientModels.cpp) ---
    void validateImageSupport(const std::string& model);

    // --- development (TessalOpenAIResponsesClientDevelopment.cpp) ---
    std::string developmentRequest(const std::string& model, const std::vector<DevelopmentMessage>& messages,
                                   AgentEffort effort, const std::vector<DevelopmentToolDefinition>& tools);
    void verifyTools(const std::string& model);
    TessalOpenAIResponsesOutput completion(const std::string& body, const std::string& model);
    bool isVerified(const std::string& model) const;

    std::string endpoint_;
    ModelSettings settings_;
    std::optional<std::string> apiKey_;
    std::shared_ptr<HttpClient> session_;
    std::shared_ptr<OpenAICompatibleClient> discovery_;
    Uuid connectionID_;
    TessalOpenAIUsageHandler usageHandler_;

    mutable std::mutex mutex_;
    std::set<std::string> verifiedToolModels_;  // only grows; guarded by mutex_
};

}  // namespace tessal
