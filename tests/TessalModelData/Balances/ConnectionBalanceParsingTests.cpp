/*
 * Tests the parts of the balance code that need no network: exact decimals, the number check over
 * a JSON text, both providers' answers, endpoint classification and Retry-After values. They are
 * mainly tables of inputs with the expected value or refusal. The parts build on one strict view
 * of numbers, so a value too long or too large to hold exactly makes a whole provider answer
 * invalid instead of being rounded. The current time is passed in as a fixed date, which keeps
 * snapshots and deadlines comparable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelDomain/Connections/TessalConnectionBalanceError.h"
#include "TessalModelData/Balances/TessalConnectionBalanceClient.h"
#include "TessalModelData/Balances/TessalConnectionBalanceDecimal.h"
#include "TessalModelData/Balances/TessalConnectionBalancePolicy.h"
#include "TessalModelData/Balances/TessalConnectionBalanceRetryAdvice.h"

namespace tessal {
namespace {

using Kind = TessalConnectionBalanceError::Kind;

// Dereferences without a check, so it is meant for literals known to parse. Expected values are
// made with Decimal::parse directly and not with the stricter reader under test.
Decimal decimal(const char* text) { return *Decimal::parse(text); }

// The kind of the balance error thrown by `work`, or nullopt when it succeeded.
template <class Work>
std::optional<Kind> balanceFailure(Work&& work) {
    // Only balance errors are turned into a kind; another exception type passes through and fails
    // the test.
    try {
        work();
    } catch (const TessalConnectionBalanceError& error) {
        return error.kind();
    }
    return std::nullopt;
}

TEST(ConnectionBalanceDecimalTest, ReadsExactValuesOnly) {
    struct Case {
        std::string text;
        std::optional<std::string> value;  // nullopt: refused
    };
    // Accepted values come out in one plain form: trailing and leading zeros go, exponents are
    // written out (1.5E+3 gives 1500) and negative zero becomes 0. 38 significant digits are kept
    // exactly, while 39 are refused, never rounded. The grammar is narrow as well: no plus sign in
    // front, a digit on both sides of the point, no blanks.
    const std::vector<Case> cases = {
        {"110.00", "110"},
        {"0.10", "0.1"},
        {"1e-1", "0.1"},
        {"-0.050", "-0.05"},
        {"1.5E+3", "1500"},
        {"007", "7"},
        {"-0.0", "0"},
        {"12.5", "12.5"},
        {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
        {"0.12345678901234567890123456789012345678", "0.12345678901234567890123456789012345678"},
        {"123456789012345678901234567890123456789", std::nullopt},
        {"1.23456789012345678901234567890123456789", std::nullopt},
        {"1e513", std::nullopt},
        {"1.5e-600", std::nullopt},
        // Inside the written range but outside the decimal's.
        {"1e200", std::nullopt},
        {"1e-130", std::nullopt},
        {"1" + std::string(127, '0') + "1", std::nullopt},
        {"0." + std::string(126, '0'), "0"},           // 128 bytes
        {"0." + std::string(127, '0'), std::nullopt},  // 129 bytes
        {"+1", std::nullopt},
        {".5", std::nullopt},
        {"5.", std::nullopt},
        {"1,5", std::nullopt},
        {" 1", std::nullopt},
        {"NaN", std::nullopt},
        {"Infinity", std::nullopt},
        {"0x1A", std::nullopt},
        {"", std::nullopt},
        {"1.2.3", std::nullopt},
    };
    for (const auto& testCase : cases) {
        try {
            // Parsing either returns or throws, and both branches look at the expected value. A
            // row that should be refused but parses therefore fails just like the reverse.
            Decimal value = TessalConnectionBalanceDecimal::parse(testCase.text);
            ASSERT_TRUE(testCase.value) << testCase.text << " gave " << value.text();
            // Compares the text and not the number, so the plain form itself is part of what is
            // checked.
            EXPECT_EQ(value.text(), *testCase.value) << testCase.text;
        } catch (const TessalConnectionBalanceError& error) {
            EXPECT_FALSE(testCase.value) << testCase.text;
            EXPECT_EQ(error.kind(), Kind::invalidResponse);
        }
    }
}

TEST(ConnectionBalanceJSONNumbersTest, ChecksEveryNumberOutsideStrings) {
    // One digit more than the 38 that the decimal reader accepts.
    const std::string digits39 = "123456789012345678901234567890123456789";
    struct Case {
        std::string document;
        bool accepted;
    };
    // Numbers inside strings are skipped, so the scan has to follow escapes correctly. In "1.2.3
    // \" 1.2.3" the escaped quote does not end the string and the odd number stays hidden. In
    // "x\\" the backslash is itself escaped, the string ends there, and the 39 digits after it are
    // checked and refused.
    const std::vector<Case> cases = {
        {"", true},
        {R"({"a":1,"b":-2.5e3,"c":[0,1e-1]})", true},
        {R"({"a":")" + digits39 + R"("})", true},
        {R"({"a":"1.2.3 \" 1.2.3"})", true},
        {R"({"a":"\\","b":1})", true},
        {R"({"a":)" + digits39 + "}", false},
        {R"({"a":1.2.3})", false},
        {R"({"a":1e999})", false},
        {R"({"a":"x\\",)" + digits39 + "}", false},
        {R"([-])", false},
    };
    for (const auto& testCase : cases) {
        auto failure = balanceFailure([&] { TessalConnectionBalanceJSONNumbers::validate(testCase.document); });
        EXPECT_EQ(!failure.has_value(), testCase.accepted) << testCase.document;
    }
}

TEST(ConnectionBalanceSnapshotTest, ReadsDeepSeekAnswers) {
    const Date now = Date::fromUnixSeconds(1'800'000'000);
    // Total and granted are inserted as raw JSON, so the caller supplies the quotes. That lets one
    // row send a bare number: info("USD", "1") writes "total_balance":1 without quotes.
    auto info = [](const std::string& currency, const std::string& total, const std::string& granted = "\"0\"") {
        return R"({"currency":")" + currency + R"(","total_balance":)" + total + R"(,"granted_balance":)" + granted +
               R"(,"topped_up_balance":"1.00"})";
    };
    auto answer = [](const std::vector<std::string>& infos, const std::string& available = "true") {
        std::string joined;
        for (const auto& item : infos) {
            // Puts a comma before each entry except the first, so an empty list gives a valid
            // empty array.
            joined += (joined.empty() ? "" : ",") + item;
        }
        return R"({"is_available":)" + available + R"(,"balance_infos":[)" + joined + "]}";
    };

    // Only the total becomes the amount. The helper's granted 0 and topped-up 1.00 do not add up
    // to 110, and the answer is still accepted.
    auto one = TessalConnectionBalanceClient::snapshot(answer({info("CNY", "\"110.00\"")}),
                                                       TessalConnectionBalanceSupport::deepSeek, now);
    EXPECT_EQ(one,
              (TessalConnectionBalanceSnapshot{{{"CNY", decimal("110")}}, TessalConnectionBalanceScope::account, now}));

    // An is_available of false does not stop the balance from being read. Both currencies are kept
    // in the order given, and a negative total is a legitimate value.
    auto two =
        TessalConnectionBalanceClient::snapshot(answer({info("CNY", "\"3.5\""), info("USD", "\"-0.25\"")}, "false"),
                                                TessalConnectionBalanceSupport::deepSeek, now);
    EXPECT_EQ(two.amounts,
              (std::vector<TessalConnectionBalanceAmount>{{"CNY", decimal("3.5")}, {"USD", decimal("-0.25")}}));

    // An answer needs one or two entries, each CNY or USD in capitals and neither repeated. The
    // amounts must be strings holding readable numbers, and a bad granted_balance spoils the
    // answer although it is never shown. is_available must be present and a real boolean.
    const std::vector<std::string> unreadable = {
        answer({}),
        answer({info("USD", "\"1\""), info("USD", "\"2\"")}),
        answer({info("CNY", "\"1\""), info("USD", "\"2\""), info("EUR", "\"3\"")}),
        answer({info("EUR", "\"1\"")}),
        answer({info("usd", "\"1\"")}),
        answer({info("USD", "\"1\"", "\"n/a\"")}),
        answer({info("USD", "1")}),
        answer({info("USD", "\"1e999\"")}),
        R"({"balance_infos":[]})",
        R"({"is_available":"yes","balance_infos":[]})",
        R"({"is_available":true,"balance_infos":[{"currency":"USD","total_balance":"1"}]})",
        "not json",
        "",
    };
    for (const auto& body : unreadable) {
        EXPECT_EQ(balanceFailure([&] {
                      TessalConnectionBalanceClient::snapshot(body, TessalConnectionBalanceSupport::deepSeek, now);
                  }),
                  Kind::invalidResponse)
            << body;
    }
}

TEST(ConnectionBalanceSnapshotTest, ReadsOpenRouterAnswers) {
    const Date now = Date::fromUnixSeconds(1'800'000'000);
    auto read = [&](const std::string& body) {
        return TessalConnectionBalanceClient::snapshot(body, TessalConnectionBalanceSupport::openRouter, now);
    };
    // The answer names no currency, so the snapshot supplies USD. Other members such as label and
    // usage may be present without affecting the result.
    EXPECT_EQ(
        read(R"({"data":{"label":"k","limit_remaining":12.5,"usage":0}})"),
        (TessalConnectionBalanceSnapshot{{{"USD", decimal("12.5")}}, TessalConnectionBalanceScope::keyAllowance, now}));
    // Digits a double would lose are kept exactly.
    EXPECT_EQ(read(R"({"data":{"limit_remaining":0.12345678901234567890123456789}})").amounts.front().amount,
              decimal("0.12345678901234567890123456789"));
    // The same exactness holds for large whole numbers: these 30 digits are beyond what a double
    // can represent.
    EXPECT_EQ(read(R"({"data":{"limit_remaining":123456789012345678901234567890}})").amounts.front().amount,
              decimal("123456789012345678901234567890"));
    EXPECT_EQ(read(R"({"data":{"limit_remaining":-3}})").amounts.front().amount, decimal("-3"));
    // The value must be a direct member of data. A search for the first limit_remaining in the
    // text would find the nested 5 instead of 7.
    EXPECT_EQ(read(R"({"data":{"limits":{"limit_remaining":5},"limit_remaining":7}})").amounts.front().amount,
              decimal("7"));

    // An explicit null means that the key has no limit, which is reported as a kind of its own. A
    // missing member is merely an unreadable answer.
    EXPECT_EQ(balanceFailure([&] { read(R"({"data":{"limit_remaining":null}})"); }), Kind::noKeyLimit);
    // In the row with usage, limit_remaining itself is fine, but the 39-digit number beside it
    // still makes the answer invalid, as every number in the body is checked. The last row lacks
    // its final brace.
    for (const char* body : {
             R"({"data":{"limit":10}})",
             R"({"limit_remaining":10})",
             R"({"data":null})",
             R"({"data":{"limit_remaining":"12.5"}})",
             R"({"data":{"limit_remaining":12.5,"usage":1.23456789012345678901234567890123456789}})",
             R"({"data":{"limit_remaining":1e200}})",
             R"({"data":{"limit_remaining":12.5})",
         }) {
        EXPECT_EQ(balanceFailure([&] { read(body); }), Kind::invalidResponse) << body;
    }
}

TEST(ConnectionBalanceSupportTest, ClassifiesEndpoints) {
    using Support = TessalConnectionBalanceSupport;
    struct Case {
        const char* endpoint;
        ModelProviderKind kind;
        Support support;
    };
    const auto compatible = ModelProviderKind::openAICompatible;
    const std::vector<Case> cases = {
        {"https://api.deepseek.com/v1/", compatible, Support::deepSeek},
        {"https://api.deepseek.com:443/v1", compatible, Support::deepSeek},
        {"https://api.deepseek.com", compatible, Support::deepSeek},
        {"HTTPS://API.DEEPSEEK.COM/", compatible, Support::deepSeek},
        {"https://api.deepseek.com:8443/v1", compatible, Support::unsupported},
        {"http://api.deepseek.com/v1", compatible, Support::unsupported},
        {"https://api.deepseek.com/v1?x=1", compatible, Support::unsupported},
        {"https://api.deepseek.com/v1", ModelProviderKind::anthropic, Support::unsupported},
        {"https://api.deepseek.com/beta", compatible, Support::unsupported},
        {"https://openrouter.ai/api/v1", compatible, Support::openRouter},
        {"https://openrouter.ai/api/v1/", compatible, Support::openRouter},
        {"https://openrouter.ai/v1", compatible, Support::unsupported},
        {"https://api.openai.com/v1", compatible, Support::dashboardOnly},
        {"https://api.openai.com", compatible, Support::dashboardOnly},
        {"https://user@api.openai.com/v1", compatible, Support::unsupported},
        {"http://localhost:11434", ModelProviderKind::ollama, Support::local},
        {"http://localhost:11434", ModelProviderKind::anthropic, Support::local},
        {"https://[::1]:8080/v1", compatible, Support::local},
        {"http://127.0.0.1:8080/v1?q", compatible, Support::unsupported},
        {"  https://api.deepseek.com/v1\n", compatible, Support::deepSeek},
        {"https://api.deep\u0001seek.com/v1", compatible, Support::unsupported},
        {"", compatible, Support::unsupported},
        {"api.deepseek.com/v1", compatible, Support::unsupported},
        {"https://example.com/v1", compatible, Support::unsupported},
    };
    for (const auto& testCase : cases) {
        ModelConnectionProfile connection;
        connection.kind = testCase.kind;
        connection.endpoint = testCase.endpoint;
        EXPECT_EQ(TessalConnectionBalancePolicy::support(connection), testCase.support) << testCase.endpoint;
    }
    ModelConnectionProfile tooLong;
    // The 27 characters of the endpoint and 2,048 slashes make 2,075. A single trailing slash is
    // accepted in the table, but an endpoint of this length is not.
    tooLong.endpoint = "https://api.deepseek.com/v1" + std::string(2'048, '/');
    EXPECT_EQ(TessalConnectionBalancePolicy::support(tooLong), Support::unsupported);
}

TEST(ConnectionBalanceRetryAdviceTest, ReadsDelaysAndHTTPDates) {
    const Date now = Date::fromUnixSeconds(1'800'000'000);
    const Date october2015 = Date::fromUnixSeconds(1'445'412'480);  // 2015-10-21 07:28:00 GMT
    struct Case {
        std::optional<std::string> value;
        std::optional<Date> deadline;
    };
    // Spaces and tabs around a value are dropped, but a trailing line break is not. Seconds must
    // be whole and unsigned, and a number too large to use gives no deadline. For dates one exact
    // form counts: two-digit day, single spaces, exact case, GMT. The weekday must fit the date,
    // and the day must exist, so 29 February passes for 2020 but not for 2015. The two older HTTP
    // date forms are refused. From 21 October to 1 November is 950,400 seconds, or eleven days.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {" \t ", std::nullopt},
        {"120", now.addingSeconds(120)},
        {" 120\t", now.addingSeconds(120)},
        {"0", now},
        {"007", now.addingSeconds(7)},
        {"-5", std::nullopt},
        {"1.5", std::nullopt},
        {std::string(400, '9'), std::nullopt},
        {"soon", std::nullopt},
        {"Wed, 21 Oct 2015 07:28:00 GMT", october2015},
        {"  Wed, 21 Oct 2015 07:28:00 GMT ", october2015},
        {"Thu, 21 Oct 2015 07:28:00 GMT", std::nullopt},
        {"Wed, 21 oct 2015 07:28:00 GMT", std::nullopt},
        {"Wed, 21 Oct 2015  07:28:00 GMT", std::nullopt},
        {"Wed,  21 Oct 2015 07:28:00 GMT", std::nullopt},
        {"Wed, 21 Oct 2015 07:28:00 UTC", std::nullopt},
        {"Wednesday, 21-Oct-15 07:28:00 GMT", std::nullopt},
        {"Wed Oct 21 07:28:00 2015", std::nullopt},
        {"Sun, 1 Nov 2015 07:28:00 GMT", std::nullopt},
        {"Sun, 01 Nov 2015 07:28:00 GMT", Date::fromUnixSeconds(1'446'362'880)},
        {"Wed, 21 Oct 2015 24:00:00 GMT", std::nullopt},
        {"Sun, 29 Feb 2015 07:28:00 GMT", std::nullopt},
        {"Sat, 29 Feb 2020 00:00:00 GMT", Date::fromUnixSeconds(1'582'934'400)},
        {"Wed, 21 Oct 2015 07:28:00 GMT\n", std::nullopt},
    };
    for (const auto& testCase : cases) {
        // An empty optional stands for a response without the header. The view points into the
        // table row, which outlives the call.
        std::optional<std::string_view> value;
        if (testCase.value) {
            value = *testCase.value;
        }
        EXPECT_EQ(TessalConnectionBalanceRetryAdvice::deadline(value, now), testCase.deadline)
            << testCase.value.value_or("(none)");
    }
}

}  // namespace
}  // namespace tessal
