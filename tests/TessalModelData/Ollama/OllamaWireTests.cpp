#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "ModelDomain/Providers/LocalAIError.h"
#include "Platform/LineReader.h"
#include "TessalLocalization/TessalModelDataText.h"
#include "TessalModelData/Ollama/OllamaStreamEvents.h"
#include "TessalModelData/Ollama/OllamaThinkingSupportCache.h"
#include "TessalModelData/Ollama/TessalOllamaChatRequest.h"
#include "TessalModelData/Ollama/TessalOllamaModelList.h"
#include "TessalModelData/Ollama/TessalOllamaModelShowResponse.h"
#include "TessalModelData/Ollama/TessalOllamaProgressStatus.h"

namespace tessal {
namespace {

using Support = TessalModelThinkingSupport;
using Level = TessalModelThinkingLevel;
using Value = TessalOllamaModelShowResponse::ThinkingValue;

LocalModel named(std::string name, std::optional<std::vector<std::string>> capabilities = std::nullopt) {
    return LocalModel{std::move(name), 0, std::nullopt, std::nullopt, std::move(capabilities)};
}

// ------------------------------------------------------------------ wire records

TEST(OllamaWire, ChatEventsDecodeStrictly) {
    auto event = OllamaChatEvent::decode(
        R"({"message":{"role":"assistant","content":"x","thinking":"t"},"done":false,"extra":1})");
    EXPECT_EQ(event.message->content, "x");
    EXPECT_EQ(event.done, false);
    EXPECT_FALSE(event.error);
    EXPECT_EQ(OllamaChatEvent::decode(R"({"message":null,"done":null})"), OllamaChatEvent{});
    EXPECT_EQ(OllamaChatEvent::decode(
                  R"( {"m\u0065ssage":{"content":"caf\u00e9 \ud83d\ude00\n"},"x":[{"y":[]},-0.5e+3,null,true]} )")
                  .message->content,
              "caf\u00e9 \U0001F600\n");
    EXPECT_EQ(OllamaChatEvent::decode(R"({"done":false,"done":true})").done, true);
    std::string deep(100000, '[');
    EXPECT_ANY_THROW(OllamaChatEvent::decode("{\"x\":" + deep + "}"));
    for (std::string bad : {R"({"done":"yes"})", R"({"message":"text"})", R"({"message":{"content":5}})", "[]", "",
                            "{\"error\":\"\xff\"}", R"({"done":true} x)", R"({"x":"\ud800"})", R"({"x":"\q"})",
                            R"({"x":01})", R"({"x":1,})", R"({"x":[1,]})", "{\"x\":\"a\tb\"}", R"({"x":tru})",
                            "{\"x\":\"\xed\xa0\x80\"}", R"({"x":-})", R"({'x':1})"}) {
        SCOPED_TRACE(bad);
        EXPECT_ANY_THROW(OllamaChatEvent::decode(bad));
        // Read where it lies, the bytes past the line never complete it.
        std::string padded = bad + "e}]}\"0123456789";
        padded.resize(bad.size() + LineReader::padding, '}');
        EXPECT_ANY_THROW(OllamaChatEvent::decodePadded(std::string_view(padded.data(), bad.size())));
    }
    std::string line = R"({"message":{"content":"caf\u00e9"},"done":1})";
    const std::size_t size = line.size() - 2;
    line.replace(size, 2, "true}" + std::string(LineReader::padding, '0'));
    const auto read = OllamaChatEvent::decodePadded(std::string_view(line.data(), size + 5));
    EXPECT_EQ(read.message->content, "caf\u00e9");
    EXPECT_EQ(read.done, true);
}

TEST(OllamaWire, ChatLinesReadInPlaceAsTheStrictReaderReadsThem) {
    // Each line as the line reader hands it out, whatever byte follows it: the same event
    // as the unpadded reading, or a refusal by both.
    for (
        std::string line :
        {R"({"model":"qwen3:8b","created_at":"2025-06-01T12:00:00.1Z","message":{"role":"assistant","content":" caf\u00e9 \"q\"\/\n"},"done":false})",
         R"({"model":"m","message":{"role":"assistant","content":"","thinking":"hm"},"done":false})",
         R"({"message":{"content":"a"},"message":{"role":"assistant"},"done":false})",
         R"({"message":{"content":"a"},"message":null})",
         R"({"message":{"content":null}})",
         R"({"message":{}})",
         R"({"done":true,"done":null})",
         R"({"error":"model not found"})",
         R"({"error":"x","error":null})",
         R"({"model":5,"message":{"content":"x"}})",
         R"({"message":{"content":5,"content":"x"}})",
         R"({"message":{"content":"x","content":5}})",
         R"({"message":{"content":"x"},"done":1})",
         R"({"message":{"content":"x","tool_calls":[{"function":{"name":"f","arguments":{}}}]}})",
         R"({"model":"m","message":{"role":"assistant","content":""},"done":true,"done_reason":"stop","total_duration":123,"eval_count":5})",
         R"({"message":{"content":"x"},"eval_count":123456789012345678901234567890})",
         R"({"message":{"content":"x"},"eval_count":18446744073709551615})",
         R"({"model":"\ud800"})",
         R"({"m\u0065ssage":{"content":"x"}})",
         R"({"done":true} x)",
         R"({"done":true}})",
         R"({"done":true)",
         R"({"message":{"content":"x"})",
         R"([])",
         "",
         " ",
         "{\"message\":{\"content\":\"\xff\"}}",
         "{\"message\":{\"content\":\"a\tb\"}}",
         R"({"model":"m", "done" : false })",
         R"({"done":tru})",
         R"({"done":false,})",
         R"({"message":{"content":"x"},"done":false,"model":{"x":[1,2,{"y":null}]}})"}) {
        SCOPED_TRACE(line);
        std::optional<OllamaChatEvent> unpadded;
        try {
            unpadded = OllamaChatEvent::decode(line);
        } catch (const std::exception&) {
        }
        for (char past : {'\n', '\r', ' ', '\0', ',', '"', '}', ']', 'n', '1'}) {
            SCOPED_TRACE(static_cast<int>(past));
            std::string padded = line + past + R"(,"done":true}]}"0123456789)";
            padded.resize(line.size() + LineReader::padding, '}');
            if (unpadded) {
                EXPECT_EQ(OllamaChatEvent::decodePadded(std::string_view(padded.data(), line.size())), *unpadded);
            } else {
                EXPECT_ANY_THROW(OllamaChatEvent::decodePadded(std::string_view(padded.data(), line.size())));
            }
        }
    }
}

TEST(OllamaWire, PullEventsReadCountsAsIntegers) {
    auto event = OllamaPullEvent::decode(R"({"status":"pulling x","completed":5,"total":9007199254740993})");
    EXPECT_EQ(event.completed, 5);
    EXPECT_EQ(event.total, 9007199254740993LL);
    EXPECT_ANY_THROW(OllamaPullEvent::decode(R"({"completed":1.5})"));
}

TEST(OllamaWire, ChatRequestLeavesOutWhatIsAbsent) {
    TessalOllamaChatRequest request;
    request.model = "qwen3";
    request.messages = {{"user", "hi", std::vector<std::string>{"AAAA"}}, {"assistant", "ok", std::nullopt}};
    request.options.numCtx = 4096;
    request.options.numPredict = 100;
    Json body = request.toJson();
    EXPECT_EQ(
        body.dump(),
        R"({"model":"qwen3","messages":[{"role":"user","content":"hi","images":["AAAA"]},{"role":"assistant","content":"ok"}],"stream":true,"options":{"num_ctx":4096,"num_predict":100,"temperature":0.3},"keep_alive":"5m"})");
    request.think = TessalOllamaThinkingValue::level(Level::high);
    request.options.topP = 0.5;
    body = request.toJson();
    EXPECT_EQ(body["think"], "high");
    EXPECT_EQ(body["options"]["top_p"], 0.5);
    EXPECT_EQ(toJson(TessalOllamaThinkingValue::toggle(TessalOllamaThinkingToggle::disabled)), false);
    EXPECT_EQ(TessalOllamaChatMessage::fromJson(body["messages"][0]), request.messages[0]);
}

TEST(OllamaWire, ChatRequestTextIsTheTreesCompactText) {
    // Escapes, a slash, text beyond ASCII, invalid bytes, images, every optional field.
    TessalOllamaChatRequest request;
    request.model = "qwen3:8b";
    request.options.numCtx = 32768;
    request.options.numPredict = 512;
    const std::vector<std::vector<TessalOllamaChatMessage>> cases = {
        {},
        {{"user", "hi", std::nullopt}},
        {{"system", "Be brief.\n\t\"quoted\" a/b \\ \x01", std::nullopt},
         {"user", "caf\u00e9 \U0001F600 \xff\xfe", std::vector<std::string>{"AAAA", "BBBB"}},
         {"assistant", "", std::vector<std::string>{}}},
    };
    for (const auto& messages : cases) {
        request.messages = messages;
        for (const bool optional : {false, true}) {
            request.think = optional ? std::optional(TessalOllamaThinkingValue::level(Level::medium)) : std::nullopt;
            request.options.topP = optional ? std::optional(0.25) : std::nullopt;
            request.options.temperature = optional ? 1.0 : 0.3;
            SCOPED_TRACE(json::writeCompact(request.toJson()));
            EXPECT_EQ(request.encoded(), json::writeCompact(request.toJson()));
        }
        for (const auto& message : messages) {
            TessalOllamaChatMessage plain{message.role, message.content, std::nullopt};
            EXPECT_EQ(message.compactByteCountWithoutImages(), json::compactByteCount(plain.toJson()));
        }
    }
}

TEST(OllamaWire, ModelPayloadsDeriveRemoteAndLocalModel) {
    auto list = TessalOllamaModelList::decode(
        R"({"models":[{"name":"a:1b","remote_host":""},{"name":"b:1b","remote_model":"x","capabilities":[]},{"name":"c"}]})");
    ASSERT_EQ(list.models.size(), 3u);
    EXPECT_FALSE(list.models[0].isRemote());
    EXPECT_TRUE(list.models[1].isRemote());
    EXPECT_EQ(list.models[1].localModel().capabilities, std::vector<std::string>{});
    EXPECT_EQ(list.models[2].localModel(), named("c"));
    EXPECT_ANY_THROW(TessalOllamaModelList::decode(R"({"models":[{"size":1}]})"));
}

TEST(OllamaWire, MaximumContextIsTheSmallestUsableContextLength) {
    struct Case {
        std::string modelInfo;
        std::optional<int> expected;
    };
    const std::vector<Case> cases{
        {R"({"qwen3.context_length":40960,"clip.context_length":2048})", 2048},
        {R"({"llama.context_length":"8192"})", std::nullopt},
        {R"({"a.context_length":0,"b.context_length":-5,"c.context_length":4096.5,"d.context_length":2147483648})",
         std::nullopt},
        {R"({"a.CONTEXT_LENGTH":100,"a.context_length":2147483647})", 2147483647},
        {R"({})", std::nullopt},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.modelInfo);
        auto show = TessalOllamaModelShowResponse::decode(R"({"model_info":)" + item.modelInfo + "}");
        EXPECT_EQ(show.maximumContextTokens(), item.expected);
    }
    EXPECT_FALSE(TessalOllamaModelShowResponse::decode("{}").maximumContextTokens());
    EXPECT_ANY_THROW(TessalOllamaModelShowResponse::decode(R"({"thinking":{"values":[1]}})"));
}

TEST(OllamaWire, ProgressPhases) {
    const std::vector<std::pair<std::string, TessalModelPullPhase>> cases{
        {"success", TessalModelPullPhase::modelFilesReady},
        {"Success", TessalModelPullPhase::modelFilesReady},
        {"PULLING MANIFEST", TessalModelPullPhase::findingModelFiles},
        {"pulling 3a9e1f", TessalModelPullPhase::downloadingModelFiles},
        {"verifying sha256 digest", TessalModelPullPhase::checkingFiles},
        {"writing manifest", TessalModelPullPhase::finishingSetup},
        {"", TessalModelPullPhase::finishingSetup},
    };
    for (const auto& [status, phase] : cases) {
        EXPECT_EQ(TessalOllamaProgressStatus::phase(status), phase) << status;
    }
}

// ------------------------------------------------------------------ thinking

TEST(OllamaThinking, SupportFromAdvertisedValues) {
    struct Case {
        std::string name;
        std::vector<Value> values;
        Support expected;
    };
    const std::vector<Case> cases{
        {"both switches", {Value::boolean(true), Value::boolean(false)}, Support::boolean()},
        {"on only", {Value::boolean(true)}, Support::withLevels(TessalModelThinkingLevels({}, true, false))},
        {"off only", {Value::boolean(false)}, Support::withLevels(TessalModelThinkingLevels({}, false, true))},
        {"levels",
         {Value::level("high"), Value::level("low")},
         Support::withLevels(TessalModelThinkingLevels({Level::low, Level::high}, false, false))},
        {"level and off",
         {Value::boolean(false), Value::level("medium")},
         Support::withLevels(TessalModelThinkingLevels({Level::medium}, false, true))},
        {"unknown level", {Value::level("max")}, Support::providerDefaultOnly()},
        {"capitalised", {Value::level("High")}, Support::providerDefaultOnly()},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        TessalOllamaModelShowResponse show;
        show.thinking = TessalOllamaModelShowResponse::Thinking{item.values};
        EXPECT_EQ(OllamaThinkingSupportCache::thinkingControlSupport(named("m:1b"), show), item.expected);
    }
}

TEST(OllamaThinking, SupportFromCapabilitiesThenKnownFamilies) {
    TessalOllamaModelShowResponse empty;
    empty.capabilities = std::vector<std::string>{};
    EXPECT_EQ(OllamaThinkingSupportCache::thinkingControlSupport(named("qwen3:4b"), empty), Support::unsupported());
    TessalOllamaModelShowResponse none;
    EXPECT_EQ(OllamaThinkingSupportCache::thinkingControlSupport(named("qwen3:4b"), none), Support::boolean());
    EXPECT_EQ(
        OllamaThinkingSupportCache::thinkingControlSupport(named("x:1b", std::vector<std::string>{"thinking"}), none),
        Support::boolean());
    EXPECT_EQ(OllamaThinkingSupportCache::thinkingControlSupport(named("x:1b"), none), Support::unsupported());

    for (std::string known : {"library/Qwen3:4b", "qwen3", "qwen3.6:35b", "a//qwen3:1b/"}) {
        EXPECT_TRUE(OllamaThinkingSupportCache::isKnownThinkingModel(named(known))) << known;
    }
    for (std::string unknown : {"qwen3-coder:30b", "qwen3.9", "llama3:8b", "///"}) {
        EXPECT_FALSE(OllamaThinkingSupportCache::isKnownThinkingModel(named(unknown))) << unknown;
    }
}

TEST(OllamaThinking, CacheHoldsAtMostSixtyFourNames) {
    OllamaThinkingSupportCache cache;
    for (int i = 0; i < 64; ++i) cache.rememberThinkingSupport(Support::boolean(), "m" + std::to_string(i));
    cache.rememberThinkingSupport(Support::unsupported(), "m3");
    EXPECT_EQ(cache.rememberedThinkingSupport("m3"), Support::unsupported());
    EXPECT_TRUE(cache.rememberedThinkingSupport("m63"));
    cache.rememberThinkingSupport(Support::boolean(), "m64");
    EXPECT_TRUE(cache.rememberedThinkingSupport("m64"));
    EXPECT_FALSE(cache.rememberedThinkingSupport("m0"));
    EXPECT_FALSE(cache.rememberedThinkingSupport("m63"));
}

TEST(OllamaThinking, StructuredOutputTokens) {
    OllamaThinkingSupportCache cache;
    cache.rememberThinkingSupport(Support::boolean(), "thinker:1b");
    cache.rememberThinkingSupport(Support::unsupported(), "plain:1b");
    TessalOllamaStructuredOutputBudget budget{512, 32768, 6000};
    const std::optional<std::int64_t> noCap;
    EXPECT_EQ(cache.structuredOutputTokens(named("thinker:1b"), std::nullopt, budget, noCap), 4096);
    EXPECT_EQ(cache.structuredOutputTokens(named("plain:1b"), std::nullopt, budget, noCap), 512);
    EXPECT_EQ(cache.structuredOutputTokens(named("thinker:1b"),
                                           TessalOllamaThinkingValue::toggle(TessalOllamaThinkingToggle::disabled),
                                           budget, noCap),
              512);
    EXPECT_EQ(
        cache.structuredOutputTokens(named("plain:1b"), TessalOllamaThinkingValue::level(Level::low), budget, noCap),
        4096);
    EXPECT_EQ(cache.structuredOutputTokens(named("qwen3:4b"), std::nullopt, budget, noCap), 4096);
    EXPECT_EQ(cache.structuredOutputTokens(named("thinker:1b"), std::nullopt, {512, 8000, 5000}, noCap), 952);
    EXPECT_EQ(cache.structuredOutputTokens(named("qwen3:4b"), std::nullopt, budget, 1024), 1024);
    try {
        cache.structuredOutputTokens(named("plain:1b"), std::nullopt, {512, 4096, 2048}, noCap);
        FAIL() << "no room left";
    } catch (const LocalAIError& error) {
        EXPECT_EQ(error, LocalAIError::invalidResponse(TessalModelDataText::structuredContextExceeded()));
    }
}

}  // namespace
}  // namespace tessal
