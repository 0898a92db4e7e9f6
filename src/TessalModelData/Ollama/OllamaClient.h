#pragma once

// The client of the Ollama engine's HTTP interface: the built-in engine on this
// computer (http://127.0.0.1:11434) or a saved connection of kind `ollama`. Every
// public operation blocks until done, may be called from any thread, and wakes when
// the calling task is cancelled. Besides chat, model lists and pulls it runs the
// development agent's steps and the structured requests of request routing,
// desktop-action proposals and agent planning.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Planning/AgentApplication.h"
#include "ModelDomain/Planning/AgentDecision.h"
#include "ModelDomain/Planning/AgentSnapshot.h"
#include "ModelDomain/Planning/AssistantRoute.h"
#include "ModelDomain/Planning/ControlProposal.h"
#include "ModelDomain/Providers/LocalModel.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "ModelDomain/Providers/ModelPullProgress.h"
#include "ModelDomain/Providers/ModelSettings.h"
#include "ModelDomain/Providers/TessalModelThinkingSupport.h"
#include "Platform/Clock.h"
#include "Platform/Error.h"
#include "Platform/HttpClient.h"
#include "Platform/Json.h"
#include "TessalModelData/Ollama/OllamaListenerTrust.h"
#include "TessalModelData/Ollama/OllamaThinkingSupportCache.h"
#include "TessalModelData/Ollama/TessalOllamaModelList.h"
#include "TessalModelData/Ollama/TessalOllamaModelShowResponse.h"
#include "TessalModelData/Ollama/TessalOllamaThinkingValue.h"

namespace tessal {

class TessalImageTextRecognizing;
class TessalImageTextPreparation;
struct TessalOllamaIntentClassification;

class OllamaClient : public TessalEffortChatProviding,
                     public TessalDevelopmentInferenceProviding,
                     public TessalModelThinkingControlProviding {
public:
    static constexpr std::string_view builtInBaseURL = "http://127.0.0.1:11434";
    static constexpr std::size_t maximumErrorBodyBytes = 4096;
    static constexpr std::size_t maximumErrorDetailCharacters = 500;
    static constexpr std::size_t maximumModelListBytes = 8'388'608;
    static constexpr std::size_t maximumModelMetadataBytes = 4'194'304;
    static constexpr std::size_t maximumCachedModels = 64;
    // How long a chat turn trusts the engine's last model list instead of asking again,
    // when that list names the model as installed here.
    static constexpr std::chrono::seconds freshModelListAge{5};

    // The engine's error body: {"error": text}.
    struct ServerError {
        std::string error;
    };

    static constexpr std::size_t maximumDevelopmentReplyBytes = 131'072;
    static constexpr std::size_t maximumPlanningReplyBytes = 65'536;
    static constexpr std::size_t maximumRoutingReplyBytes = 32'768;
    static constexpr std::size_t maximumPlanningContentBytes = 24'000;
    static constexpr std::size_t maximumRoutingContentBytes = 16'000;
    static constexpr std::size_t maximumToolCalls = 4;

    // Idle time-outs of the kinds of request.
    struct Timeouts {
        std::chrono::milliseconds list{std::chrono::seconds(60)};
        std::chrono::milliseconds metadata{std::chrono::seconds(10)};
        std::chrono::milliseconds transfer{std::chrono::seconds(3600)};
        // Development steps and structured requests, answered in one piece.
        std::chrono::milliseconds exchange{std::chrono::seconds(180)};
    };
    // What tests replace: the ownership check of the built-in engine's listener, the
    // time-outs and the clock that judges a snapshot's age (the system clock when none).
    struct TestSeams {
        OllamaListenerTrust::Check listenerTrust;
        Timeouts timeouts;
        std::shared_ptr<Clock> clock;
    };

    // Built-in engine clients. The base URL is not checked here but before every request,
    // and the engine's listener on every connection the client makes.
    OllamaClient(std::string baseURL, HttpSessionConfiguration configuration,
                 std::shared_ptr<TessalImageTextRecognizing> imageTextRecognizer = nullptr);
    explicit OllamaClient(std::string baseURL);
    // The built-in engine at http://127.0.0.1:11434 with saved settings; throws the
    // settings' validation error.
    explicit OllamaClient(const ModelSettings& settings);
    // A saved connection. Throws the profile's validation error, invalidEndpoint for
    // another kind or a bad endpoint, invalidSettings for an unusable key.
    OllamaClient(const ModelConnectionProfile& connection, const std::optional<std::string>& apiKey,
                 HttpSessionConfiguration configuration,
                 std::shared_ptr<TessalImageTextRecognizing> imageTextRecognizer);
    OllamaClient(const ModelConnectionProfile& connection, const std::optional<std::string>& apiKey);
    // Stops every transfer still running.
    ~OllamaClient() override;

    // The maker the provider factory's `ollama` builder uses.
    static std::shared_ptr<ModelProvider> make(const ModelConnectionProfile& connection,
                                               const std::optional<std::string>& apiKey,
                                               const HttpSessionConfiguration& configuration,
                                               std::shared_ptr<TessalImageTextRecognizing> imageTextRecognizer);

    void applyTestSeams(TestSeams seams);

    bool configuredConnection() const { return configuredConnection_; }
    // The address this client was made for, as given.
    const std::string& baseURL() const { return baseURL_; }
    const ModelSettings& settings() const { return settings_; }

    // The built-in engine's endpoint rule: "http://127.0.0.1[:port]" for an http URL on
    // localhost or 127.0.0.1 with no path, user, query or fragment; throws
    // LocalAIError.invalidEndpoint otherwise.
    static std::string canonicalEndpoint(std::string_view baseURL);
    // The check of a name before it is pulled or imported into the built-in engine.
    static void validateModelName(std::string_view name);

    // --- chat ---
    std::string chat(const std::string& model, const std::vector<ChatMessage>& messages,
                     const std::optional<std::string>& systemPrompt, const TessalTokenHandler& onToken) override;
    std::string chat(const TessalChatInferenceRequest& request, const TessalTokenHandler& onToken) override;

    // --- catalogue and thinking ---
    std::vector<LocalModel> models() override;
    std::vector<LocalModel> runningModels();
    TessalModelThinkingSupport thinkingControlSupport(const LocalModel& model) override;
    LocalModel developmentModel(const std::string& model, bool automaticModelSelection, AgentEffort effort) override;
    // Forgets every model's show answer and the last model list. A pull does it by itself;
    // call it after a model was imported into the engine some other way.
    void forgetModelMetadata();

    // --- pulls ---
    void pull(const std::string& model, const std::function<void(const ModelPullProgress&)>& onProgress);

    // --- development steps ---
    // One non-streamed step with native tools: at most two requests (one markup or
    // reply repair). Empty or cut-off replies are logged under "Development inference";
    // after the repair they fail with TessalDevelopmentReplyFailure.
    DevelopmentStep developmentInference(const TessalDevelopmentInferenceRequest& request) override;
    // The same through the provider interface: a TessalDevelopmentReplyFailure arrives
    // as its LocalAIError.
    using ModelProvider::developmentStep;
    DevelopmentStep developmentStep(const std::string& model, const std::vector<DevelopmentMessage>& messages,
                                    AgentEffort effort, DevelopmentMode mode) override;
    DevelopmentStep developmentStep(const std::string& model, const std::vector<DevelopmentMessage>& messages,
                                    AgentEffort effort, DevelopmentMode mode,
                                    const std::vector<DevelopmentExternalTool>& externalTools) override;
    // Every message without its provider continuation, order kept.
    static std::vector<DevelopmentMessage> messagesWithoutContinuation(const std::vector<DevelopmentMessage>& messages);

    // --- structured requests ---
    // Sorts a typed message into conversation, computer task or clarification with a
    // small installed model (a second model is asked once when the first gives no
    // usable answer). Throws IntentRoutingError, AgentPlanningError::noEligibleModel or
    // the engine's errors.
    AssistantRoute routeRequest(const std::string& text, const std::vector<ChatMessage>& recentConversation,
                                const std::optional<std::string>& preferredModel);
    // One checked action on the desktop application `applicationID`, with one
    // correction when the first proposal fails its checks. `taskHistory` present (even
    // empty) makes it a step of an iterative task.
    ControlProposal proposeControl(const std::string& model, const std::string& instruction,
                                   const std::string& snapshot, const std::string& applicationID,
                                   const std::optional<std::string>& taskHistory);
    // The planner's next step for `goal` among `applications`, with the effort, budget
    // and model that produced it.
    AgentDecision planAgent(const std::string& model, const std::string& goal,
                            const std::vector<AgentApplication>& applications,
                            const std::optional<AgentSnapshot>& snapshot, const std::string& history,
                            AgentEffort effort, int failureCount);

private:
    // --- core ---
    // The endpoint of the next request (no trailing slash).
    std::string connectionEndpoint() const;
    // Refuses a built-in endpoint whose port no trusted account listens on; the session
    // runs it on every new connection.
    void checkListener(const std::string& endpoint) const;
    std::string requestURL(std::string_view path) const;
    void validateName(std::string_view name) const;
    HttpRequest makeRequest(std::string_view path, const Json& body) const;
    HttpRequest makeRequest(std::string_view path, std::string body) const;
    HttpRequest makeGet(std::string_view path) const;
    static std::string errorDetail(std::string_view body);
    // The error an engine call reports when its loading phase fails.
    static std::exception_ptr normalized(std::exception_ptr error);
    // Decodes one NDJSON line (at most 2 MiB) with `Record::decode`.
    template <typename Record>
    static Record decodeLine(std::string_view line);
    [[noreturn]] void throwStatus(int status, std::string_view body) const;
    // Sends a streamed request and hands every non-blank line to `onLine`, which
    // returns false to stop. Returns true when `onLine` stopped the stream.
    bool streamLines(const HttpRequest& request, const std::function<bool(std::string_view)>& onLine);

    // --- catalogue, metadata and thinking ---
    std::vector<TessalOllamaModelPayload> catalog(std::string_view path);
    // The last /api/tags answer when it is younger than freshModelListAge.
    std::optional<std::vector<TessalOllamaModelPayload>> freshModelList() const;
    void forgetModelList();
    // The model's show answer, asked of the engine once per name until forgotten.
    TessalOllamaModelShowResponse modelMetadata(const std::string& name);
    std::optional<TessalOllamaModelShowResponse> cachedModelMetadata(const std::string& name) const;
    int requestedContext(const LocalModel& model, int fallback);
    std::optional<TessalOllamaThinkingValue> structuredThinkingOption(const LocalModel& model, AgentEffort effort);
    LocalModel developmentModelWithCapabilities(const LocalModel& model);
    int structuredOutputTokens(const LocalModel& model, const std::optional<TessalOllamaThinkingValue>& thinking,
                               const TessalOllamaStructuredOutputBudget& budget) const;

    // --- development steps ---
    // One attempt's exchange: the reply body of a non-streamed chat request, the status
    // checked before the size.
    std::string developmentReplyBody(const HttpRequest& request);

    // --- structured requests ---
    // Sends a structured body and returns the reply of at most `maximumResponseBytes`
    // (size checked before status), falling back once to a schema in the system
    // message when the engine cannot constrain its output.
    std::string structuredChatData(const Json& body, std::size_t maximumResponseBytes);
    std::string readStructuredReply(std::string_view data, std::size_t contentLimit) const;
    AssistantRoute classifyIntent(const TessalOllamaIntentClassification& classification, const LocalModel& model);

    std::string baseURL_;
    bool configuredConnection_ = false;
    ModelSettings settings_;
    std::optional<std::string> apiKey_;
    std::unique_ptr<TessalImageTextPreparation> imageTextPreparation_;
    OllamaListenerTrust::Check listenerTrust_;
    Timeouts timeouts_;
    std::shared_ptr<Clock> clock_ = Clock::system();
    std::shared_ptr<HttpClient> session_;
    OllamaThinkingSupportCache thinkingSupportByModel_;

    mutable std::mutex modelListMutex_;
    std::optional<std::pair<std::chrono::steady_clock::time_point, std::vector<TessalOllamaModelPayload>>> modelList_;

    mutable std::mutex metadataMutex_;
    std::map<std::string, TessalOllamaModelShowResponse> metadataByModel_;
    std::uint64_t metadataGeneration_ = 0;  // counts forgettings, so that an answer asked before one is not kept
};

}  // namespace tessal
