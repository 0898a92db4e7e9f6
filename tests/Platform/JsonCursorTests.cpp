/*
 * Compares a cursor-style JSON reader with json::parse on the texts it accepts and the strings and
 * numbers it reads. A callback gets a cursor on each array element or on the root, and whatever it
 * leaves unread is still checked and skipped. Each test reuses one reader across many texts, in
 * places after a failed read. The padded forms are given a view with JsonCursorReader::padding
 * extra bytes behind it.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Json.h"
#include "Platform/JsonCursor.h"

namespace tessal {
namespace {

// Reads `text` as an array whose elements are all left unread, so checked and skipped.
void skipAll(JsonCursorReader& reader, const std::string& text) {
    reader.readArray(text, [](JsonCursor&) {});
}

TEST(JsonCursor, AcceptsExactlyWhatTheStrictParserAccepts) {
    JsonCursorReader reader;
    // 18446744073709551616 is 2^64, one past the largest unsigned 64-bit integer, and must still
    // pass as a number. The escaped key passes because its object is skipped whole; members()
    // refuses such a key further down.
    for (std::string good : {R"([ {"a":[1,-0.5e+3,null,true,false,{"b":[]},{}]} ])",
                             "[\"caf\\u00e9 \\ud83d\\ude00\", \"\\/\\b\\f\\n\\r\\t\\\"\\\\\\u0000\"]", "[0]", "[]",
                             " [ 1 , 2 ]\n", "[18446744073709551616]", R"([{"\u0069d":1}])"}) {
        SCOPED_TRACE(good);
        EXPECT_NO_THROW(json::parse(good));
        EXPECT_NO_THROW(skipAll(reader, good));
    }
    // Closed by as many brackets below, this is well-formed JSON and is refused for its depth
    // alone.
    std::string deep(2000, '[');
    // Some of these are valid JSON that readArray refuses for another reason, so the strict parser
    // is not asked: {"a":1} and "x" have no array at the top. 1e400 is refused because it
    // overflows a double.
    for (std::string bad : {std::string(""),
                            std::string(" "),
                            std::string("[\"\xff\"]"),
                            std::string("[1] x"),
                            std::string("[1]]"),
                            std::string("[1 2]"),
                            std::string("[\"a\" x]"),
                            std::string("[\"a\"x]"),
                            std::string("[[1]"),
                            std::string("[{\"a\":1}"),
                            std::string(R"(["\ud800"])"),
                            std::string(R"(["\udc00"])"),
                            std::string(R"(["\ud800\u0041"])"),
                            std::string(R"(["\q"])"),
                            std::string(R"(["\u12"])"),
                            std::string("[01]"),
                            std::string("[1.]"),
                            std::string("[.5]"),
                            std::string("[1e]"),
                            std::string("[-]"),
                            std::string("[+1]"),
                            std::string("[1e400]"),
                            std::string("[1,]"),
                            std::string("[,1]"),
                            std::string("[\"a\tb\"]"),
                            std::string("[tru]"),
                            std::string("[truex]"),
                            std::string("[nul]"),
                            std::string("[{\"a\" 1}]"),
                            std::string("[{\"a\":1,}]"),
                            std::string("[{1:2}]"),
                            std::string("[{\"a\"}]"),
                            std::string("{\"a\":1}"),
                            std::string("\"x\""),
                            std::string("[1][2]"),
                            deep + std::string(2000, ']')}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(skipAll(reader, bad), DecodingError);
    }
}

TEST(JsonCursor, ReadsStringsAndNumbersAsTheStrictParserDoes) {
    // Escapes before, across and after sixteen-byte boundaries, and one that ends the text.
    const std::string strings = R"(["plain","a\/b\n\"q\"\\","caf\u00e9 \ud83d\ude00","\u0000\u001b","",)"
                                R"("Sources\/Feature12\/Part3.swift and more text\u20ac\n","0123456789abcde\/x\t",)"
                                R"("0123456789abcdef0123456789abcdef\u00e9\ud83d\ude00\\",)"
                                "\"r\xc3\xa9sum\xc3\xa9 \xd0\xba\xd0\xb8\xd1\x97\xd0\xb2\"]";
    const Json tree = json::parse(strings);
    JsonCursorReader reader;
    std::vector<std::string> viewed, assigned;
    reader.readArray(strings, [&](JsonCursor& value) { viewed.emplace_back(value.string()); });
    // The target starts out holding text, so equality below shows that string(out) replaces what
    // was there: the empty element must give "", not "kept buffer".
    reader.readArray(strings, [&](JsonCursor& value) { value.string(assigned.emplace_back("kept buffer")); });
    ASSERT_EQ(viewed.size(), tree.size());
    for (std::size_t index = 0; index < tree.size(); ++index) {
        EXPECT_EQ(viewed[index], tree[index].get<std::string>());
        EXPECT_EQ(assigned[index], tree[index].get<std::string>());
    }

    // Edge values of double: 9007199254740993 is 2^53 + 1 and has to round to 9007199254740992,
    // 1.7976931348623157e308 is the largest finite value, 2.2250738585072014e-308 the smallest
    // normal one and 5e-324 the smallest subnormal.
    const std::string numbers =
        "[0,-0,-0.0,1,-1,0.1,787017600.375,1e22,1e23,9007199254740993,18446744073709551615,"
        "123456789012345678901234567890,1.7976931348623157e308,5e-324,2.2250738585072014e-308,"
        "0.000000000000000000000000001,12345678901234567e-5,-3.5E+2]";
    const Json expected = json::parse(numbers);
    std::vector<double> read;
    reader.readArray(numbers, [&](JsonCursor& value) { read.push_back(value.number()); });
    ASSERT_EQ(read.size(), expected.size());
    for (std::size_t index = 0; index < read.size(); ++index) {
        SCOPED_TRACE(expected[index].dump());
        // The bits are compared because == takes 0.0 and -0.0 as equal and would miss a wrong
        // sign.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(read[index]),
                  std::bit_cast<std::uint64_t>(expected[index].get<double>()));
    }

    std::vector<bool> flags;
    std::vector<bool> nulls;
    reader.readArray("[true,false,null]", [&](JsonCursor& value) {
        // Asking isNull does not use the value up: boolean() can still read it afterwards, and a
        // null needs no further read.
        nulls.push_back(value.isNull());
        if (!nulls.back()) flags.push_back(value.boolean());
    });
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
    EXPECT_EQ(nulls, (std::vector<bool>{false, false, true}));
    for (std::string wrong : {R"(["1"])", "[true]", "[null]"}) {
        SCOPED_TRACE(wrong);
        EXPECT_THROW(reader.readArray(wrong, [](JsonCursor& value) { value.number(); }), DecodingError);
    }
    EXPECT_THROW(reader.readArray("[1]", [](JsonCursor& value) { value.string(); }), DecodingError);
    EXPECT_THROW(reader.readArray("[1]", [](JsonCursor& value) { value.boolean(); }), DecodingError);
}

TEST(JsonCursor, MatchesMembersByTheirWholeKey) {
    // Keys that share a length, a first eight bytes or a prefix, written out of order
    // and twice; unknown members are skipped, nested or not.
    const std::string text =
        R"([{"extra":{"id":[1,{"x":"y"}]},"updatedAtX":1,"updatedAt":2,"id":"a","ix":"b","updatedBy":3,"id":"c",)"
        R"("projectPathA":4,"projectPathB":5}])";
    JsonCursorReader reader;
    std::vector<std::pair<std::size_t, std::string>> seen;
    reader.readArray(text, [&](JsonCursor& object) {
        // The key passed to the callback is the position in this list: id 0, updatedAt 1,
        // projectPathB 2, ix 3. Calls follow the order of the text, not of the list.
        object.members({"id", "updatedAt", "projectPathB", "ix"}, [&](std::size_t key, JsonCursor& value) {
            if (key == 0 || key == 3) {
                seen.emplace_back(key, std::string(value.string()));
            } else {
                seen.emplace_back(key, std::to_string(value.number()));
            }
        });
    });
    // Both id members are reported, "a" and later "c". A match on the first eight bytes alone
    // would take updatedAtX for updatedAt and put its 1 in front.
    const std::vector<std::pair<std::size_t, std::string>> expected{
        {1, std::to_string(2.0)}, {0, "a"}, {3, "b"}, {0, "c"}, {2, std::to_string(5.0)}};
    EXPECT_EQ(seen, expected);

    // A key spelled with an escape may be one asked for: left to the strict reader.
    EXPECT_THROW(reader.readArray(R"([{"\u0069d":1}])",
                                  [](JsonCursor& object) { object.members({"id"}, [](std::size_t, JsonCursor&) {}); }),
                 DecodingError);
    std::vector<std::string> keys;
    // The same escaped key is decoded here instead of refused, and the reader works on after the
    // throw above. Repeated keys are each passed on, and their unread values are skipped.
    reader.readArray(R"([{"\u0069d":1,"a\/b":2,"id":3}])", [&](JsonCursor& object) {
        object.forEachMember([&](std::string_view key, JsonCursor&) { keys.emplace_back(key); });
    });
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "a/b", "id"}));
}

TEST(JsonCursor, ReadsADocumentOfAnyKindAndTellsWhetherAMemberWasSkipped) {
    JsonCursorReader reader;
    auto read = [&](const std::string& text) {
        // The padding lies behind the text but outside the view. The buffer has to outlive the
        // read, since the view merely points into it.
        const std::string buffer = text + std::string(JsonCursorReader::padding, ' ');
        bool allKnown = false;
        double sum = 0;
        reader.readPadded(std::string_view(buffer.data(), text.size()), [&](JsonCursor& root) {
            allKnown = root.members({"a", "b"}, [&](std::size_t, JsonCursor& value) { sum += value.number(); });
        });
        return std::make_pair(allKnown, sum);
    };
    EXPECT_EQ(read(R"({"a":1,"b":2})"), std::make_pair(true, 3.0));
    EXPECT_EQ(read("{}"), std::make_pair(true, 0.0));
    // The member c is skipped, so the sum is 1 + 3 = 4 and members() returns false. An empty
    // object skips nothing and gives true.
    EXPECT_EQ(read(R"({"a":1,"c":[2],"b":3})"), std::make_pair(false, 4.0));
    // A skipped member is still checked: c is not asked for, yet its overflowing 1e400 makes the
    // read fail.
    for (const std::string wrong : {"{} 1", "[1]", "{\"a\":1", "{\"c\":1e400}"}) {
        SCOPED_TRACE(wrong);
        EXPECT_THROW(read(wrong), DecodingError);
    }
    std::string text = "\"t\\u00e9\"" + std::string(JsonCursorReader::padding, ' ');
    std::string value;
    // Nine bytes: two quotes, the t and the six of the escape.
    reader.readPadded(std::string_view(text.data(), 9), [&](JsonCursor& root) { value = root.string(); });
    EXPECT_EQ(value, "t\xc3\xa9");
}

TEST(JsonCursor, ReadsInPlaceWhateverFollowsTheText) {
    // The bytes past a padded text may hold anything, a closing bracket among them.
    JsonCursorReader reader;
    for (const char past : {']', '}', ',', '"', '1', ' ', '\0'}) {
        SCOPED_TRACE(past);
        // Each text breaks off early. If the reader looked past its end, a following ] would close
        // "[[1]" and make it pass.
        for (const std::string& text : {std::string("[[1]"), std::string("[{\"a\":[1]"), std::string("[1,")}) {
            std::string buffer = text + std::string(JsonCursorReader::padding, past);
            EXPECT_THROW(reader.readArrayPadded(std::string_view(buffer.data(), text.size()), [](JsonCursor&) {}),
                         DecodingError);
        }
        // The seven viewed bytes are a complete array, so nothing behind them may cause a refusal.
        // The inner array counts as one element, which makes 2.
        std::string buffer = "[[1],2]" + std::string(JsonCursorReader::padding, past);
        int count = 0;
        reader.readArrayPadded(std::string_view(buffer.data(), 7), [&](JsonCursor&) { ++count; });
        EXPECT_EQ(count, 2);
    }
}

}  // namespace
}  // namespace tessal
