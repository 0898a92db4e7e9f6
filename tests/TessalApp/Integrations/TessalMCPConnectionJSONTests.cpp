/*
 * Checks the JSON text form of a connection profile and of its credential objects, in both
 * directions. Reading takes two steps, decode() for the text and profile() for the result, and the
 * caller supplies the id because the document's own is ignored. Writing is compared with exact
 * text or by reading it back.
 */
#include <gtest/gtest.h>

#include "Platform/Json.h"
#include "TessalApp/Integrations/TessalMCPConnectionJSON.h"

namespace tessal::test {
namespace {

TEST(MCPConnectionJSON, ReadingTable) {
    const Uuid id = Uuid::random();
    struct Case {
        std::string text;
        bool accepted;
    };
    // The type is case-sensitive. Null stands for an absent value in url, enabled and permission,
    // but the name is required and may not be null. Unknown keys such as "token" or "headers" are
    // ignored, whereas an unknown permission is refused.
    for (const Case& c : std::vector<Case>{
             {R"({"name":"A","type":"http"})", true},
             {R"({"name":"A","type":"HTTP"})", false},
             {R"({"name":"A","type":"Stdio"})", false},
             {R"({"name":"A","type":"http","permission":"ask"})", false},
             {R"({"name":"A","type":"stdio","args":"one"})", false},
             {R"({"name":"A","type":"stdio","args":["one",2]})", false},
             {R"({"name":null,"type":"http"})", false},
             {R"({"type":"http"})", false},
             {R"({"name":"A","type":"http","enabled":"yes"})", false},
             {R"({"name":"A","type":"http","url":null,"enabled":null,"permission":null})", true},
             {R"({"name":"A","type":"http","id":"x","token":"t","headers":{"a":"b"}})", true},
             {"[]", false},
             {"", false},
             {"{", false},
         }) {
        bool accepted = true;
        // Both steps are inside the try, as either may refuse the document. An error of another
        // type is not caught and fails the test.
        try {
            TessalMCPConnectionJSON::decode(c.text).profile(id);
        } catch (const DecodingError&) {
            accepted = false;
        }
        EXPECT_EQ(accepted, c.accepted) << c.text;
    }
}

TEST(MCPConnectionJSON, AbsentFieldsTakeTheirDefaults) {
    const Uuid id = Uuid::random();
    const auto minimal = TessalMCPConnectionJSON::decode(R"({"name":" A ","type":"http"})").profile(id);
    EXPECT_EQ(minimal.id, id);
    // The name is taken over with its spaces; reading does not trim.
    EXPECT_EQ(minimal.name, " A ");
    EXPECT_EQ(minimal.endpoint, "");
    EXPECT_EQ(minimal.command, "");
    EXPECT_TRUE(minimal.arguments.empty());
    EXPECT_TRUE(minimal.enabled);
    // A document that does not mention a permission gets the read-only one.
    EXPECT_EQ(minimal.permission, MCPPermission::readOnly);
    EXPECT_FALSE(TessalMCPConnectionJSON::decode(R"({"name":"A","type":"http","enabled":false})").profile(id).enabled);
    // Every field is copied whatever the type; validation empties it later.
    EXPECT_EQ(TessalMCPConnectionJSON::decode(R"({"name":"A","type":"http","command":"x"})").profile(id).command, "x");
}

TEST(MCPConnectionJSON, WritingRoundTripsBothTransports) {
    MCPConnectionProfile http;
    http.id = Uuid::random();
    http.name = "Design";
    http.endpoint = "https://example.com/a/mcp";
    http.permission = MCPPermission::askForWrites;
    const auto httpText = TessalMCPConnectionJSON(http).encoded();
    // Keys come in alphabetical order and slashes are not escaped, so equal profiles give equal
    // text. Fields of the other transport are left out.
    EXPECT_EQ(httpText,
              "{\n  \"enabled\": true,\n  \"name\": \"Design\",\n  \"permission\": \"askForWrites\",\n  \"type\": "
              "\"http\",\n  \"url\": \"https://example.com/a/mcp\"\n}");
    // Compared with the validated profile, because the written text holds only what belongs to the
    // transport.
    EXPECT_EQ(TessalMCPConnectionJSON::decode(httpText).profile(http.id), http.validated());

    MCPConnectionProfile stdio;
    stdio.id = Uuid::random();
    stdio.name = "Local";
    stdio.transport = MCPTransport::stdio;
    stdio.command = "server";
    const auto stdioText = TessalMCPConnectionJSON(stdio).encoded();
    // An empty argument list is still written, which shows the user where arguments go.
    EXPECT_NE(stdioText.find("\"args\": []"), std::string::npos);
    EXPECT_EQ(stdioText.find("url"), std::string::npos);
    EXPECT_EQ(TessalMCPConnectionJSON::decode(stdioText).profile(stdio.id), stdio.validated());
}

TEST(MCPConnectionJSON, CredentialObjectsHoldTextsOnly) {
    EXPECT_EQ(TessalMCPCredentialJSON::decode(" {\n\"team\" : \"design\" } ").at("team"), "design");
    // Numbers, booleans and null are refused instead of being turned into text, as are nested
    // objects, arrays and an empty text.
    for (const std::string text : {R"({"team":3})", R"({"team":true})", R"({"team":null})", "[]", "", R"({"a":{}})"})
        EXPECT_THROW(TessalMCPCredentialJSON::decode(text), DecodingError) << text;
    EXPECT_EQ(TessalMCPCredentialJSON::encoded({}), "{}");
    // The pairs are given as b, a and written as a, b.
    EXPECT_EQ(TessalMCPCredentialJSON::encoded({{"b", "2"}, {"a", "1/2"}}), "{\n  \"a\": \"1/2\",\n  \"b\": \"2\"\n}");
}

}  // namespace
}  // namespace tessal::test
