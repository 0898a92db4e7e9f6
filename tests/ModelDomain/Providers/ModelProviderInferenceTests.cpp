/*
 * Checks how one inference request is routed to providers with different abilities. Two fake
 * providers log each inference operation they receive, and the tests compare that log with the
 * expected entries. A provider offering the richer interface gets the request as a whole; a plain
 * one gets separate values, which for chat means that the effort is lost. The tests also fix what
 * happens on cancellation and when tools are given to a provider that cannot take them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Chat/TessalChatInferenceRequest.h"
#include "ModelDomain/Development/DevelopmentExternalTool.h"
#include "ModelDomain/Development/DevelopmentMessage.h"
#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Development/TessalDevelopmentInferenceRequest.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "ModelDomain/Providers/TessalChatInference.h"
#include "ModelDomain/Providers/TessalDevelopmentInference.h"
#include "Platform/Task.h"

namespace tessal {
namespace {

// Records which operation was used and with what.
class PlainProvider : public virtual ModelProvider {
public:
    std::vector<LocalModel> models() override { return {}; }
    std::string chat(const std::string& model, const std::vector<ChatMessage>& messages,
                     const std::optional<std::string>& systemPrompt, const TessalTokenHandler& onToken) override {
        calls.push_back("chat:" + model + ":" + std::to_string(messages.size()) + ":" +
                        systemPrompt.value_or("<none>"));
        // The streamed pieces join to "piece" while the return value is "plain", so a test can
        // tell which of the two it received.
        onToken("pi");
        onToken("ece");
        return "plain";
    }
    LocalModel developmentModel(const std::string& model, bool, AgentEffort) override { return {model}; }
    using ModelProvider::developmentStep;
    DevelopmentStep developmentStep(const std::string& model, const std::vector<DevelopmentMessage>&,
                                    AgentEffort effort, DevelopmentMode mode) override {
        // Enum values are logged as integers. Reordering AgentEffort or DevelopmentMode would
        // therefore change the expected strings below.
        calls.push_back("step:" + model + ":" + std::to_string(static_cast<int>(effort)) + ":" +
                        std::to_string(static_cast<int>(mode)));
        return DevelopmentStep(DevelopmentMessage("assistant", "done"));
    }
    std::vector<std::string> calls;
};

// Inherits the plain operations and their log. If a request were routed to the plain chat or step
// by mistake, a "chat:" or "step:" entry would show it.
class CapableProvider : public PlainProvider,
                        public TessalEffortChatProviding,
                        public TessalDevelopmentInferenceProviding {
public:
    using PlainProvider::chat;
    std::string chat(const TessalChatInferenceRequest& request, const TessalTokenHandler&) override {
        calls.push_back("effortChat:" + std::to_string(static_cast<int>(request.configuration.effort)));
        return "effort";
    }
    DevelopmentStep developmentInference(const TessalDevelopmentInferenceRequest& request) override {
        calls.push_back("inference:" + std::to_string(request.configuration.externalTools.size()));
        return DevelopmentStep(DevelopmentMessage("assistant", "whole"));
    }
};

// Carries exactly one message, hence the ":1:" in the chat entries, and deep effort, which is
// logged as 3.
TessalChatInferenceRequest chatRequest(std::optional<std::string> systemPrompt) {
    return TessalChatInferenceRequest("m", {ChatMessage(Uuid::random(), std::string("user"), "hi")},
                                      TessalChatInferenceConfiguration(std::move(systemPrompt), AgentEffort::deep));
}

// Quick effort and plan mode are both logged as 1, which gives "step:m:1:1" on a plain provider.
TessalDevelopmentInferenceRequest stepRequest(std::vector<DevelopmentExternalTool> tools) {
    return TessalDevelopmentInferenceRequest(
        "m", {DevelopmentMessage("user", "task")},
        TessalDevelopmentInferenceConfiguration(AgentEffort::quick, DevelopmentMode::plan, std::move(tools)));
}

TEST(TessalChatInferenceTest, PlainProviderGetsTheSystemPromptButNotTheEffort) {
    PlainProvider provider;
    std::string received;
    EXPECT_EQ(TessalChatInference::response(provider, chatRequest("be brief"),
                                            [&](std::string_view piece) { received += piece; }),
              "plain");
    EXPECT_EQ(received, "piece");
    TessalChatInference::response(provider, chatRequest(std::nullopt), [](std::string_view) {});
    EXPECT_EQ(provider.calls, (std::vector<std::string>{"chat:m:1:be brief", "chat:m:1:<none>"}));
}

TEST(TessalChatInferenceTest, EffortChatIsPreferred) {
    CapableProvider provider;
    EXPECT_EQ(TessalChatInference::response(provider, chatRequest("x"), [](std::string_view) {}), "effort");
    EXPECT_EQ(provider.calls, (std::vector<std::string>{"effortChat:3"}));
}

TEST(TessalChatInferenceTest, CancelledTaskCallsNothing) {
    CapableProvider provider;
    std::stop_source stop;
    // Stop is requested before the call, so the check has to happen ahead of the provider being
    // contacted, not between tokens.
    stop.request_stop();
    task::withStopToken(stop.get_token(), [&] {
        EXPECT_THROW(TessalChatInference::response(provider, chatRequest("x"), [](std::string_view) {}),
                     CancellationError);
        // A development step makes no check of its own.
        TessalDevelopmentInference::step(provider, stepRequest({}));
    });
    // The single entry proves both halves: the chat left no trace, and the development step went
    // through under the same stopped token.
    EXPECT_EQ(provider.calls, (std::vector<std::string>{"inference:0"}));
}

TEST(TessalDevelopmentInferenceTest, WholeRequestOrTheFiveValues) {
    DevelopmentExternalTool tool("lookup", "Looks up", {}, true);

    CapableProvider capable;
    EXPECT_EQ(TessalDevelopmentInference::step(capable, stepRequest({tool})).message.content, "whole");
    // The 1 is the number of external tools, so the tool arrived along with the rest of the
    // request.
    EXPECT_EQ(capable.calls, (std::vector<std::string>{"inference:1"}));

    PlainProvider plain;
    EXPECT_EQ(TessalDevelopmentInference::step(plain, stepRequest({})).message.content, "done");
    EXPECT_EQ(plain.calls, (std::vector<std::string>{"step:m:1:1"}));

    // The default external-tools step refuses tools before anything is sent.
    try {
        TessalDevelopmentInference::step(plain, stepRequest({tool}));
        // Reached only if no exception was thrown; the catch block alone would not notice that.
        ADD_FAILURE() << "tools were accepted";
    } catch (const ModelProviderError& error) {
        EXPECT_EQ(error.kind(), ModelProviderError::Kind::unsupportedTools);
    }
    // Still just the entry from the earlier step without tools, so the refused request never
    // reached the provider's own developmentStep.
    EXPECT_EQ(plain.calls.size(), 1u);
}

}  // namespace
}  // namespace tessal
