/*
 * Tests the json helpers from both sides: the compact writer with its byte counts, the strict
 * readers with the key paths in their errors, the strict parser, and base64. Writer and counter
 * are held against each other, so a change to escaping or number format has to reach both. The
 * path tests run through a small record whose from_json is called by decode, decodeArray and the
 * member helpers. The base64 and escaping tests place a special byte at many offsets, because the
 * code under test works in blocks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Platform/JsonCoding.h"

using namespace tessal;

namespace {

// A record with the codec shape of Platform/Json.h, for the path tests below.
struct JsonTestPoint {
    std::int64_t x = 0;
};

// Checking for an object first makes a wrong type fail at the record itself: an array under p is
// reported at p and not at p.x.
void from_json(const Json& json, JsonTestPoint& point) {
    json::requireObject(json);
    point.x = json::requiredInt(json, "x");
}

}  // namespace

TEST(JsonCompactWriter, WritesIntegralDoublesAsIntegersAndEscapesSlash) {
    Json value = Json::object();
    value["b"] = 3.0;
    value["a"] = 0.5;
    value["path"] = "a/b";
    // -2.0 loses its fraction inside an array too, while true and null stay apart from numbers.
    value["list"] = Json::array({1, -2.0, true, nullptr});
    EXPECT_EQ(json::writeCompact(value), R"({"b":3,"a":0.5,"path":"a\/b","list":[1,-2,true,null]})");
    EXPECT_EQ(json::writeCompactSorted(value), R"({"a":0.5,"b":3,"list":[1,-2,true,null],"path":"a\/b"})");
    // One count serves both outputs, as sorting moves members without changing their number of
    // bytes.
    EXPECT_EQ(json::compactByteCount(value), json::writeCompact(value).size());
}

TEST(JsonCompactWriter, EscapesControlCharactersAndKeepsUnicode) {
    Json value = std::string("q\"\\\n\t\x01 é");
    EXPECT_EQ(json::writeCompact(value), "\"q\\\"\\\\\\n\\t\\u0001 é\"");
}

TEST(JsonCompactWriter, ShortestRoundTripForFractions) {
    EXPECT_EQ(json::writeCompact(Json(0.1)), "0.1");
    // The exponent is written with at least two digits, hence 1e-07.
    EXPECT_EQ(json::writeCompact(Json(1e-7)), "1e-07");
}

TEST(JsonCompactWriter, CountsExactlyTheBytesItWrites) {
    // The explicit lengths keep control bytes and the NUL as data. The last entry is not UTF-8:
    // the compact writer takes it without throwing, and the count must still match.
    const std::string strings[] = {
        "",
        "plain",
        "a/b//",
        "q\"\\",
        std::string("\b\f\n\r\t\x01\x1f\x7f", 8),
        std::string(1, '\0'),
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
        "\xFF\xFE not UTF-8",
    };
    for (const std::string& text : strings) {
        EXPECT_EQ(json::compactStringByteCount(text), json::writeCompact(Json(text)).size()) << text;
        EXPECT_EQ(json::compactByteCount(Json(text)), json::writeCompact(Json(text)).size()) << text;
    }
    // The doubles sit at the edges of the integer form: -2^63 fits a signed 64-bit integer and
    // 2^63 does not, while 9007199254740993.0 is already rounded to 9007199254740992 by the
    // compiler. Infinity has no JSON number, so here only the agreement of count and output is
    // checked.
    const Json values[] = {
        Json(3.0),
        Json(-0.0),
        Json(0.1),
        Json(1e300),
        Json(-9223372036854775808.0),
        Json(9223372036854775808.0),
        Json(9007199254740993.0),
        Json(std::numeric_limits<double>::infinity()),
        Json(std::int64_t{-42}),
        Json(std::numeric_limits<std::uint64_t>::max()),
        Json(true),
        Json(false),
        Json(nullptr),
        Json::array(),
        Json::object(),
        json::parse(R"({"a/b":[1,2.5,{"c":"\u00e9\n"}],"":{},"d":[[],[null]]})"),
    };
    for (const Json& value : values) {
        EXPECT_EQ(json::compactByteCount(value), json::writeCompact(value).size()) << json::writeCompact(value);
    }
}

TEST(JsonStrictReaders, TypesAreNeverConverted) {
    // Whole is a question of value and not of spelling: 4.0 reads as the integer 4 and 2.5 is
    // refused. In the other direction the integer 3 may be read as a double.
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
    // An optional read forgives null and absence only; a value of the wrong type still throws.
    EXPECT_THROW(json::optionalInt(object, "text"), DecodingError);
    // For a required member, null is an error just as a wrong type is.
    EXPECT_THROW(json::requiredString(object, "nothing"), DecodingError);
}

TEST(JsonStrictReaders, ErrorsNameTheKeyPath) {
    auto object = json::parse(R"({"inner":{"value":"x"}})");
    try {
        // The last argument is the path of the enclosing object, to which the reader adds the key.
        // A wrong type and a missing key give the same form of path.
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

TEST(JsonStrictReaders, PlatformValueTypes) {
    // The reference date is the start of 2001 in UTC, so 60 seconds and 00:01:00 on that day are
    // the same moment in the two codings.
    auto object = json::parse(
        R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","at":"2001-01-01T00:01:00Z","seconds":60,"bytes":"aGk=","names":["a","b"]})");
    // The identifier is read in lower case and written back in upper case.
    EXPECT_EQ(json::requiredUuid(object, "id").text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(json::optionalUuid(object, "absent"), std::nullopt);
    EXPECT_EQ(json::asDate(object["at"], "at", JsonDateCoding::iso8601), Date::fromReferenceSeconds(60));
    EXPECT_EQ(json::asDate(object["seconds"], "seconds", JsonDateCoding::referenceSeconds),
              Date::fromReferenceSeconds(60));
    EXPECT_EQ(json::dateJson(Date::fromReferenceSeconds(60), JsonDateCoding::iso8601), "2001-01-01T00:01:00Z");
    EXPECT_EQ(json::dateJson(Date::fromReferenceSeconds(60), JsonDateCoding::referenceSeconds), 60.0);
    EXPECT_EQ(json::asBytes(object["bytes"]), "hi");
    EXPECT_EQ(json::asStringArray(object["names"]), (std::vector<std::string>{"a", "b"}));
}

// One failing read and the path its error must carry. The name becomes part of the test's name, so
// it has to be unique and made of letters and digits.
struct JsonPathCase {
    const char* name;
    std::function<void()> read;
    const char* path;
};

// Adds nothing to the base class; it only gives the parameterized test its suite name.
class JsonFailurePath : public ::testing::TestWithParam<JsonPathCase> {};

TEST_P(JsonFailurePath, NamesTheWholeKeyPath) {
    try {
        GetParam().read();
        // Reached only when the read returns normally, which counts as a failure.
        FAIL() << "read";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.path(), GetParam().path) << error.what();
    }
}

// The cases cover the ways a path grows. A key is joined with a dot, as in outer.count, and an
// index without one: the innermost failure of nestedElement has an empty path, insideElement makes
// it [1], and inside puts outer in front, giving outer[1]. A failure within a decoded record keeps
// its own key after the index: the second point lacks x, so it ends as points[1].x. The lambda at
// the end names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonFailurePath,
    ::testing::Values(
        JsonPathCase{"uuidText", [] { json::requiredUuid(json::parse(R"({"id":"x"})"), "id", "outer"); }, "outer.id"},
        JsonPathCase{"isoDate", [] { json::asDate(Json("yesterday"), "at", JsonDateCoding::iso8601); }, "at"},
        JsonPathCase{"secondsDate", [] { json::asDate(Json("60"), "at", JsonDateCoding::referenceSeconds); }, "at"},
        JsonPathCase{"base64", [] { json::asBytes(Json("@@"), "data"); }, "data"},
        JsonPathCase{"stringElement", [] { json::asStringArray(json::parse(R"(["a",1])"), "names"); }, "names[1]"},
        JsonPathCase{"inside", [] { json::inside("outer", [] { json::requiredInt(Json::object(), "count"); }); },
                     "outer.count"},
        JsonPathCase{"insideElement", [] { json::insideElement("list", 2, [] { json::asInt(Json("x")); }); },
                     "list[2]"},
        JsonPathCase{"nestedElement",
                     [] { json::inside("outer", [] { json::insideElement({}, 1, [] { json::fail({}, "no"); }); }); },
                     "outer[1]"},
        JsonPathCase{"arrayElement",
                     [] { json::decodeArray<JsonTestPoint>(json::parse(R"([{"x":1},{"y":2}])"), "points"); },
                     "points[1].x"},
        JsonPathCase{"memberValue", [] { json::requiredMember<JsonTestPoint>(json::parse(R"({"p":{"x":"a"}})"), "p"); },
                     "p.x"},
        JsonPathCase{"missingMember", [] { json::requiredMember<JsonTestPoint>(Json::object(), "p"); }, "p"},
        JsonPathCase{"optionalMember", [] { json::optionalMember<JsonTestPoint>(json::parse(R"({"p":[]})"), "p"); },
                     "p"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JsonStrictReaders, FailureTextNamesKeyAndPath) {
    try {
        json::decodeArray<JsonTestPoint>(json::parse(R"([{"y":2}])"), "points");
        FAIL();
    } catch (const DecodingError& error) {
        // what() is the reason followed by the path in parentheses, while reason() leaves the path
        // out.
        EXPECT_STREQ(error.what(), "The key \"x\" is missing. (at points[0].x)");
        EXPECT_EQ(error.reason(), "The key \"x\" is missing.");
    }
    // Null counts as no record here, so from_json's demand for an object does not come into play.
    EXPECT_EQ(json::optionalMember<JsonTestPoint>(json::parse(R"({"p":null})"), "p").has_value(), false);
    EXPECT_EQ(json::decode<JsonTestPoint>(json::parse(R"({"x":4.0})")).x, 4);
}

TEST(JsonParse, RejectsMalformedAndInvalidUtf8) {
    EXPECT_THROW(json::parse("{"), DecodingError);
    EXPECT_THROW(json::parse("\"\xff\""), DecodingError);
    EXPECT_NO_THROW(json::parse("[]"));
    // Nothing but whitespace may follow the document; a NUL byte is no end of text.
    EXPECT_NO_THROW(json::parse("[] \n\t\r"));
    for (const std::string& text : {std::string("[]\0", 3), std::string("[]\0{}", 5), std::string("[] \0 ", 5),
                                    std::string("{\"a\":\0}", 7), std::string("\0[]", 3)})
        EXPECT_THROW(json::parse(text), DecodingError) << text.size();
}

TEST(JsonParse, KeepsKeyOrder) {
    auto value = json::parse(R"({"z":1,"a":2})");
    EXPECT_EQ(json::writeCompact(value), R"({"z":1,"a":2})");
}

TEST(Base64, LongTextsDecodeAndRefuseAnywhere) {
    std::string bytes;
    // 37 is odd, so the first 256 bytes run through every byte value once. There are 293 bytes in
    // total.
    for (int index = 0; index < 3 * 97 + 2; ++index) bytes.push_back(static_cast<char>(index * 37 + index / 256));
    // 293, 292 and 291 bytes leave remainders of 2, 1 and 0 when divided by three, so the text
    // ends in one padding sign, in two, and in none.
    for (std::size_t size : {bytes.size(), bytes.size() - 1, bytes.size() - 2, std::size_t{36}, std::size_t{33}}) {
        const std::string part = bytes.substr(0, size);
        EXPECT_EQ(json::base64Decode(json::base64Encode(part)), part) << size;
    }
    const std::string text = json::base64Encode(bytes);
    // Every place but the last group, whose padding forms the short tests cover.
    for (std::size_t place = 0; place + 4 < text.size(); ++place) {
        // Several of these are the direct neighbours of the alphabet's ranges in ASCII: * comes
        // before +, : after 9, @ before A, [ after Z, ` before a and { after z. A range check that
        // is off by one would let one of them through.
        for (char bad : {'*', '=', '\x80', '\0', ':', '@', '[', '`', '{'}) {
            std::string broken = text;
            broken[place] = bad;
            EXPECT_EQ(json::base64Decode(broken), std::nullopt) << place << " " << int(bad);
        }
    }
}

TEST(Base64, StringWriterGivesTheEncodedTextAsTheWriterEscapesIt) {
    // Bytes whose text has '/' now and then, runs of it (0xff), and sizes around the
    // writer's blocks of 24 and 768 bytes.
    std::string bytes;
    // A fixed start value makes the bytes the same on each run. The unsigned arithmetic wraps at
    // 2^32, and the top byte is used because the low bits of such a generator repeat quickly.
    std::uint32_t state = 12345;
    for (int index = 0; index < 3 * 768 + 70; ++index) {
        state = state * 1103515245u + 12345u;
        // Seven bytes of 0xff in a row contain at least one whole group of three, which encodes as
        // four slashes. The runs start 97 bytes apart, one more than a multiple of 24, so they
        // shift by a byte against the blocks.
        bytes.push_back(index % 97 < 7 ? '\xff' : static_cast<char>(state >> 24));
    }
    // Every size up to 100 is tried, then steps of 37, the last being 2357 bytes, which is past
    // three blocks of 768.
    for (std::size_t size = 0; size <= bytes.size(); size += size < 100 ? 1 : 37) {
        SCOPED_TRACE(size);
        const std::string part = bytes.substr(0, size);
        // Both strings start with an x, so a writer that replaced the text instead of appending to
        // it would fail. The expected side encodes and escapes in two separate steps.
        std::string expected = "x";
        json::appendString(expected, json::base64Encode(part));
        std::string out = "x";
        json::appendBase64String(out, part);
        EXPECT_EQ(out, expected);
    }
}

TEST(JsonWriter, EscapesAtEveryPlaceOfALongText) {
    struct Escape {
        char byte;
        std::string written;
    };
    const Escape escapes[] = {{'"', "\\\""}, {'\\', "\\\\"},      {'/', "\\/"},
                              {'\n', "\\n"}, {'\x01', "\\u0001"}, {'\x1f', "\\u001f"}};
    // Plain bytes around it, high and DEL bytes among them, which stay as they are.
    // Long enough for an escape in each of the writer's steps of sixteen, eight and one.
    const std::string plain = "ab\xc3\xa9\x7f cdefghij\xffklmnopqrstuvwxyz0123456789ABCDEF";
    for (const Escape& escape : escapes) {
        // The upper bound is inclusive, so the escape also lands after the last plain byte, right
        // before the closing quote.
        for (std::size_t place = 0; place <= plain.size(); ++place) {
            SCOPED_TRACE(std::to_string(place) + " " + escape.written);
            std::string text = plain;
            text.insert(place, 1, escape.byte);
            std::string out = "x";
            json::appendString(out, text);
            EXPECT_EQ(out, "x\"" + plain.substr(0, place) + escape.written + plain.substr(place) + "\"");
            // The first character of out is the x put there beforehand; the rest must equal what
            // the whole-document writer gives.
            EXPECT_EQ(json::writeCompact(Json(text)), out.substr(1));
        }
    }
}

TEST(Base64, RoundTripsAndRejectsBadInput) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // The last case works out as follows: 00 FF 10 splits into the six-bit values 0, 15, 60 and
    // 16, which are A, P, 8 and Q.
    for (const auto& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                          Case{std::string("\0\xff\x10", 3), "AP8Q"}}) {
        EXPECT_EQ(json::base64Encode(c.bytes), c.text);
        EXPECT_EQ(json::base64Decode(c.text), c.bytes);
    }
    // Refused are a length that is no multiple of four (Zg=), a group with a single character,
    // which holds only six bits (Z===), padding followed by more text (Zg==Zg==, Zg=a), and a
    // foreign character in a middle group.
    for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9*", "=Zm9", "Zg=a", "====", "Zm9vZm9*Zm9v", "Zm9v=m9v"}) {
        EXPECT_EQ(json::base64Decode(bad), std::nullopt) << bad;
    }
}
