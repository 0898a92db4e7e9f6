#pragma once

// The client of a saved `openAICompatible` connection that speaks Chat Completions:
// streamed chat, development steps with proven native tools, the model list and the
// image-support test, with usage reports for the official OpenAI endpoint. Every
// public operation blocks until done, may be called from any thread, and wakes when
// the calling task is cancelled.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Development/DevelopmentToolDefinition.h"
#include "ModelDomain/Development/TessalDevelopmentContextBudget.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "ModelDomain/Providers/ModelSettings.h"
#include "Platform/HttpClient.h"
#include "TessalModelData/Catalog/TessalDeepSeekModelBudget.h"
#include "TessalModelData/Compatible/TessalCompatibleChatRequest.h"
#include "TessalModelData/Compatible/TessalCompatibleCompletion.h"
#include "TessalModelData/Compatible/TessalOpenAIUsageEvent.h"

namespace tessal {

class OpenAICompatibleClient : public TessalEffortChatProviding, public TessalDevelopmentMessageBudgetProviding {
public:
    static constexpr std::size_t maximumModelListBytes = 8'388'608;
    static constexpr std::size_t maximumCompletionBytes = 131'072;
    static constexpr std::size_t maximumDeepSeekCompletionBytes = 2'097'152;
    // The most of a 400 or 422 body read for the completion-token-limit rule.
    static constexpr std::size_t maximumErrorBodyBytes = 16'384;

    // Throws the profile's validation error, invalidEndpoint for another kind or an
    // unusable endpoint, invalidSettings for an unusable key. The usage handler is kept
    // only for https://api.openai.com/v1 (port absent or 443).
    OpenAICompatibleClient(const ModelConnectionProfile& connection, const std::optional<std::string>& apiKey,
                           HttpSessionConfiguration configuration, TessalOpenAIUsageHandler usageHandler = nullptr);
    OpenAICompatibleClient(const ModelConnectionProfile& connection, const std::optional<std::string>& apiKey,
                           TessalOpenAIUsageHandler usageHandler = nullptr);
    // Stops every transfer still running.
    ~OpenAICompatibleClient() override;

    // The maker the provider factory's `openAICompatible` builder uses.
    static std::shared_ptr<ModelProvider> make(const ModelConnectionProfile& connection,
                                               const std::optional<std::string>& apiKey,
                                               const HttpSessionConfiguration& configuration,
                                               TessalOpenAIUsageHandler usageHandler);

    // The validated endpoint, without a trailing slash ("https://api.example.com/v1").
    const std::string& endpoint() const { return endpoint_; }
    const ModelConnectionProfile& connection() const { return connection_; }
    const ModelSettings& settings() const { return connection_.settings; }
    bool reportsUsage() const { return static_cast<bool>(usageHandler_); }

    // --- chat ---
    std::string chat(const std::string& model, const std::vector<ChatMessage>& messages,
                     const std::optional<std::string>& systemPrompt, const TessalTokenHandler& onToken) override;
    // `onToken` runs on the calling thread, once per non-empty content delta, in order.
    std::string chat(const TessalChatInferenceRequest& request, const TessalTokenHandler& onToken) override;

    // --- development ---
    LocalModel developmentModel(const std::string& model, bool automaticModelSelection, AgentEffort effort) override;
    using ModelProvider::developmentStep;
    DevelopmentStep developmentStep(const std::string& model, const std::vector<DevelopmentMessage>& messages,
                                    AgentEffort effort, DevelopmentMode mode) override;
    DevelopmentStep developmentStep(const std::string& model, const std::vector<DevelopmentMessage>& messages,
                                    AgentEffort effort, DevelopmentMode mode,
                                    const std::vector<DevelopmentExternalTool>& externalTools) override;
    TessalDevelopmentMessageBudget developmentMessageBudget(const std::string& model) const override;

    // --- models ---
    // GET "models": valid, distinct ids sorted like a file manager sorts (stably).
    // Remembers the listed capabilities for validateImageSupport. Throws
    // modelListUnavailable for 404, 405 and 501.
    std::vector<LocalModel> models() override;
    // Throws TessalImageAttachmentError::visionUnsupported when the last model list gave
    // the model capabilities without "vision"; any other model is accepted.
    void validateImageSupport(const std::string& model) const;

    // The token-limit rule: a JSON error whose message names max_tokens and
    // max_completion_tokens and says the first is unsupported.
    static bool requestsCompletionTokenLimit(std::string_view body);
    // HTTP 400 to 499 other than 408: the provider did not run the request.
    static bool isRejectedUsageRequest(std::exception_ptr error);

private:
    struct UsageCall;

    HttpRequest request(std::string_view path) const;
    HttpRequest request(std::string_view path, const TessalCompatibleChatRequest& body) const;
    TessalDevelopmentContextBudget requestedBudget(const std::optional<TessalDeepSeekModelBudget>& limits,
                                                   AgentEffort effort) const;
    static std::int64_t outputBudget(const std::vector<TessalCompatibleMessage>& messages,
                                     const std::vector<DevelopmentToolDefinition>& tools,
                                     const TessalDevelopmentContextBudget& budget, std::int64_t minimum);
    TessalCompatibleChatRequest configured(TessalCompatibleChatRequest request, AgentEffort effort, bool isProbe) const;
    TessalCompatibleCompletion completion(const TessalCompatibleChatRequest& body);
    void requireNativeTools(const std::string& model) const;
    void verifyToolSupport(const std::string& model);
    bool isVerified(const std::string& model) const;
    void markVerified(const std::string& model);
    bool usesCompletionTokenLimit() const;
    // Sets the switch; true when this call set it.
    void switchToCompletionTokenLimit();
    // Delivers the call's one usage event, when there is a handler and none was delivered.
    void deliverUsage(UsageCall& usage, TessalOpenAIUsageObservation observation);
    std::string streamAnswer(const TessalCompatibleChatRequest& body, UsageCall& usage,
                             const TessalTokenHandler& onToken);

    std::string endpoint_;
    ModelConnectionProfile connection_;
    std::optional<std::string> apiKey_;
    std::shared_ptr<HttpClient> session_;
    TessalOpenAIUsageHandler usageHandler_;

    // Never held across a transfer or the usage handler.
    mutable std::mutex mutex_;
    std::set<std::string> verifiedToolModels_;
    bool usesCompletionTokenLimit_ = false;
    std::map<std::string, std::vector<std::string>> knownModelCapabilities_;
};

}  // namespace tessal
