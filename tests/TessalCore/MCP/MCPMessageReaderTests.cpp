#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Platform/JsonCoding.h"
#include "TessalCore/MCP/MCPClient.h"
#include "TessalCore/MCP/MCPMessageReader.h"

namespace tessal {
namespace {

std::string toolText(const std::string& name, const std::string& schemaMembers = "") {
    return R"({"name":")" + name + R"(","inputSchema":{"type":"object")" + schemaMembers + "}}";
}

// Small numbers, about `bytes` of them with their commas: the densest value a text can hold.
std::string zeros(std::size_t bytes) {
    std::string values = "0";
    while (values.size() < bytes) values += ",0";
    return values;
}

// A schema member whose compact form is about `bytes` long.
std::string denseMember(std::size_t bytes) { return R"(,"enum":[)" + zeros(bytes) + "]"; }

std::string toolsText(std::size_t count, std::size_t from = 0) {
    std::string tools;
    for (std::size_t index = from; index < from + count; ++index) {
        if (!tools.empty()) tools += ",";
        tools += toolText("t" + std::to_string(index));
    }
    return tools;
}

std::string reply(const std::string& members) { return R"({"jsonrpc":"2.0","id":"1",)" + members + "}"; }

// A reply whose "result" lists `tools` (the array's elements).
std::string page(const std::string& tools) { return reply(R"("result":{"tools":[)" + tools + "]}"); }

// A tool whose schema holds the string "x" of `padding` characters.
std::string paddedTool(const std::string& name, std::size_t padding) {
    return toolText(name, R"(,"x":")" + std::string(padding, 'x') + "\"");
}

// What a connection makes of these tools/list replies: how many tools it keeps, or why
// it refuses them.
std::string outcomeOf(const std::vector<std::string>& replies) {
    MCPToolList list;
    try {
        for (const std::string& text : replies) {
            MCPReplyHead head = MCPReplyHead::read(text, MCPReplyHead::Result::toolList);
            if (!head.toolsIsArray) return "no tool list";
            list.readPage(text, head);
        }
    } catch (const MCPError& error) {
        return error.message();
    } catch (const DecodingError&) {
        return "not decoded";
    }
    const std::size_t leftOut = list.leftOut().size();
    return std::to_string(std::move(list).take().size()) + " tools" +
           (leftOut ? ", " + std::to_string(leftOut) + " left out" : "");
}

TEST(MCPToolByteCount, EqualsTheCompactEncoding) {
    const std::string texts[] = {
        toolText("plain"),
        R"({"name":"a","description":"Reads \"a/b\\c\"\n\t\u0001 café €😀","inputSchema":{"type":"object",)"
        R"("properties":{"n":{"type":"number","default":3.0,"maximum":1e300,"minimum":-0.5}}},)"
        R"("annotations":{"readOnlyHint":true,"title":"https:\/\/example.com/x","list":[1,2.50,null,false]}})",
        R"({"name":"b","description":null,"inputSchema":{},"annotations":null})",
    };
    for (const std::string& text : texts) {
        MCPTool tool = json::decode<MCPTool>(json::parse(text));
        EXPECT_EQ(compactByteCount(tool), json::writeCompact(json::encode(tool)).size()) << text;
    }
}

TEST(MCPReplyHead, ReadsTheLastOfEachMember) {
    MCPReplyHead head = MCPReplyHead::read(
        R"({"result":{"tools":[1],"nextCursor":"a"},"jsonrpc":"1.0","id":"x","jsonrpc":"2.0","error":{"code":-32000},)"
        R"("error":{},"extra":[{"deep":[]}],"result":{"nextCursor":"b","tools":5,"tools":[],"nextCursor":null}})",
        MCPReplyHead::Result::toolList);
    EXPECT_EQ(head.jsonrpc, DevelopmentJSONValue("2.0"));
    EXPECT_EQ(head.id, DevelopmentJSONValue("x"));
    EXPECT_FALSE(head.errorHasMembers);
    EXPECT_FALSE(head.errorCode.has_value());
    EXPECT_TRUE(head.resultIsObject);
    EXPECT_TRUE(head.toolsIsArray);
    EXPECT_EQ(head.nextCursor, DevelopmentJSONValue());
    EXPECT_EQ(head.resultOccurrence, 2u);
    EXPECT_EQ(head.toolsOccurrence, 2u);

    MCPReplyHead whole =
        MCPReplyHead::read(R"({"error":{"code":7.5,"message":"m"},"result":{"a":[1]}})", MCPReplyHead::Result::whole);
    EXPECT_TRUE(whole.errorHasMembers);
    EXPECT_EQ(whole.errorCode, DevelopmentJSONValue(7.5));
    EXPECT_EQ(whole.result, (DevelopmentJSONObject{{"a", DevelopmentJSONArray{1}}}));
}

TEST(MCPToolList, ChecksToolsInTurnAndTheListAfterEachPage) {
    const std::string tooMany = "The MCP server returned too many tools or duplicate tool names.";
    // Exactly the tool limit, with its schema padded to it.
    const std::size_t fullPadding = MCPClient::maximumToolBytes - paddedTool("p", 0).size();
    // 17 tools of about 61 KiB whose list is `bytes` long as encoded.
    auto toolsOfListBytes = [](std::size_t bytes) {
        std::size_t listBytes = 1;  // the opening bracket; each tool brings a comma or the closing one
        std::string tools;
        for (std::size_t index = 0; index < 16; ++index) {
            tools += paddedTool("l" + std::to_string(index), 61'600) + ",";
            listBytes += paddedTool("l" + std::to_string(index), 61'600).size() + 1;
        }
        return tools + paddedTool("l16", bytes - listBytes - 1 - paddedTool("l16", 0).size());
    };
    const std::string schemaType = R"("inputSchema":{"type":"object"})";
    struct Case {
        std::vector<std::string> replies;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {{page(toolsText(2))}, "2 tools"},
        {{page(toolsText(256))}, "256 tools"},
        {{page(toolsText(257))}, tooMany},
        {{page(toolsText(200)), page(toolsText(56, 200))}, "256 tools"},
        {{page(toolsText(200)), page(toolsText(57, 200))}, tooMany},
        {{page(toolsText(2) + "," + toolText("t1"))}, tooMany},
        {{page(toolsOfListBytes(MCPClient::maximumToolListBytes))}, "17 tools"},
        {{page(toolsOfListBytes(MCPClient::maximumToolListBytes + 1))}, tooMany},
        // A tool that fails is found after the list has gone over its limits, too.
        {{page(toolsText(300) + "," + toolText("bad name"))}, tooMany},
        // A tool that breaks a tool limit is left out and the others are kept.
        {{page(toolsText(2) + "," + toolText("<b>bold</b>"))}, "2 tools, 1 left out"},
        {{page(toolsText(300) + R"(,{"name":"x"})")}, "not decoded"},
        {{page(toolsText(300) + R"(,"x")")}, "not decoded"},
        // The tool limit, also for members too long to be built.
        {{page(paddedTool("p", fullPadding))}, "1 tools"},
        {{page(paddedTool("pp", fullPadding))}, "0 tools, 1 left out"},
        {{page(toolText("d", denseMember(70'000)))}, "0 tools, 1 left out"},
        {{page(R"({"name":[)" + zeros(70'000) + "]," + schemaType + "}")}, "not decoded"},
        // Members a tool does not have are passed over and never counted.
        {{page(R"({"name":"u","extra":{)" + denseMember(100'000).substr(1) + "}," + schemaType + "}")}, "1 tools"},
        // A key written twice counts by its last value, however long the first.
        {{page(R"({"name":"v",)" + schemaType.substr(0, schemaType.size() - 1) + denseMember(70'000) + "}," +
               schemaType + "}")},
         "1 tools"},
        {{reply(R"("result":{"tools":"none","tools":[)" + toolsText(1) + "]}")}, "1 tools"},
        {{reply(R"("result":{"tools":[)" + toolsText(3) + R"(]},"result":{"tools":[)" + toolsText(1) + "]}")},
         "1 tools"},
        {{reply(R"("result":{"tools":[)" + toolsText(3) + R"(],"tools":{}})")}, "no tool list"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcomeOf(c.replies), c.outcome) << c.replies.front().substr(0, 120);
    }
}

TEST(MCPToolList, NamesTheToolsItLeavesOutAndWhy) {
    MCPToolList list;
    const std::string text = page(toolText("<b>x</b>") + "," + toolText("ok") + R"(,{"name":"listing",)" +
                                  R"("inputSchema":{"type":"array"}})");
    list.readPage(text, MCPReplyHead::read(text, MCPReplyHead::Result::toolList));
    EXPECT_EQ(list.leftOut(), (std::vector<MCPLeftOutTool>{{"<b>x</b>", MCPLeftOutTool::Reason::invalidName},
                                                           {"listing", MCPLeftOutTool::Reason::invalidSchema}}));
    const auto tools = std::move(list).take();
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(tools[0].name, "ok");
}

}  // namespace
}  // namespace tessal
