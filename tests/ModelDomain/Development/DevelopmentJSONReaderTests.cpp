/*
 * Holds the development JSON code to the results of the generic JSON tree, which serves as the
 * reference for accepted values, refused input and written length. Direct parsing and conversion
 * from the fast reader's view are each run on the same text as the tree decoder and compared with
 * it. A recording visitor then shows which parts of a document are built, entered or passed over,
 * and what happens when a build outgrows its byte limit. Nesting depth and repeated keys come up
 * throughout, since readers can easily differ there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentJSONReader.h"
#include "Platform/JsonCoding.h"
#include "Platform/JsonReader.h"

namespace tessal {
namespace {

using Value = DevelopmentJSONValue;

// The reference path: parse the text into a tree first, then decode that tree.
Value decoded(const std::string& text) { return json::decode<Value>(json::parse(text)); }

// Wraps `inner` in `levels` arrays. With nothing inside, the innermost array is empty, so
// nested(2) gives [[]].
std::string nested(std::size_t levels, const std::string& inner = "") {
    return std::string(levels, '[') + inner + std::string(levels, ']');
}

TEST(DevelopmentJSONByteCount, EqualsTheCompactEncoding) {
    const std::vector<Value> values = {
        Value::string("a/b\\c\"d"),
        Value::string(std::string("\b\f\n\r\t\x01\x1f\x7f\0", 9)),
        Value::string("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"),
        Value::string("\xFF not UTF-8"),
        Value(3.0),
        Value(-0.0),
        Value(0.1),
        Value(1e-7),
        Value(1e300),
        Value(-9223372036854775808.0),
        Value(9223372036854775808.0),
        Value(9007199254740993.0),
        Value(std::numeric_limits<double>::infinity()),
        Value(std::nan("")),
        Value(true),
        Value(false),
        Value(),
        Value(DevelopmentJSONObject{}),
        Value(DevelopmentJSONArray{}),
        decoded(R"({"url":"https:\/\/example.com/a","list":[1,2.5,-3,{"é":"\u0000\n"}],"":{},"e":[[],[null]]})"),
        decoded(R"([1e2, 18446744073709551615, -12345678901234567890, 0.30000000000000004])"),
    };
    // The count is compared with the length of what the writer really produces, so a change to
    // escaping or number formatting in one of them fails here. Objects also go through the
    // overload that takes the object itself.
    for (const Value& value : values) {
        const std::string written = json::writeCompact(Json(value));
        EXPECT_EQ(compactByteCount(value), written.size()) << written;
        if (const DevelopmentJSONObject* object = value.objectValue()) {
            EXPECT_EQ(compactByteCount(*object), written.size()) << written;
        }
    }
}

TEST(DevelopmentJSONReader, ReadsWhatTheTreeDecoderReads) {
    // The last two texts sit exactly at the depth limit. 513 empty arrays are 513 levels, and 512
    // arrays around a number are also 513, because the number counts as a level.
    const std::string texts[] = {
        R"([3, "12", null, {"k": [true]}, "true", 1.5, {}, []])",
        R"({"a":1,"a":{"b":2},"c":[{"a":3,"a":4}]})",
        R"(  {"s":"\u00e9\ud83d\ude00\/\n", "n":[-0, 1E3, 18446744073709551615, 123456789012345678901234]}  )",
        "\"text\"",
        "42",
        "null",
        nested(513),
        nested(512, "1"),
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(parseDevelopmentJSON(text), decoded(text)) << text.substr(0, 60);
    }
    EXPECT_EQ(parseDevelopmentJSONObject(R"({"a":[1]})"),
              json::decode<DevelopmentJSONObject>(json::parse(R"({"a":[1]})")));
}

TEST(DevelopmentJSONReader, RefusesWhatTheTreeDecoderRefuses) {
    // One level past the limit is refused in both forms: 514 arrays, or 513 arrays around a
    // number. The text with 100000 inner levels has to end in the same DecodingError.
    const std::string texts[] = {
        "",
        "{",
        R"({"a":1,})",
        "[1] 2",
        "{'a':1}",
        "\"\xFF\"",
        "[1, 2",
        "nul",
        "[\"\\ud800\"]",
        "[1e400]",
        nested(514),
        nested(513, "1"),
        "[" + nested(100000) + "]",
    };
    for (const std::string& text : texts) {
        EXPECT_THROW(decoded(text), DecodingError) << text.substr(0, 60);
        EXPECT_THROW(parseDevelopmentJSON(text), DecodingError) << text.substr(0, 60);
    }
    // These are valid JSON, but the top-level value is an array, a string or null, which the
    // object entry point must refuse.
    for (const std::string& text : {std::string("[]"), std::string("\"{}\""), std::string("null")}) {
        EXPECT_THROW(parseDevelopmentJSONObject(text), DecodingError) << text;
    }
}

// Builds the members named in `build` (with `limit`) of the top-level object, enters the
// ones named in `enter` and passes over the rest, writing down what it is told.
class RecordingJSONVisitor : public DevelopmentJSONVisitor {
public:
    std::vector<std::string> build;
    std::vector<std::string> enter;
    // The default is the largest size, so builds are unlimited unless a test lowers it.
    std::size_t limit = std::numeric_limits<std::size_t>::max();
    std::vector<std::string> events;

    Take begin(const Place& place, Value::Kind) override {
        // The top-level value is entered without being recorded; skipping it would mean no member
        // is ever reported. The calls are qualified because the vectors `enter` and `build` hide
        // the base class functions of the same names.
        if (place.depth == 0) return DevelopmentJSONVisitor::enter();
        // Members of the top-level object go by their key and anything deeper by its index, so
        // "[1]" in `build` means the second element of an entered array.
        std::string name = place.depth == 1 ? std::string(place.key) : "[" + std::to_string(place.index) + "]";
        events.push_back("begin " + name);
        // A name listed in both vectors is entered, since `enter` is looked up first.
        if (std::find(enter.begin(), enter.end(), name) != enter.end()) return DevelopmentJSONVisitor::enter();
        if (std::find(build.begin(), build.end(), name) != build.end()) return DevelopmentJSONVisitor::build(limit);
        return skip();
    }
    void value(const Place& place, Value value) override {
        // The value is written out again, so the event shows what was built and not the source
        // text: "/" is recorded as "\/".
        events.push_back("value " + std::to_string(place.depth) + " " + json::writeCompact(Json(value)));
    }
    void tooLarge(const Place& place, Value::Kind) override {
        events.push_back("too large " + std::to_string(place.depth));
    }
    void end(const Place& place, Value::Kind) override {
        if (place.depth > 0) events.push_back("end " + std::to_string(place.depth));
    }
};

TEST(DevelopmentJSONReader, AVisitorTakesOnlyWhatItAsksFor) {
    RecordingJSONVisitor visitor;
    visitor.build = {"a", "[1]"};
    visitor.enter = {"list"};
    readDevelopmentJSON(R"({"a":{"x":[1,"/"]},"skipped":{"deep":[[[]]]},"list":[7,{"y":null},8],"a":2})", visitor);
    // A passed-over value leaves only its begin event, as for "skipped", "[0]" and "[2]". The key
    // "a" occurs twice and is reported twice, in document order; the reader does not merge
    // repeated members for the visitor.
    EXPECT_EQ(visitor.events, (std::vector<std::string>{"begin a", R"(value 1 {"x":[1,"\/"]})", "begin skipped",
                                                        "begin list", "begin [0]", "begin [1]", R"(value 2 {"y":null})",
                                                        "begin [2]", "end 1", "begin a", "value 1 2"}));

    // Passed-over values are still read whole: their nesting counts.
    RecordingJSONVisitor passing;
    EXPECT_THROW(readDevelopmentJSON(R"({"skipped":)" + nested(600) + "}", passing), DecodingError);
}

TEST(DevelopmentJSONReader, ABuildStopsAtItsByteLimit) {
    struct Case {
        std::string member;
        bool fits;
    };
    // The limit is the length of `exact` as written compactly.
    const std::string exact = R"({"k":"\/\/","l":[1,2.0]})";
    ASSERT_EQ(json::writeCompact(json::parse(exact)).size(), 22u);
    // The limit applies to the compact form, so spaces and the spelling 2.0 cost nothing. Twenty
    // letters and two quotes make 22 and fit, 21 letters make 23. The last object reaches 23 with
    // both "a" members counted, though either member alone would fit.
    const std::vector<Case> cases = {
        {exact, true},
        {R"( { "k" : "//" , "l" : [ 1 , 2 ] } )", true},
        {R"({"k":"\/\/","l":[1,2.5]})", false},
        {R"({"k":"\/\/","l":[1,2],"m":0})", false},
        {'"' + std::string(20, 'a') + '"', true},
        {'"' + std::string(21, 'a') + '"', false},
        {"[" + std::string(9, '1') + "," + std::string(10, '2') + "]", true},
        {"[" + std::string(9, '1') + "," + std::string(11, '2') + "]", false},
        // Counted as read: a key written twice counts twice.
        {R"({"a":1,"a":2})", true},
        {R"({"a":"123456789","a":2})", false},
    };
    for (const Case& c : cases) {
        RecordingJSONVisitor visitor;
        visitor.build = {"m"};
        visitor.limit = 22;
        readDevelopmentJSON(R"({"m":)" + c.member + R"(,"after":[1]})", visitor);
        // The events are the start of "m", its outcome and the start of "after". The last one
        // proves that reading goes on with the next member after a build was too large.
        ASSERT_EQ(visitor.events.size(), 3u) << c.member;
        EXPECT_EQ(visitor.events[1].rfind(c.fits ? "value 1 " : "too large 1", 0), 0u) << c.member << visitor.events[1];
        EXPECT_EQ(visitor.events[2], "begin after");
    }
}

}  // namespace
}  // namespace tessal

namespace tessal {
namespace {

// A value of the fast reader becomes the same DevelopmentJSONValue as the tree does,
// and fails alike where the tree's decoding fails.
TEST(DevelopmentJSONValueFromView, MatchesTheTreeDecoding) {
    const std::string deep = std::string(513, '[') + std::string(513, ']');
    const std::string texts[] = {
        R"({"a":1,"b":[true,null,"x",2.5,-0],"c":{"d":{}},"a":3})",
        R"([18446744073709551615,-9223372036854775808,1e300,"\u00e9"])",
        R"("plain")",
        deep,
        std::string(512, '[') + std::string(512, ']'),
    };
    // One reader parses the texts in turn, so the results must also hold on a reused reader.
    JsonReader reader;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        std::optional<DevelopmentJSONValue> fromTree;
        std::string treeError;
        try {
            fromTree = json::parse(text).get<DevelopmentJSONValue>();
        } catch (const DecodingError& error) {
            treeError = error.what();
        }
        std::optional<DevelopmentJSONValue> fromView;
        std::string viewError;
        try {
            fromView = developmentJSONValue(reader.parse(text));
        } catch (const DecodingError& error) {
            viewError = error.what();
        }
        // On success the error text stays empty, and on failure the value does. Comparing both
        // therefore covers whether decoding worked, what it gave and the exact message, without
        // stating which outcome a text should have.
        EXPECT_EQ(fromView, fromTree);
        EXPECT_EQ(viewError, treeError);
    }
}

}  // namespace
}  // namespace tessal
