#pragma once

// The interface every model client is used through, and its optional capabilities.
// Operations block until done and throw on failure; long calls wake when the calling
// task is cancelled (tessal::task). Callers hold providers as
// std::shared_ptr<ModelProvider> and test for a capability with dynamic_cast.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Basics/DevelopmentMode.h"
#include "ModelDomain/Providers/LocalModel.h"
#include "ModelDomain/Providers/TessalModelThinkingSupport.h"

namespace tessal {

struct ChatMessage;
struct DevelopmentMessage;
struct DevelopmentStep;
struct DevelopmentExternalTool;
struct TessalChatInferenceRequest;
struct TessalDevelopmentInferenceRequest;
struct TessalDevelopmentMessageBudget;

// Receives each new piece of reply text (not the text so far); may be called from any
// thread.
using TessalTokenHandler = std::function<void(std::string_view piece)>;

class ModelProvider {
public:
    virtual ~ModelProvider() = default;

    // The models the provider offers.
    virtual std::vector<LocalModel> models() = 0;
    // The complete reply; `onToken` receives it piece by piece as it arrives.
    virtual std::string chat(const std::string& model, const std::vector<ChatMessage>& messages,
                             const std::optional<std::string>& systemPrompt, const TessalTokenHandler& onToken) = 0;
    // The model a development run will use.
    virtual LocalModel developmentModel(const std::string& model, bool automaticModelSelection, AgentEffort effort) = 0;
    // The model's next message, with any tool calls.
    virtual DevelopmentStep developmentStep(const std::string& model, const std::vector<DevelopmentMessage>& messages,
                                            AgentEffort effort, DevelopmentMode mode) = 0;
    // The same with external tools offered besides the native catalogue. The default
    // throws ModelProviderError::unsupportedTools for a non-empty list before anything
    // is sent, and performs the four-argument step for an empty one. Implementations
    // that override one overload add `using ModelProvider::developmentStep;`.
    virtual DevelopmentStep developmentStep(const std::string& model, const std::vector<DevelopmentMessage>& messages,
                                            AgentEffort effort, DevelopmentMode mode,
                                            const std::vector<DevelopmentExternalTool>& externalTools);
};

// A provider that takes a chat request whole, effort included.
class TessalEffortChatProviding : public virtual ModelProvider {
public:
    using ModelProvider::chat;
    virtual std::string chat(const TessalChatInferenceRequest& request, const TessalTokenHandler& onToken) = 0;
};

// A provider that takes a development step request whole.
class TessalDevelopmentInferenceProviding : public virtual ModelProvider {
public:
    virtual DevelopmentStep developmentInference(const TessalDevelopmentInferenceRequest& request) = 0;
};

// A provider that declares the transcript byte budget of a model. Never fails.
class TessalDevelopmentMessageBudgetProviding : public virtual ModelProvider {
public:
    virtual TessalDevelopmentMessageBudget developmentMessageBudget(const std::string& model) const = 0;
};

// A provider that can tell which thinking controls a model offers.
class TessalModelThinkingControlProviding : public virtual ModelProvider {
public:
    virtual TessalModelThinkingSupport thinkingControlSupport(const LocalModel& model) = 0;
};

}  // namespace tessal
