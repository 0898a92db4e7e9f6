#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Json.h"

using namespace tessal;

TEST(JsonCompactWriter, WritesIntegralDoublesAsIntegersAndEscapesSlash) {
    Json value = Json::object();
    value["b"] = 3.0;
    value["a"] = 0.5;
    value["path"] = "a/b";
    value["list"] = Json::array({1, -2.0, true, nullptr});
    EXPECT_EQ(json::writeCompact(value), R"({"b":3,"a":0.5,"path":"a\/b","list":[1,-2,true,null]})");
    EXPECT_EQ(json::writeCompactSorted(value), R"({"a":0.5,"b":3,"list":[1,-2,true,null],"path":"a\/b"})");
    EXPECT_EQ(json::compactByteCount(value), json::writeCompact(value).size());
}

TEST(JsonCompactWriter, EscapesControlCharactersAndKeepsUnicode) {
    Json value = std::string("q\"\\\n\t\x01 é");
    EXPECT_EQ(json::writeCompact(value), "\"q\\\"\\\\\\n\\t\\u0001 é\"");
}

TEST(JsonCompactWriter, ShortestRoundTripForFractions) {
    EXPECT_EQ(json::writeCompact(Json(0.1)), "0.1");
    EXPECT_EQ(json::writeCompact(Json(1e-7)), "1e-07");
}

TEST(JsonStrictReaders, TypesAreNeverConverted) {
    auto object = json::parse(R"({"flag":true,"count":3,"whole":4.0,"half":2.5,"text":"x","nothing":null})");
    EXPECT_TRUE(json::requiredBool(object, "flag"));
    EXPECT_EQ(json::requiredInt(object, "count"), 3);
    EXPECT_EQ(json::requiredInt(object, "whole"), 4);
    EXPECT_DOUBLE_EQ(json::requiredDouble(object, "count"), 3.0);
    EXPECT_EQ(json::optionalString(object, "nothing"), std::nullopt);
    EXPECT_EQ(json::optionalString(object, "absent"), std::nullopt);
    EXPECT_THROW(json::requiredInt(object, "flag"), DecodingError);
    EXPECT_THROW(json::requiredBool(object, "count"), DecodingError);
    EXPECT_THROW(json::requiredInt(object, "half"), DecodingError);
    EXPECT_THROW(json::requiredString(object, "count"), DecodingError);
    EXPECT_THROW(json::optionalInt(object, "text"), DecodingError);
    EXPECT_THROW(json::requiredString(object, "nothing"), DecodingError);
}

TEST(JsonStrictReaders, ErrorsNameTheKeyPath) {
    auto object = json::parse(R"({"inner":{"value":"x"}})");
    try {
        json::requiredInt(object["inner"], "value", "outer.inner");
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.path(), "outer.inner.value");
    }
    try {
        json::requiredInt(object["inner"], "missing", "outer.inner");
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.path(), "outer.inner.missing");
    }
    EXPECT_EQ(json::indexPath("entries", 3), "entries[3]");
}

TEST(JsonParse, RejectsMalformedAndInvalidUtf8) {
    EXPECT_THROW(json::parse("{"), DecodingError);
    EXPECT_THROW(json::parse("\"\xff\""), DecodingError);
    EXPECT_NO_THROW(json::parse("[]"));
}

TEST(JsonParse, KeepsKeyOrder) {
    auto value = json::parse(R"({"z":1,"a":2})");
    EXPECT_EQ(json::writeCompact(value), R"({"z":1,"a":2})");
}

TEST(Base64, RoundTripsAndRejectsBadInput) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    for (const auto& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                          Case{std::string("\0\xff\x10", 3), "AP8Q"}}) {
        EXPECT_EQ(json::base64Encode(c.bytes), c.text);
        EXPECT_EQ(json::base64Decode(c.text), c.bytes);
    }
    for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9*", "=Zm9"}) {
        EXPECT_EQ(json::base64Decode(bad), std::nullopt) << bad;
    }
}
