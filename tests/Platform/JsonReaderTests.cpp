#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Json.h"
#include "Platform/JsonReader.h"

namespace tessal {
namespace {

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
    JsonView root = reader.parse(
        R"({"s":"text","b":true,"i":9007199254740993,"f":3.0,"h":3.5,"n":null,"big":18446744073709551615,"o":{"k":[1,"x"]}})");
    EXPECT_EQ(root.kind(), JsonView::Kind::object);
    EXPECT_EQ(root.optionalString("s"), "text");
    EXPECT_EQ(root.optionalBool("b"), true);
    EXPECT_EQ(root.optionalInt("i"), 9007199254740993LL);
    EXPECT_EQ(root.optionalInt("f"), 3);
    EXPECT_FALSE(root.optionalString("n"));
    EXPECT_FALSE(root.optionalString("missing"));
    EXPECT_DOUBLE_EQ(root.member("h")->asDouble(), 3.5);
    EXPECT_TRUE(JsonView().isNull());
    auto [text, flag, missing] = root.members({"s", "b", "missing"});
    EXPECT_EQ(text->asString(), "text");
    EXPECT_TRUE(flag->asBool());
    EXPECT_FALSE(missing);

    struct Case {
        std::function<void()> read;
        std::string message;
    };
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
    root.forEachMember([&](std::string_view key, const JsonView&) { keys.emplace_back(key); });
    EXPECT_EQ(keys, (std::vector<std::string>{"z", "a", "z"}));
    EXPECT_EQ(root.optionalInt("z"), 2);

    EXPECT_EQ(root.member("a")->elementCount(), 2u);
    EXPECT_EQ(reader.parse("[]").elementCount(), 0u);
    EXPECT_EQ(failureText([&] { reader.parse("{}").elementCount("x"); }),
              "Expected an array but found an object. (at x)");
    root = reader.parse(R"({"z":1,"a":[true,"x"],"z":2})");

    std::vector<JsonView::Kind> kinds;
    root.member("a")->forEachElement([&](std::size_t index, const JsonView& value) {
        EXPECT_EQ(index, kinds.size());
        kinds.push_back(value.kind());
    });
    EXPECT_EQ(kinds, (std::vector<JsonView::Kind>{JsonView::Kind::boolean, JsonView::Kind::string}));
}

TEST(JsonReader, LargeDocumentsAndTheNextSmallOneAreReadAlike) {
    JsonReader reader;
    std::string text(1'000'000, 'a');
    JsonView large = reader.parse("{\"t\":\"" + text + "\"}");
    EXPECT_EQ(large.optionalString("t")->size(), text.size());
    EXPECT_EQ(reader.parse(R"({"t":"small"})").optionalString("t"), "small");
}

TEST(JsonReader, InPlaceReadsOnlyTheHeldTextWhateverLiesPastIt) {
    JsonReader reader;
    // An event's data buffer: a longer event came before, and its bytes lie past the end.
    std::string held = R"({"a":[1,2,3],"b":"x"})";
    held.assign(R"({"a":[1)");
    EXPECT_EQ(failureText([&] { reader.parseInPlace(held); }), "The data is not valid JSON.");
    held.assign(R"({"a":7})");
    EXPECT_EQ(reader.parseInPlace(held).optionalInt("a"), 7);
    EXPECT_EQ(held, R"({"a":7})");
    // A string with no room past its end, and one past the large-document size.
    for (std::size_t size : {20u, 100'000u}) {
        SCOPED_TRACE(size);
        std::string text = "\"" + std::string(size, 'q') + "\"";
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
        const Json strict = json::parse(text);
        const Json tree = reader.parse(text).tree();
        EXPECT_EQ(tree, strict);
        // The same number types: dump writes 3.0 and 3 differently.
        EXPECT_EQ(tree.dump(), strict.dump());
    }
    EXPECT_TRUE(JsonView().tree().is_null());
}

TEST(JsonReader, KeptLargeBuffersReadEachDocumentAfresh) {
    JsonReader reader(JsonReader::LargeDocuments::kept);
    for (std::size_t size : {300'000u, 100u, 1'000'000u, 200'000u}) {
        const std::string text(size, static_cast<char>('a' + size % 7));
        SCOPED_TRACE(size);
        EXPECT_EQ(reader.parse("{\"t\":\"" + text + "\"}").optionalString("t"), text);
    }
    EXPECT_EQ(failureText([&] { reader.parse("[\"" + std::string(100'000, 'x') + "\""); }),
              "The data is not valid JSON.");
}

}  // namespace
}  // namespace tessal
