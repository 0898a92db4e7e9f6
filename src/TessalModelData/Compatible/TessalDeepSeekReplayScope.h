#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Development/DevelopmentMessage.h"

namespace tessal {

// The identity under which a DeepSeek reply's reasoning may be replayed: the
// connection, its normalised endpoint and the model. Reasoning written under another
// scope is never sent.
class TessalDeepSeekReplayScope {
public:
    // nullopt when the connection is not a DeepSeek connection or its endpoint does not
    // normalise.
    static std::optional<TessalDeepSeekReplayScope> make(const ModelConnectionProfile& connection,
                                                         const std::string& model);

    // "deepseek.chat.v1:" + connection id + ":" + normalised endpoint.
    const std::string& source() const { return source_; }
    const std::string& model() const { return model_; }

    // The messages in order; only assistant messages whose continuation belongs to
    // this scope keep it.
    std::vector<DevelopmentMessage> scoped(const std::vector<DevelopmentMessage>& messages) const;
    // nullopt for a message that is not the assistant's; "" for an assistant message
    // without a continuation of this scope; else the saved reasoning. Throws
    // ModelProviderError::invalidResponse (deepSeekInvalidToolExchange) for a saved
    // state that is oversized, unreadable or does not describe this message.
    std::optional<std::string> reasoning(const DevelopmentMessage& message) const;
    // The message with the reasoning kept as its continuation; unchanged for absent
    // reasoning. Throws invalidResponse when the state would exceed 2 MiB.
    DevelopmentMessage retaining(const DevelopmentMessage& message, const std::optional<std::string>& reasoning) const;

    bool belongs(const TessalModelContinuation& continuation) const {
        return continuation.source == source_ && continuation.model == model_;
    }

private:
    TessalDeepSeekReplayScope(std::string source, std::string model)
        : source_(std::move(source)), model_(std::move(model)) {}
    std::string source_;
    std::string model_;
};

}  // namespace tessal
