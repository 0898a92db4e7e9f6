#pragma once

// The client of a saved `anthropic` connection: streamed chats and development steps
// with Claude models over the Messages interface. It chooses the output allowance from
// the effort, checks that a request fits the model's context (asking the service to
// count tokens only when the local estimate is not conclusive), proves native tool
// calling once per model, and streams development answers above 12,288 output tokens.
// Every public operation blocks until done, may be called from any thread, and wakes
// when the calling task is cancelled.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Development/DevelopmentToolDefinition.h"
#include "ModelDomain/Development/TessalDevelopmentContextBudget.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "ModelDomain/Providers/ModelSettings.h"
#include "Platform/HttpClient.h"
#include "TessalModelData/Anthropic/TessalAnthropicTransport.h"
#include "TessalModelData/Anthropic/TessalAnthropicWire.h"

namespace tessal {

class TessalAnthropicClient : public TessalEffortChatProviding, public TessalDevelopmentMessageBudgetProviding {
public:
    // Development answers with more output tokens than this are streamed.
    static constexpr std::int64_t largestUnstreamedOutput = 12'288;
    // Room kept beside a counted input for the request's own overhead.
    static constexpr std::int64_t countedInputMargin = 128;
    static constexpr std::int64_t probeOutputTokens = 4'096;

    // Throws the profile's validation error, invalidEndpoint for another kind or an
    // unusable endpoint, invalidSettings for an unusable key.
    TessalAnthropicClient(const ModelConnectionProfile& connection, const std::optional<std::string>& apiKey,
                          HttpSessionConfiguration configuration);
    TessalAnthropicClient(const ModelConnectionProfile& connection, const std::optional<std::string>& apiKey);
    // Stops every transfer still running.
    ~TessalAnthropicClient() override;

    // The maker the provider factory's `anthropic` builder uses.
    static std::shared_ptr<ModelProvider> make(const ModelConnectionProfile& connection,
                                               const std::optional<std::string>& apiKey,
                                               const HttpSessionConfiguration& configuration);

    const std::string& endpoint() const { return transport_.endpoint; }

    // The service's models in its order, unsorted and unfiltered.
    std::vector<LocalModel> models() override;
    std::string chat(const std::string& model, const std::vector<ChatMessage>& messages,
                     const std::optional<std::string>& systemPrompt, const TessalTokenHandler& onToken) override;
    // `onToken` runs on the calling thread as the stream delivers text.
    std::string chat(const TessalChatInferenceRequest& request, const TessalTokenHandler& onToken) override;
    LocalModel developmentModel(const std::string& model, bool automaticModelSelection, AgentEffort effort) override;
    using ModelProvider::developmentStep;
    DevelopmentStep developmentStep(const std::string& model, const std::vector<DevelopmentMessage>& messages,
                                    AgentEffort effort, DevelopmentMode mode) override;
    DevelopmentStep developmentStep(const std::string& model, const std::vector<DevelopmentMessage>& messages,
                                    AgentEffort effort, DevelopmentMode mode,
                                    const std::vector<DevelopmentExternalTool>& externalTools) override;
    TessalDevelopmentMessageBudget developmentMessageBudget(const std::string& model) const override;

private:
    std::int64_t outputAllowance(AgentEffort effort, std::int64_t context) const;
    std::int64_t contextSize(const std::string& model) const;
    static std::int64_t estimatedMessageBytes(const TessalAnthropicInput& input);
    void verifyTools(const std::string& model);
    DevelopmentMessage developmentCompletion(const std::string& model, const std::vector<DevelopmentMessage>& messages,
                                             const std::vector<DevelopmentToolDefinition>& definitions,
                                             const TessalDevelopmentContextBudget& budget);
    bool isVerified(const std::string& model) const;

    TessalAnthropicTransport transport_;
    ModelSettings settings_;
    mutable std::mutex mutex_;  // guards verifiedToolModels_; never held across a transfer
    std::set<std::string> verifiedToolModels_;
};

}  // namespace tessal
