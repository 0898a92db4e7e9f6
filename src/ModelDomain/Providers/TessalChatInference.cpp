/*
 * Routes a chat request to the effort-aware interface if the provider object implements it,
 * otherwise to the plain chat call.
 */
#include "ModelDomain/Providers/TessalChatInference.h"

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Chat/TessalChatInferenceRequest.h"
#include "Platform/Task.h"

namespace tessal {

std::string TessalChatInference::response(ModelProvider& provider, const TessalChatInferenceRequest& request,
                                          const TessalTokenHandler& onToken) {
    task::checkCancellation();
    // The pointer form of dynamic_cast yields null for a provider without the interface, which
    // selects the fallback instead of throwing.
    if (auto* effortChat = dynamic_cast<TessalEffortChatProviding*>(&provider)) {
        return effortChat->chat(request, onToken);
    }
    return provider.chat(request.model, request.messages, request.configuration.systemPrompt, onToken);
}

}  // namespace tessal
