#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Platform/Json.h"
#include "TessalAutomation/ChromeBridge/ChromeBridgeTestSupport.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePolicy.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeRequest.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeResponse.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeSession.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeSignal.h"
#include "TessalAutomation/ChromeBridge/TessalChromeNativeManifest.h"

namespace tessal {
namespace {

using test::chrome::expectBridgeError;
using test::chrome::Kind;
using Policy = TessalChromeBridgePolicy;

const Date kNow = Date::fromUnixSeconds(1'700'000'000);

TessalChromeBridgeRequest requestFor(std::string method, TessalChromeBridgeArguments arguments = {}) {
    return TessalChromeBridgeRequest::make(std::move(method), std::move(arguments), kNow);
}

TessalChromeBridgeArguments tab(std::int64_t id) {
    TessalChromeBridgeArguments arguments;
    arguments.tabID = id;
    return arguments;
}

TessalChromeBridgeArguments element(std::optional<std::string> snapshot, std::optional<std::int64_t> element) {
    auto arguments = tab(3);
    arguments.snapshotID = std::move(snapshot);
    arguments.elementID = element;
    return arguments;
}

TessalChromeBridgeArguments navigation(std::optional<std::string> url) {
    auto arguments = tab(3);
    arguments.url = std::move(url);
    return arguments;
}

const std::string kSnapshot = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

std::string threeByteText(std::size_t characters) {
    std::string text;
    for (std::size_t i = 0; i < characters; ++i) text += "\xE2\x82\xAC";  // €
    return text;
}

struct RequestCase {
    const char* name;
    std::function<TessalChromeBridgeRequest()> make;
    bool accepted;
};

TEST(ChromeBridgeRequestTest, ValidationTable) {
    auto expiringIn = [](double milliseconds) {
        auto request = requestFor("tabs");
        request.expiresAt = kNow.unixSeconds() * 1000 + milliseconds;
        return request;
    };
    auto with = [](auto change) {
        auto request = requestFor("tabs");
        change(request);
        return request;
    };
    auto fill = [](std::optional<std::string> text) {
        auto arguments = element(kSnapshot, 4);
        arguments.text = std::move(text);
        return requestFor("fill", arguments);
    };
    const RequestCase cases[] = {
        {"fresh", [&] { return requestFor("tabs"); }, true},
        {"34,999 ms ahead", [&] { return expiringIn(34999); }, true},
        {"35,001 ms ahead", [&] { return expiringIn(35001); }, false},
        {"expires now", [&] { return expiringIn(0); }, false},
        {"expired", [&] { return expiringIn(-1); }, false},
        {"infinite", [&] { return expiringIn(std::numeric_limits<double>::infinity()); }, false},
        {"not a number", [&] { return expiringIn(std::nan("")); }, false},
        {"version 2", [&] { return with([](auto& r) { r.version = 2; }); }, false},
        {"unknown method", [&] { return requestFor("scroll"); }, false},
        {"method in other case", [&] { return requestFor("Tabs"); }, false},
        {"tabs with a tab", [&] { return requestFor("tabs", tab(9)); }, true},
        {"snapshot without tab", [&] { return requestFor("snapshot"); }, false},
        {"back without tab", [&] { return requestFor("back"); }, false},
        {"forward without tab", [&] { return requestFor("forward"); }, false},
        {"reload without tab", [&] { return requestFor("reload"); }, false},
        {"snapshot of tab 0", [&] { return requestFor("snapshot", tab(0)); }, true},
        {"tab -1", [&] { return requestFor("reload", tab(-1)); }, false},
        {"click", [&] { return requestFor("click", element(kSnapshot, 0)); }, true},
        {"click without snapshot", [&] { return requestFor("click", element(std::nullopt, 1)); }, false},
        {"click without element", [&] { return requestFor("click", element(kSnapshot, std::nullopt)); }, false},
        {"element -1", [&] { return requestFor("click", element(kSnapshot, -1)); }, false},
        {"snapshot not a UUID", [&] { return requestFor("click", element("snapshot-1", 1)); }, false},
        {"tabs with a bad snapshot", [&] { return with([](auto& r) { r.arguments.snapshotID = "nope"; }); }, false},
        {"fill with empty text", [&] { return fill(""); }, true},
        {"fill without text", [&] { return fill(std::nullopt); }, false},
        {"fill of 12,000 bytes", [&] { return fill(threeByteText(4000)); }, true},
        {"fill of 12,001 bytes", [&] { return fill(threeByteText(4000) + "a"); }, false},
        {"click with a text",
         [&] {
             auto arguments = element(kSnapshot, 2);
             arguments.text = "extra";
             return requestFor("click", arguments);
         },
         true},
        {"navigate", [&] { return requestFor("navigate", navigation("https://example.com/a?b=c")); }, true},
        {"navigate upper-case scheme", [&] { return requestFor("navigate", navigation("HTTP://example.com")); }, true},
        {"navigate without url", [&] { return requestFor("navigate", navigation(std::nullopt)); }, false},
        {"navigate ftp", [&] { return requestFor("navigate", navigation("ftp://example.com/")); }, false},
        {"navigate javascript", [&] { return requestFor("navigate", navigation("javascript:alert(1)")); }, false},
        {"navigate without host", [&] { return requestFor("navigate", navigation("http:///path")); }, false},
        {"navigate relative", [&] { return requestFor("navigate", navigation("//example.com/")); }, false},
        {"navigate with user", [&] { return requestFor("navigate", navigation("https://me@example.com/")); }, false},
        {"navigate with password", [&] { return requestFor("navigate", navigation("https://me:secret@example.com/")); },
         false},
        {"navigate with space", [&] { return requestFor("navigate", navigation("https://example.com/a b")); }, false},
        {"navigate with zero-width space",
         [&] { return requestFor("navigate", navigation("https://exa\xE2\x80\x8Bmple.com/")); }, false},
        {"navigate with tab", [&] { return requestFor("navigate", navigation("https://example.com/\t")); }, false},
        {"url of 8,192 bytes",
         [&] { return requestFor("navigate", navigation("https://example.com/" + std::string(8192 - 20, 'a'))); },
         true},
        {"url of 8,193 bytes",
         [&] { return requestFor("navigate", navigation("https://example.com/" + std::string(8193 - 20, 'a'))); },
         false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto request = row.make();
        if (row.accepted) {
            EXPECT_NO_THROW(request.validate(kNow));
        } else {
            expectBridgeError(Kind::invalidMessage, [&] { request.validate(kNow); });
        }
    }
}

TEST(ChromeBridgeRequestTest, FreshRequestExpiresAfterThirtySeconds) {
    auto request = TessalChromeBridgeRequest::make("tabs", {});
    EXPECT_NO_THROW(request.validate(Date::now()));
    EXPECT_EQ(request.version, 1);
    expectBridgeError(Kind::invalidMessage, [&] { request.validate(Date::now().addingSeconds(31)); });
    EXPECT_NE(TessalChromeBridgeRequest::make("tabs", {}).id, request.id);
}

TEST(ChromeBridgeRequestTest, RoundTripsAndWritesOnlyPresentArguments) {
    auto request = requestFor("fill", element(kSnapshot, 7));
    request.arguments.text = "héllo";
    const std::string bytes = Policy::encode(request);
    EXPECT_EQ(Policy::decode<TessalChromeBridgeRequest>(bytes), request);
    EXPECT_NE(bytes.find("\"id\":\"" + request.id.text() + "\""), std::string::npos);

    Json arguments;
    to_json(arguments, tab(5));
    EXPECT_EQ(json::writeCompact(arguments), R"({"tabID":5})");
}

struct DecodingCase {
    const char* name;
    std::string json;
    std::string path;
};

TEST(ChromeBridgeRequestTest, DecodingFailuresNameTheKey) {
    const std::string id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    const DecodingCase cases[] = {
        {"missing method", R"({"version":1,"id":")" + id + R"(","arguments":{},"expiresAt":1})", "method"},
        {"bad id", R"({"version":1,"id":"x","method":"tabs","arguments":{},"expiresAt":1})", "id"},
        {"tab as text", R"({"version":1,"id":")" + id + R"(","method":"tabs","arguments":{"tabID":"1"},"expiresAt":1})",
         "arguments.tabID"},
        {"arguments not an object",
         R"({"version":1,"id":")" + id + R"(","method":"tabs","arguments":[],"expiresAt":1})", "arguments"},
        {"fractional version", R"({"version":1.5,"id":")" + id + R"(","method":"tabs","arguments":{},"expiresAt":1})",
         "version"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        try {
            Policy::decode<TessalChromeBridgeRequest>(row.json);
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.path(), row.path);
        }
    }
    // A lower-case identifier reads; it is written upper-case.
    std::string lower = id;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto request = Policy::decode<TessalChromeBridgeRequest>(
        R"({"version":1,"id":")" + lower + R"(","method":"tabs","arguments":{},"expiresAt":1,"extra":true})");
    EXPECT_EQ(request.id.text(), id);
    EXPECT_THROW(Policy::decode<TessalChromeBridgeRequest>("{"), DecodingError);
}

struct ResponseCase {
    const char* name;
    bool ok;
    std::optional<std::string> error;
    std::int64_t version;
    bool accepted;
};

TEST(ChromeBridgeResponseTest, ValidationTable) {
    const ResponseCase cases[] = {
        {"succeeded", true, std::nullopt, 1, true},
        {"succeeded with an error", true, "oops", 1, false},
        {"failed without error", false, std::nullopt, 1, false},
        {"failed with empty error", false, "", 1, false},
        {"failed with 8,192 bytes", false, std::string(8192, 'e'), 1, true},
        {"failed with 8,193 bytes", false, std::string(8193, 'e'), 1, false},
        {"version 2", true, std::nullopt, 2, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        TessalChromeBridgeResponse response;
        response.version = row.version;
        response.id = Uuid::random();
        response.ok = row.ok;
        response.error = row.error;
        response.result = TessalChromeJSONValue::string("kept");
        if (row.accepted) {
            EXPECT_NO_THROW(response.validate());
        } else {
            expectBridgeError(Kind::invalidMessage, [&] { response.validate(); });
        }
    }
}

TEST(ChromeBridgeResponseTest, ResultKeepsEveryJSONKind) {
    const std::string id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    auto response = Policy::decode<TessalChromeBridgeResponse>(
        R"({"version":1,"id":")" + id + R"(","ok":true,"result":{"b":[true,1,"1",null,2.5,{"x":{}}],"a":-0.25}})");
    ASSERT_TRUE(response.result);
    const auto* members = response.result->objectValue();
    ASSERT_NE(members, nullptr);
    const auto& list = *members->at("b").arrayValue();
    ASSERT_EQ(list.size(), 6u);
    EXPECT_EQ(list[0].kind(), TessalChromeJSONValue::Kind::boolean);
    EXPECT_EQ(list[1].kind(), TessalChromeJSONValue::Kind::number);
    EXPECT_EQ(list[2].kind(), TessalChromeJSONValue::Kind::string);
    EXPECT_EQ(list[3].kind(), TessalChromeJSONValue::Kind::null);
    EXPECT_EQ(*list[4].numberValue(), 2.5);
    EXPECT_EQ(list[5].objectValue()->at("x").kind(), TessalChromeJSONValue::Kind::object);

    // Written and read back it is equal, members compared whatever their order.
    EXPECT_EQ(Policy::decode<TessalChromeBridgeResponse>(Policy::encode(response)), response);
    auto reordered = Policy::decode<TessalChromeBridgeResponse>(
        R"({"ok":true,"id":")" + id + R"(","version":1,"result":{"a":-0.25,"b":[true,1.0,"1",null,2.5,{"x":{}}]}})");
    EXPECT_EQ(reordered, response);
    EXPECT_EQ(response.encodedJSON(), Policy::encode(response));
}

TEST(ChromeBridgePolicyTest, SizeLimitsOnBothSides) {
    expectBridgeError(Kind::invalidMessage, [] { Policy::decode<TessalChromeBridgeSignal>(""); });
    expectBridgeError(Kind::invalidMessage, [] { Policy::decode<TessalChromeBridgeSignal>(std::string(524289, ' ')); });

    // A record of exactly 524,288 bytes reads.
    const std::string head = R"({"version":1,"type":")";
    const std::string tail = R"("})";
    const std::string exact = head + std::string(524288 - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(exact.size(), 524288u);
    EXPECT_EQ(Policy::decode<TessalChromeBridgeSignal>(exact).type->size(), exact.size() - head.size() - tail.size());

    TessalChromeBridgeResponse response;
    response.id = Uuid::random();
    response.ok = true;
    response.result = TessalChromeJSONValue::string("");
    const std::size_t base = Policy::encode(response).size();
    response.result = TessalChromeJSONValue::string(std::string(524288 - base, 'r'));
    EXPECT_EQ(Policy::encode(response).size(), 524288u);
    response.result = TessalChromeJSONValue::string(std::string(524289 - base, 'r'));
    expectBridgeError(Kind::invalidMessage, [&] { Policy::encode(response); });
    EXPECT_EQ(response.encodedJSON().size(), 524289u);  // the tools' text has no cap
}

TEST(ChromeBridgePolicyTest, MethodsAreTheEightNames) {
    EXPECT_EQ(Policy::methods(), (std::set<std::string, std::less<>>{"tabs", "snapshot", "click", "fill", "navigate",
                                                                     "back", "forward", "reload"}));
}

TEST(ChromeBridgeSessionTest, Liveness) {
    const TessalChromeBridgeSession session{Uuid::random(), "abcdefghijklmnopabcdefghijklmnop", kNow};
    struct Case {
        const char* name;
        double ageSeconds;
        std::string extensionID;
        bool live;
    };
    const Case cases[] = {
        {"just now", 0, session.extensionID, true},       {"14.999 s", 14.999, session.extensionID, true},
        {"15.001 s", 15.001, session.extensionID, false}, {"in the future", -0.001, session.extensionID, false},
        {"31 letters", 1, std::string(31, 'a'), false},   {"33 letters", 1, std::string(33, 'a'), false},
        {"a q", 1, "q" + std::string(31, 'a'), false},    {"upper case", 1, "A" + std::string(31, 'a'), false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto candidate = session;
        candidate.extensionID = row.extensionID;
        EXPECT_EQ(candidate.isLive(kNow.addingSeconds(row.ageSeconds)), row.live);
    }
}

TEST(ChromeBridgeSessionTest, UpdatedAtIsMillisecondsSince1970) {
    const TessalChromeBridgeSession session{Uuid::random(), "abcdefghijklmnopabcdefghijklmnop",
                                            Date::fromUnixSeconds(1'700'000'000.25)};
    const std::string bytes = Policy::encode(session);
    EXPECT_NE(bytes.find("\"updatedAt\":1700000000250"), std::string::npos) << bytes;
    auto read = Policy::decode<TessalChromeBridgeSession>(bytes);
    EXPECT_NEAR(read.updatedAt.unixSeconds(), 1'700'000'000.25, 1e-4);
    EXPECT_EQ(read.id, session.id);
}

TEST(ChromeBridgeSignalTest, OptionalFieldsAreLeftOut) {
    TessalChromeBridgeSignal signal;
    EXPECT_EQ(Policy::encode(signal), R"({"version":1})");
    signal.type = "cancel";
    signal.id = Uuid::random();
    EXPECT_EQ(Policy::decode<TessalChromeBridgeSignal>(Policy::encode(signal)), signal);
    EXPECT_FALSE(Policy::decode<TessalChromeBridgeSignal>(R"({"version":1,"type":null,"id":null})").type);
}

}  // namespace
}  // namespace tessal
