/*
 * Pins both styles of json::writePrettySorted byte for byte. One unsorted document goes through
 * each style: the platform output is compared with literal text, the plain output with what the
 * JSON library itself would dump. A last case covers text that the plain style must refuse.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "Platform/Json.h"

using namespace tessal;

namespace {

// A document whose keys arrive unsorted at every level, with the scalars the two styles
// write differently.
Json unsortedDocument() {
    Json inner = Json::object();
    inner["z"] = nullptr;
    // As bytes, Z (0x5A) sorts before z (0x7A) and both before the é key, which starts with 0xC3,
    // so the expected order is bytewise and not alphabetical.
    inner["\xC3\xA9"] = "caf\xC3\xA9";
    inner["Z"] = Json::array();
    Json document = Json::object();
    document["path"] = "a/b";
    // 3.0 separates the styles: the platform one writes 3, the plain one 3.0. The unsigned maximum
    // does not fit a signed 64-bit integer.
    document["numbers"] = Json::array({3.0, 0.5, -7, std::numeric_limits<std::uint64_t>::max(), 1e300});
    document["inner"] = inner;
    document["empty"] = Json::object();
    document["text"] = std::string("q\"\\\n\t\x01");
    return document;
}

}  // namespace

TEST(JsonPrettyWriter, PlatformStyleSortsKeysAndUsesTheCompactScalars) {
    EXPECT_EQ(json::writePrettySorted(unsortedDocument(), json::PrettyStyle::platform),
              "{\n"
              "  \"empty\" : {},\n"
              "  \"inner\" : {\n"
              "    \"Z\" : [],\n"
              "    \"z\" : null,\n"
              "    \"\xC3\xA9\" : \"caf\xC3\xA9\"\n"
              "  },\n"
              "  \"numbers\" : [\n"
              "    3,\n"
              "    0.5,\n"
              "    -7,\n"
              "    18446744073709551615,\n"
              "    1e+300\n"
              "  ],\n"
              "  \"path\" : \"a\\/b\",\n"
              "  \"text\" : \"q\\\"\\\\\\n\\t\\u0001\"\n"
              "}");
}

TEST(JsonPrettyWriter, PlainStyleIsTheLibrarysIndentedDumpOfASortedDocument) {
    // Files written by the library's own sorted two-space dump must keep their bytes.
    const std::vector<Json> documents = {
        unsortedDocument(),
        Json::object(),
        Json::array(),
        Json::array({Json::object(), Json::array({Json::array()}), -0.0, 0.1, 1e-7, 12345678901234567890.0}),
        Json("a/b"),
        Json(2.0),
        Json(nullptr),
    };
    for (const Json& document : documents) {
        // Converting to nlohmann::json is what sorts the expected side, because its objects are
        // ordered maps while Json keeps insertion order.
        EXPECT_EQ(json::writePrettySorted(document, json::PrettyStyle::plain), nlohmann::json(document).dump(2))
            << document.dump();
    }
    EXPECT_EQ(json::writePrettySorted(unsortedDocument()["inner"], json::PrettyStyle::plain),
              "{\n  \"Z\": [],\n  \"z\": null,\n  \"\xC3\xA9\": \"caf\xC3\xA9\"\n}");
}

TEST(JsonPrettyWriter, PlainStyleRefusesTextThatIsNotUtf8) {
    Json document = Json::object();
    // The byte 0xff occurs nowhere in valid UTF-8.
    document["bad"] = "a\xff";
    EXPECT_ANY_THROW(json::writePrettySorted(document, json::PrettyStyle::plain));
}
