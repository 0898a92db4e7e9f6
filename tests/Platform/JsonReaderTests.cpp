/*
 * Checks JsonReader, which parses text into a JsonView, and the typed lookups and walks made on
 * that view. Failures are compared by their full message, which ends with the key path when there
 * is one. Where an independent answer is needed, the tests use the strict json::parse or a plain
 * walk over the members. Most tests reuse one reader for several documents, so state left over
 * from an earlier parse would show up as a wrong value or a missing error.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Json.h"
#include "Platform/JsonReader.h"

namespace tessal {
namespace {

// Returns the message of the DecodingError that work throws; another exception type passes
// through. When nothing is thrown it records a non-fatal failure, since FAIL() cannot be used in a
// function that returns a value, and the empty result then fails the caller's comparison as well.
std::string failureText(const std::function<void()>& work) {
    try {
        work();
    } catch (const DecodingError& error) {
        return error.message();
    }
    ADD_FAILURE() << "no DecodingError";
    return {};
}

TEST(JsonReader, AcceptsExactlyWhatTheStandardAccepts) {
    JsonReader reader;
    for (std::string good :
         {R"( {"a":[1,-0.5e+3,null,true,{"b":[]}]} )", "\"caf\\u00e9 \\ud83d\\ude00\"", "0", "[]\n"}) {
        SCOPED_TRACE(good);
        EXPECT_NO_THROW(reader.parse(good));
    }
    // The brackets balance around the 1, so this text is well formed and can only be refused for
    // its 2000 levels of nesting.
    std::string deep(2000, '[');
    for (std::string bad :
         {std::string(""), std::string("{\"x\":\"\xff\"}"), std::string(R"({"a":1} x)"),
          std::string(R"({"x":"\ud800"})"), std::string(R"({"x":"\udc00"})"), std::string(R"({"x":"\q"})"),
          std::string(R"({"x":01})"), std::string(R"({"x":1,})"), std::string(R"([1,])"),
          std::string("{\"x\":\"a\tb\"}"), std::string(R"({"x":tru})"), std::string("{\"x\":\"\xed\xa0\x80\"}"),
          std::string(R"({"x":-})"), std::string(R"({'x':1})"), std::string(R"({"a":1}{"b":2})"),
          deep + "1" + std::string(2000, ']')}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(failureText([&] { reader.parse(bad); }), "The data is not valid JSON.");
    }
}

TEST(JsonReader, ReadsValuesWithTheStrictRules) {
    JsonReader reader;
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so reading it back exactly shows
    // that integers do not pass through a double. The value of big is 2^64 - 1, beyond the signed
    // range.
    JsonView root = reader.parse(
        R"({"s":"text","b":true,"i":9007199254740993,"f":3.0,"h":3.5,"n":null,"big":18446744073709551615,"o":{"k":[1,"x"]}})");
    EXPECT_EQ(root.kind(), JsonView::Kind::object);
    EXPECT_EQ(root.optionalString("s"), "text");
    EXPECT_EQ(root.optionalBool("b"), true);
    EXPECT_EQ(root.optionalInt("i"), 9007199254740993LL);
    // A number written with a fraction still reads as an integer when it is whole: 3.0 gives 3,
    // while 3.5 is refused in the cases below.
    EXPECT_EQ(root.optionalInt("f"), 3);
    // A null member and an absent one both read as no value.
    EXPECT_FALSE(root.optionalString("n"));
    EXPECT_FALSE(root.optionalString("missing"));
    EXPECT_DOUBLE_EQ(root.member("h")->asDouble(), 3.5);
    EXPECT_TRUE(JsonView().isNull());
    // Results come back in the order of the keys asked for, with an empty optional for a key that
    // is not there.
    auto [text, flag, missing] = root.members({"s", "b", "missing"});
    EXPECT_EQ(text->asString(), "text");
    EXPECT_TRUE(flag->asBool());
    EXPECT_FALSE(missing);

    // The read is held as a function so that its exception is thrown inside failureText and not
    // while the table is built.
    struct Case {
        std::function<void()> read;
        std::string message;
    };
    // The optional path argument names the object being read, and the reader adds the key: k read
    // with path o fails at o.k. When the object itself has the wrong type, the path stays as
    // given, so reading x from the string s fails at s. Without any path the message has no "(at
    // ...)" part.
    const std::vector<Case> cases{
        {[&] { root.optionalString("b"); }, "Expected a string but found a Boolean. (at b)"},
        {[&] { root.optionalBool("i"); }, "Expected a Boolean but found a number. (at i)"},
        {[&] { root.optionalInt("h"); }, "Expected an integer. (at h)"},
        {[&] { root.optionalInt("big"); }, "The number does not fit. (at big)"},
        {[&] { root.optionalInt("s"); }, "Expected an integer but found a string. (at s)"},
        {[&] { root.member("o")->optionalString("k", "o"); }, "Expected a string but found an array. (at o.k)"},
        {[&] { root.member("s")->optionalString("x", "s"); }, "Expected an object but found a string. (at s)"},
        {[&] { root.member("o")->member("k")->forEachMember([](auto, auto) {}, "o.k"); },
         "Expected an object but found an array. (at o.k)"},
        {[&] { root.forEachElement([](auto, auto) {}); }, "Expected an array but found an object."},
        {[&] { JsonView().asString("none"); }, "Expected a string but found null. (at none)"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.message);
        EXPECT_EQ(failureText(item.read), item.message);
    }
}

TEST(JsonReader, WalksMembersAndElementsInOrderAndTheLastRepeatedKeyCounts) {
    JsonReader reader;
    JsonView root = reader.parse(R"({"z":1,"a":[true,"x"],"z":2})");
    std::vector<std::string> keys;
    // The walk reports both z members, in written order, although a lookup by key sees only the
    // last.
    root.forEachMember([&](std::string_view key, const JsonView&) { keys.emplace_back(key); });
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "z"}));
    EXPECT_EQ(root.optionalInt("z"), 2);

    EXPECT_EQ(root.member("a")->elementCount(), 2u);
    EXPECT_EQ(reader.parse("[]").elementCount(), 0u);
    EXPECT_EQ(failureText([&] { reader.parse("{}").elementCount("x"); }),
              "Expected an array but found an object. (at x)");
    // The reader has parsed two other documents since root was made, so the text is parsed again
    // before root is used.
    root = reader.parse(R"({"z":1,"a":[true,"x"],"z":2})");

    std::vector<JsonView::Kind> kinds;
    root.member("a")->forEachElement([&](std::size_t index, const JsonView& value) {
        // The number of kinds collected so far is the index expected next, so a skipped or
        // repeated index fails here.
        EXPECT_EQ(index, kinds.size());
        kinds.push_back(value.kind());
    });
    EXPECT_EQ(kinds, (std::vector<JsonView::Kind>{JsonView::Kind::boolean, JsonView::Kind::string}));
}

// Members are matched by length and first eight bytes, then the rest: keys that share
// a length, a first word or a prefix must still be told apart, wherever they stand.
TEST(JsonReader, MembersTellApartKeysThatShareALengthOrAPrefix) {
    JsonReader reader;
    const std::string text =
        R"({"text":1,"type":2,"":3,"a\u0000":4,"a":5,"content":6,"content_block":7,"contents":8,)"
        R"("finish_reason_a":9,"finish_reason_b":10,"abcdefgh":11,"abcdefgi":12,)"
        R"("twenty_four_bytes_key_01":13,"twenty_four_bytes_kez_01":14,"twenty_four_bytes_key_02":15,)"
        R"("n":16,"n":null,"m":null,"m":17,"text":18})";
    const JsonView root = reader.parse(text);
    // The expected values: the last one written under exactly the key, none when null.
    auto expected = [&](std::string_view key) -> std::optional<std::int64_t> {
        std::optional<std::int64_t> value;
        root.forEachMember([&](std::string_view name, const JsonView& member) {
            if (name != key) return;
            // Clearing on each match lets a later null wipe out an earlier number: n first gives
            // 16, then nothing.
            value.reset();
            if (!member.isNull()) value = member.asInt();
        });
        return value;
    };
    auto value = [](const std::optional<JsonView>& member) -> std::optional<std::int64_t> {
        if (!member) return std::nullopt;
        return member->asInt();
    };
    // The explicit length keeps the NUL, at which a plain literal would be cut off.
    const std::string nul("a\0", 2);
    // Names bind to results by position, so this list and the key list below must change together.
    const auto [text1, type, empty, withNul, a, content, contentBlock, contents, finishA, finishB, eight, eightOther,
                long1, longOther, long2, n, m, missingLong, missingShort] =
        root.members({"text", "type", "", nul, "a", "content", "content_block", "contents", "finish_reason_a",
                      "finish_reason_b", "abcdefgh", "abcdefgi", "twenty_four_bytes_key_01", "twenty_four_bytes_kez_01",
                      "twenty_four_bytes_key_02", "n", "m", "twenty_four_bytes_key_03", "tex"});
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> found{
        {"text", value(text1)},
        {"type", value(type)},
        {"", value(empty)},
        {nul, value(withNul)},
        {"a", value(a)},
        {"content", value(content)},
        {"content_block", value(contentBlock)},
        {"contents", value(contents)},
        {"finish_reason_a", value(finishA)},
        {"finish_reason_b", value(finishB)},
        {"abcdefgh", value(eight)},
        {"abcdefgi", value(eightOther)},
        {"twenty_four_bytes_key_01", value(long1)},
        {"twenty_four_bytes_kez_01", value(longOther)},
        {"twenty_four_bytes_key_02", value(long2)},
        {"n", value(n)},
        {"m", value(m)},
        {"twenty_four_bytes_key_03", value(missingLong)},
        {"tex", value(missingShort)},
    };
    for (const auto& [key, got] : found) {
        SCOPED_TRACE(key);
        EXPECT_EQ(got, expected(key));
        // A lookup of one key must agree with the lookup of many.
        EXPECT_EQ(value(root.member(key)), expected(key));
    }
    // Literal values back up the comparison above, which would also pass if the walk and the
    // lookup were wrong in the same way.
    EXPECT_EQ(value(text1), 18);
    EXPECT_EQ(value(withNul), 4);
    EXPECT_EQ(value(longOther), 14);
    EXPECT_FALSE(n);
    EXPECT_EQ(value(m), 17);
    // Asked in another order than written, and a few at a time.
    const auto [late, early] = root.members({"twenty_four_bytes_key_02", "text"});
    EXPECT_EQ(value(late), 15);
    EXPECT_EQ(value(early), 18);
}

TEST(JsonReader, LargeDocumentsAndTheNextSmallOneAreReadAlike) {
    JsonReader reader;
    std::string text(1'000'000, 'a');
    // The view of the large document is read before the next parse and not after it.
    JsonView large = reader.parse("{\"t\":\"" + text + "\"}");
    EXPECT_EQ(large.optionalString("t")->size(), text.size());
    EXPECT_EQ(reader.parse(R"({"t":"small"})").optionalString("t"), "small");
}

TEST(JsonReader, InPlaceReadsOnlyTheHeldTextWhateverLiesPastIt) {
    JsonReader reader;
    // An event's data buffer: a longer event came before, and its bytes lie past the end.
    std::string held = R"({"a":[1,2,3],"b":"x"})";
    // The new text is a prefix of the old one. As assign normally reuses the buffer, the bytes
    // after the terminator are still those of the longer event, and a parser running on would find
    // more elements there.
    held.assign(R"({"a":[1)");
    EXPECT_EQ(failureText([&] { reader.parseInPlace(held); }), "The data is not valid JSON.");
    held.assign(R"({"a":7})");
    EXPECT_EQ(reader.parseInPlace(held).optionalInt("a"), 7);
    // The caller's text must come out of the parse unchanged.
    EXPECT_EQ(held, R"({"a":7})");
    // A string with no room past its end, and one past the large-document size.
    for (std::size_t size : {20u, 100'000u}) {
        SCOPED_TRACE(size);
        std::string text = "\"" + std::string(size, 'q') + "\"";
        // Asks for a capacity no larger than the text, so the parser cannot count on spare room
        // behind it. The size check at the end catches padding left in the string.
        text.shrink_to_fit();
        EXPECT_EQ(reader.parseInPlace(text).asString(), std::string(size, 'q'));
        EXPECT_EQ(text.size(), size + 2);
    }
}

TEST(JsonReader, TreeIsTheStrictParsersTree) {
    JsonReader reader;
    for (const std::string text :
         {R"({"i":-3,"u":18446744073709551615,"f":3.0,"e":1e2,"h":-0.5,"s":"a\/b\u00e9","n":null,"t":true})",
          R"({"z":1,"a":[{"b":[]},{}],"z":{"c":false}})", R"([[],[[1]],"x",9007199254740993])", "null", "\"text\"",
          "-0", "[-0.0,0e0,-9223372036854775808]"}) {
        SCOPED_TRACE(text);
        // The strict parser supplies the expected tree. For the repeated z, both must keep the
        // same value, and dump also shows its place among the keys.
        const Json strict = json::parse(text);
        const Json tree = reader.parse(text).tree();
        EXPECT_EQ(tree, strict);
        // The same number types: dump writes 3.0 and 3 differently.
        EXPECT_EQ(tree.dump(), strict.dump());
    }
    EXPECT_TRUE(JsonView().tree().is_null());
}

// Sizes go up and down while the buffers are kept. The fill letter depends on the size, giving b,
// c, b and d in turn, so bytes left from the previous document would show as a wrong letter.
TEST(JsonReader, KeptLargeBuffersReadEachDocumentAfresh) {
    JsonReader reader(JsonReader::LargeDocuments::kept);
    for (std::size_t size : {300'000u, 100u, 1'000'000u, 200'000u}) {
        const std::string text(size, static_cast<char>('a' + size % 7));
        SCOPED_TRACE(size);
        EXPECT_EQ(reader.parse("{\"t\":\"" + text + "\"}").optionalString("t"), text);
    }
    // The string is complete but the array is not closed, so the parse must fail at the end of
    // this text even though the kept buffer has held longer documents.
    EXPECT_EQ(failureText([&] { reader.parse("[\"" + std::string(100'000, 'x') + "\""); }),
              "The data is not valid JSON.");
}

}  // namespace
}  // namespace tessal
