/*
 * Two table-driven tests pin down how the usage part of an OpenAI-style reply becomes either token
 * counts or a reason why there are none. The first hands the decoder a bare usage value and a
 * compatible flag; the second hands it a whole response and also checks the id, model and service
 * tier that come with the counts. JSON text becomes the decoder's input through value(), expected
 * results are built with measured() and unavailable(), and describe() turns an actual result into
 * text for a failure message. The rows share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Platform/JsonCoding.h"
#include "TessalModelData/Compatible/TessalOpenAIUsageDecoding.h"

namespace tessal {
namespace {

using Unavailable = TessalOpenAIUsageUnavailable;

// The decoder is handed a parsed value and not text, so a row has to be well-formed JSON even when
// it expects invalidUsage.
DevelopmentJSONValue value(std::string_view text) { return json::decode<DevelopmentJSONValue>(json::parse(text)); }

// The cache counts default to zero, which is also what the decoder must report when the details
// are absent, null or empty. A row without cache use therefore names just input and output.
TessalOpenAIUsageResult measured(std::int64_t input, std::int64_t output, std::int64_t cached = 0,
                                 std::int64_t writes30m = 0, std::int64_t writes12h = 0) {
    TessalOpenAITokenUsage usage;
    usage.inputTokens = input;
    usage.outputTokens = output;
    // Filled by position: cached, then 30m writes, then 12h writes. The three arguments have the
    // same type, so a swapped pair would compile and quietly move counts to the wrong field.
    usage.inputDetails = {cached, writes30m, writes12h};
    return TessalOpenAIUsageResult::measured(usage);
}

TessalOpenAIUsageResult unavailable(Unavailable reason) { return TessalOpenAIUsageResult::unavailable(reason); }

// Gives "measured 100/20 60/40/0" for input/output, then cached/30m/12h, or "unavailable" followed
// by the number of the reason.
std::string describe(const TessalOpenAIUsageResult& result) {
    if (const auto* usage = result.measuredUsage()) {
        return "measured " + std::to_string(usage->inputTokens) + "/" + std::to_string(usage->outputTokens) + " " +
               std::to_string(usage->inputDetails.cachedTokens) + "/" +
               std::to_string(usage->inputDetails.cacheWrite30mTokens) + "/" +
               std::to_string(usage->inputDetails.cacheWrite12hTokens);
    }
    // A result holds a reason whenever it holds no usage, and the dereference depends on that. The
    // number is the enumerator's value, so it has to be looked up in the enum's declaration.
    return "unavailable " + std::to_string(static_cast<int>(*result.unavailableReason()));
}

// The compatible flag picks the key names: false reads input_tokens and output_tokens, true reads
// prompt_tokens and completion_tokens. The first two rows show that counts under the other
// family's names are invalid and not missing. Unknown keys such as "extra" do no harm.
TEST(OpenAIUsageDecodingTest, DecodesUsageObjects) {
    // Counts are judged by value and not by spelling, so 100.0 is 100 and -0.0 is 0. The upper
    // limit is where doubles stop telling neighbours apart: 9007199254740993 would round to
    // 9007199254740992, so the latter is refused while 9007199254740991 still passes.
    struct Case {
        const char* usage;  // nullptr: the key is missing
        bool compatible;
        TessalOpenAIUsageResult expected;
    };
    // Besides bad types and ranges, this covers a cache write total without a split by lifetime
    // when compatible is true. With the flag false, the same total of 40 is accepted and booked as
    // 30m writes, giving 60/40/0.
    const auto invalid = unavailable(Unavailable::invalidUsage);
    // Audio tokens in the input or output details make the whole usage unavailable instead of
    // giving a partial count. Zero and null pass, but 7, 0.5 and the string "0" do not: a value
    // that is not a numeric zero is reported as audio and not as a malformed count.
    const auto audio = unavailable(Unavailable::unsupportedModality);
    // Cached and cache write tokens are parts of the input, so their sum may not exceed it: 60 +
    // 40 fits an input of 100 but not 99, and 70 + 40 = 110 does not fit 100. Where a split is
    // given, its parts must add up to the write total: 10 + 30 = 40 passes, 10 + 20 = 30 does not.
    // A split of 10 without a total fails too, while a split of 0 and null passes.
    const std::vector<Case> cases = {
        {R"({"input_tokens":100,"output_tokens":20})", false, measured(100, 20)},
        {R"({"input_tokens":100,"output_tokens":20})", true, invalid},
        {R"({"prompt_tokens":100,"completion_tokens":20})", true, measured(100, 20)},
        {R"({"prompt_tokens":100,"completion_tokens":20,"total_tokens":120,"extra":"x"})", true, measured(100, 20)},
        {nullptr, false, unavailable(Unavailable::missingUsage)},
        {"null", false, unavailable(Unavailable::missingUsage)},
        {"[]", false, invalid},
        {"12", false, invalid},
        // Counts: integral, finite, 0 ... 2^53 - 1.
        {R"({"input_tokens":100.5,"output_tokens":20})", false, invalid},
        {R"({"input_tokens":-3,"output_tokens":20})", false, invalid},
        {R"({"input_tokens":"100","output_tokens":20})", false, invalid},
        {R"({"output_tokens":20})", false, invalid},
        {R"({"input_tokens":100})", false, invalid},
        {R"({"input_tokens":true,"output_tokens":20})", false, invalid},
        {R"({"input_tokens":1e300,"output_tokens":20})", false, invalid},
        {R"({"input_tokens":9007199254740992,"output_tokens":20})", false, invalid},
        {R"({"input_tokens":9007199254740991,"output_tokens":20})", false, measured(9'007'199'254'740'991, 20)},
        {R"({"input_tokens":100.0,"output_tokens":-0.0})", false, measured(100, 0)},
        // Input details.
        {R"({"input_tokens":100,"output_tokens":20,"input_tokens_details":null})", false, measured(100, 20)},
        {R"({"input_tokens":100,"output_tokens":20,"input_tokens_details":{}})", false, measured(100, 20)},
        {R"({"input_tokens":100,"output_tokens":20,"input_tokens_details":5})", false, invalid},
        {R"({"input_tokens":100,"output_tokens":20,"input_tokens_details":{"cached_tokens":60,"cache_write_tokens":40}})",
         false, measured(100, 20, 60, 40, 0)},
        {R"({"input_tokens":99,"output_tokens":20,"input_tokens_details":{"cached_tokens":60,"cache_write_tokens":40}})",
         false, invalid},
        {R"({"prompt_tokens":100,"completion_tokens":20,"prompt_tokens_details":{"cached_tokens":60,"cache_write_tokens":40}})",
         true, invalid},
        {R"({"prompt_tokens":100,"completion_tokens":20,"prompt_tokens_details":{"cached_tokens":60}})", true,
         measured(100, 20, 60)},
        {R"({"input_tokens":30,"output_tokens":20,"input_tokens_details":{"cache_write_tokens":40}})", false, invalid},
        {R"({"input_tokens":100,"output_tokens":20,"input_tokens_details":{"cached_tokens":"60"}})", false, invalid},
        {R"({"input_tokens":100,"output_tokens":20,"input_tokens_details":{"cached_tokens":null,"cache_write_tokens":null}})",
         false, measured(100, 20)},
        {R"({"input_tokens":100,"output_tokens":20,"input_tokens_details":{"cached_tokens":101}})", false, invalid},
        {R"({"input_tokens":100,"output_tokens":20,"input_tokens_details":{"cache_write_tokens":40,)"
         R"("cache_write_tokens_details":{"ttl_30m_tokens":10,"ttl_12h_tokens":30}}})",
         false, measured(100, 20, 0, 10, 30)},
        {R"({"prompt_tokens":100,"completion_tokens":20,"prompt_tokens_details":{"cache_write_tokens":40,)"
         R"("cache_write_tokens_details":{"ttl_30m_tokens":10,"ttl_12h_tokens":30}}})",
         true, measured(100, 20, 0, 10, 30)},
        {R"({"input_tokens":100,"output_tokens":20,"input_tokens_details":{"cache_write_tokens":40,)"
         R"("cache_write_tokens_details":{"ttl_30m_tokens":10,"ttl_12h_tokens":20}}})",
         false, invalid},
        {R"({"input_tokens":100,"output_tokens":20,"input_tokens_details":{)"
         R"("cache_write_tokens_details":{"ttl_30m_tokens":10}}})",
         false, invalid},
        {R"({"input_tokens":100,"output_tokens":20,"input_tokens_details":{)"
         R"("cache_write_tokens_details":{"ttl_30m_tokens":0,"ttl_12h_tokens":null}}})",
         false, measured(100, 20)},
        {R"({"input_tokens":100,"output_tokens":20,"input_tokens_details":{"cache_write_tokens_details":[]}})", false,
         invalid},
        {R"({"input_tokens":100,"output_tokens":20,"input_tokens_details":{"cache_write_tokens":40,)"
         R"("cache_write_tokens_details":{"ttl_30m_tokens":"10","ttl_12h_tokens":30}}})",
         false, invalid},
        {R"({"input_tokens":20,"output_tokens":20,"input_tokens_details":{"cache_write_tokens":40,)"
         R"("cache_write_tokens_details":{"ttl_30m_tokens":10,"ttl_12h_tokens":30}}})",
         false, invalid},
        {R"({"input_tokens":100,"output_tokens":20,"input_tokens_details":{"cached_tokens":70,"cache_write_tokens":40,)"
         R"("cache_write_tokens_details":{"ttl_30m_tokens":10,"ttl_12h_tokens":30}}})",
         false, invalid},
        // Audio.
        {R"({"input_tokens":100,"output_tokens":20,"output_tokens_details":{"audio_tokens":0}})", false,
         measured(100, 20)},
        {R"({"input_tokens":100,"output_tokens":20,"output_tokens_details":{"audio_tokens":7}})", false, audio},
        {R"({"input_tokens":100,"output_tokens":20,"output_tokens_details":{"audio_tokens":"0"}})", false, audio},
        {R"({"input_tokens":100,"output_tokens":20,"output_tokens_details":{"audio_tokens":0.5}})", false, audio},
        {R"({"input_tokens":100,"output_tokens":20,"output_tokens_details":"ignored"})", false, measured(100, 20)},
        {R"({"input_tokens":100,"output_tokens":20,"input_tokens_details":{"audio_tokens":7}})", false, audio},
        {R"({"input_tokens":100,"output_tokens":20,"input_tokens_details":{"audio_tokens":null,"cached_tokens":5}})",
         false, measured(100, 20, 5)},
        {R"({"prompt_tokens":100,"completion_tokens":20,"completion_tokens_details":{"audio_tokens":3}})", true, audio},
        // Audio is checked before the cache counts are.
        {R"({"input_tokens":100,"output_tokens":20,"input_tokens_details":{"audio_tokens":1,"cached_tokens":"x"}})",
         false, audio},
    };
    for (const auto& testCase : cases) {
        // Left empty for a row whose key is absent. The text "null" is parsed and passed on as a
        // JSON null instead, and both routes must end in missingUsage.
        std::optional<DevelopmentJSONValue> usage;
        if (testCase.usage != nullptr) {
            usage = value(testCase.usage);
        }
        // A null pointer tells the decoder that the key was absent. Otherwise it points into the
        // local optional, which outlives the call.
        auto result = TessalOpenAIUsageDecoding::result(usage ? &*usage : nullptr, testCase.compatible);
        // The rows have no names, so the JSON text and the flag identify the one that failed.
        EXPECT_EQ(result, testCase.expected) << (testCase.usage ? testCase.usage : "(missing)")
                                             << " compatible=" << testCase.compatible << " got " << describe(result);
    }
}

// The requested model is always gpt-4o and compatible is false. The fields are checked one by one
// because a bad field does not spoil everything: an oversized id is dropped while the counts stay,
// but a bad tier costs the counts.
TEST(OpenAIUsageDecodingTest, BuildsObservations) {
    // Holds the key together with its value and no outer braces, so it can be joined into a larger
    // object. It has to be a std::string, since two plain literals cannot be added with +.
    const std::string usage = R"("usage":{"input_tokens":100,"output_tokens":20})";
    struct Case {
        const char* name;
        std::optional<std::string> response;
        // The requested speed. With fast, the response must name its service tier or the counts
        // are refused as invalidUsage; with standard, an absent or null tier is fine.
        TessalResponseSpeed speed;
        std::optional<std::string> responseID;
        // The model the response names, kept as sent with its date suffix, or the requested one
        // when the response names none or an empty one.
        std::string model;
        // Empty for an absent or null tier, and also for the malformed ones, 3 and "". Those two
        // turn the result invalid as well, even at standard speed.
        std::optional<std::string> tier;
        TessalOpenAIUsageResult result;
    };
    // One byte over the limit of 512. Such an id is dropped whole and not cut to fit, as a
    // shortened id would no longer match the real one.
    const std::string longID(513, 'r');
    const std::string maximalID(512, 'r');
    // A response that is absent or not an object counts as interrupted. The reason missingUsage is
    // kept for an object that did arrive but carries no usage, and its id is still reported.
    const std::vector<Case> cases = {
        {"no response", std::nullopt, TessalResponseSpeed::standard, std::nullopt, "gpt-4o", std::nullopt,
         unavailable(Unavailable::interrupted)},
        {"not an object", std::string("[1]"), TessalResponseSpeed::standard, std::nullopt, "gpt-4o", std::nullopt,
         unavailable(Unavailable::interrupted)},
        {"dated model", "{\"id\":\"resp_1\",\"model\":\"gpt-4o-2024-08-06\"," + usage + "}",
         TessalResponseSpeed::standard, "resp_1", "gpt-4o-2024-08-06", std::nullopt, measured(100, 20)},
        {"empty model keeps the requested one", "{\"model\":\"\"," + usage + "}", TessalResponseSpeed::standard,
         std::nullopt, "gpt-4o", std::nullopt, measured(100, 20)},
        {"fast without tier", "{" + usage + "}", TessalResponseSpeed::fast, std::nullopt, "gpt-4o", std::nullopt,
         unavailable(Unavailable::invalidUsage)},
        {"fast with tier", "{\"service_tier\":\"priority\"," + usage + "}", TessalResponseSpeed::fast, std::nullopt,
         "gpt-4o", "priority", measured(100, 20)},
        {"numeric tier", "{\"service_tier\":3," + usage + "}", TessalResponseSpeed::standard, std::nullopt, "gpt-4o",
         std::nullopt, unavailable(Unavailable::invalidUsage)},
        {"empty tier", "{\"service_tier\":\"\"," + usage + "}", TessalResponseSpeed::standard, std::nullopt, "gpt-4o",
         std::nullopt, unavailable(Unavailable::invalidUsage)},
        {"null tier", "{\"service_tier\":null," + usage + "}", TessalResponseSpeed::standard, std::nullopt, "gpt-4o",
         std::nullopt, measured(100, 20)},
        {"missing usage", std::string("{\"id\":\"r\"}"), TessalResponseSpeed::standard, "r", "gpt-4o", std::nullopt,
         unavailable(Unavailable::missingUsage)},
        {"long id dropped", "{\"id\":\"" + longID + "\"," + usage + "}", TessalResponseSpeed::standard, std::nullopt,
         "gpt-4o", std::nullopt, measured(100, 20)},
        {"512-byte id kept", "{\"id\":\"" + maximalID + "\"," + usage + "}", TessalResponseSpeed::standard, maximalID,
         "gpt-4o", std::nullopt, measured(100, 20)},
    };
    for (const auto& testCase : cases) {
        std::optional<DevelopmentJSONValue> response;
        if (testCase.response) {
            response = value(*testCase.response);
        }
        // Unlike result(), this call takes the optional itself, so an empty one stands for a reply
        // that never came.
        auto observation = TessalOpenAIUsageDecoding::observation(response, "gpt-4o", false, testCase.speed);
        EXPECT_EQ(observation.responseID, testCase.responseID) << testCase.name;
        EXPECT_EQ(observation.model, testCase.model) << testCase.name;
        EXPECT_EQ(observation.serviceTier, testCase.tier) << testCase.name;
        EXPECT_EQ(observation.result, testCase.result) << testCase.name << " got " << describe(observation.result);
    }
}

}  // namespace
}  // namespace tessal
