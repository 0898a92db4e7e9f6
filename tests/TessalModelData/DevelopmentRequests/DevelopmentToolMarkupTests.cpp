/*
 * Exercises two functions: one decides from a model name whether the function XML grammar applies,
 * the other looks for tool markup outside fenced code in a reply. The tests are tables run in
 * loops, so one failing row does not stop the rest. For replies without fences a pair of regular
 * expressions serves as a second opinion, and the detector has to give the same answer. Fenced and
 * very long replies are held against answers written by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Regex.h"
#include "Platform/Text.h"
#include "TessalModelData/DevelopmentRequests/DevelopmentToolMarkup.h"

namespace tessal {
namespace {

struct GrammarCase {
    std::string name;
    bool expected;
};

TEST(DevelopmentToolMarkup, FunctionGrammarIsJudgedByTheLastNamePiece) {
    // The name is cut at slashes and the last piece that is not empty counts, without regard to
    // case. So "org//qwen3-coder//" is judged as "qwen3-coder" and matches, while
    // "qwen3-coder/variant" is judged as "variant" and does not. The piece must begin with the
    // model name, which rules out "my-qwen3-coder". Names without a piece, such as "" and "///",
    // give false.
    const GrammarCase cases[] = {
        {"qwen3-coder:30b", true},
        {"Qwen3-Coder-30B-A3B-Instruct", true},
        {"hf.co/unsloth/QWEN3-CODER-30B", true},
        {"org/qwen3-coder/", true},
        {"org//qwen3-coder//", true},
        {"qwen3:8b", false},
        {"my-qwen3-coder", false},
        {"qwen3-coder/variant", false},
        {"", false},
        {"///", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(developmentUsesFunctionXMLGrammar(c.name), c.expected) << c.name;
    }
}

// Shared by the fence test and the long-reply test. The text is a std::string because the long
// replies are put together at run time.
struct MarkupCase {
    const char* label;
    std::string text;
    bool expected;
};

TEST(DevelopmentToolMarkup, FindsMarkupOnlyOutsideFences) {
    // A tag counts only when nothing but white space precedes it on its line. A fence is closed by
    // its own kind of marker, so the backticks inside a tilde fence leave it open, and a fence
    // that is never closed hides everything up to the end of the reply.
    const MarkupCase cases[] = {
        {"plain answer", "The file looks fine.", false},
        {"function tag", "<function=read_file>\n<parameter=path>a.txt</parameter>\n</function>", true},
        {"indented function tag", "Let me look.\n   \t<function=search>", true},
        {"tag after text on the line", "Calling now <function=read_file>", false},
        {"empty function name", "<function=>", false},
        {"name starting with a digit", "<function=1read>", false},
        {"inside backtick fence", "```\n<function=read_file>\n```", false},
        {"after the closing fence", "```xml\n<function=read_file>\n```\n<function=read_file>", true},
        {"tilde fence not closed by backticks", "~~~\n```\n<function=read_file>\n", false},
        {"tilde fence closed by tildes", "~~~\n```\n~~~\n<function=read_file>", true},
        {"indented fence markers", "  ```\n<function=read_file>\n  ```end\n", false},
        {"unclosed fence hides the rest",
         "```\nsome code\n<function=read_file>\n<tool_call>{\"name\":1,\"arguments\":2}</tool_call>", false},
        {"tool call block", "<tool_call>\n{\"name\": \"read_file\", \"arguments\": {\"path\": \"a\"}}\n</tool_call>",
         true},
        {"tool call block on one line", "  <tool_call> {\"name\":\"x\",\"arguments\":{}}</tool_call>", true},
        {"tool call without brace", "<tool_call>\n\"name\": \"x\", \"arguments\": {}\n</tool_call>", false},
        {"tool call arguments before name", "<tool_call>{\"arguments\": {}}</tool_call>", false},
        {"tool call without closing tag", "<tool_call>{\"name\": \"x\", \"arguments\": {}}", false},
        {"tool call mid line", "See <tool_call>{\"name\": \"x\", \"arguments\": {}}</tool_call>", false},
        {"tool call inside fence", "~~~\n<tool_call>{\"name\": \"x\", \"arguments\": {}}</tool_call>\n~~~", false},
        {"carriage returns end lines", "text\r<function=read_file>", true},
        {"line separator ends a line", "text\u2028<function=read_file>", true},
        {"next line ends a line", "```\u0085<function=read_file>\u0085```\u0085ok", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hasUnfencedDevelopmentToolMarkup(c.text), c.expected) << c.label;
    }
}

// What the two expressions of the detection rule say about a reply without fences: the
// search runs on the lines joined by line feeds.
bool markupExpressionsFind(const std::string& reply) {
    std::string joined = reply;
    // Turns the other line breaks into line feeds, since the expressions below rely on "\n" for
    // line starts. "\r\n" becomes two line feeds; the empty line this adds does no harm because
    // \s* runs over it.
    for (const char* lineBreak : {"\r", "\v", "\f", "\u0085", "\u2028", "\u2029"}) {
        joined = text::replacingAll(joined, lineBreak, "\n");
    }
    // With (?m), ^ matches after each line feed, and \s* may cross lines, so a tag after blank
    // lines is found. The name starts with a letter or underscore and must run straight to ">", so
    // "<function=a b>" is no match. Being static, both expressions are built once, on the first
    // call.
    static const Regex functionTag(R"((?m)^\s*<function=[A-Za-z_][A-Za-z0-9_]*>)");
    // With (?s) the lazy gaps cross line ends and even closing tags. In {"name":1}</tool_call>
    // followed by a block with "arguments":2, the match starts in the first block and ends in the
    // second. The detector has to reproduce this, as well as the order of "name" before
    // "arguments".
    static const Regex toolCallBlock(R"((?ms)^\s*<tool_call>\s*\{.*?"name"\s*:.*?"arguments"\s*:.*?</tool_call>)");
    return functionTag.search(joined) || toolCallBlock.search(joined);
}

TEST(DevelopmentToolMarkup, AgreesWithTheExpressionsOnUnfencedReplies) {
    // None of these replies may contain a fence, because the expressions know nothing of fences
    // and would then differ from the detector for good reason. Several rows hold bytes that are
    // not valid UTF-8 or keys that are cut, doubled or out of order, where a hand-written scan
    // could easily part from the expressions.
    const std::vector<std::string> replies = {
        "",
        "The file looks fine.",
        "<function=a>",
        "<function=_x9>",
        "<function=a",
        "<function=a b>",
        "<function=a-b>",
        "<FUNCTION=a>",
        "<function=\xC3\xA9>",
        "\n\n  \t<function=a>",
        "\xC2\xA0\xE3\x80\x80<function=a>",  // no-break and ideographic spaces
        "\xE2\x80\x8B<function=a>",          // a zero-width space is not white space
        "x\n \n<function=a>",
        "text <function=a>\n<function=b>",
        "text <function=a>",
        "a\r\n<function=b>",
        "a\v<function=b>",
        "a\u0085 <function=b>",
        "\xFF<function=a>",
        "\xFF\n<function=a>",
        "<tool_call>{\"name\":1,\"arguments\":2}</tool_call>",
        "<tool_call>{\"name\" :\n\"arguments\"\t:</tool_call>",
        "<tool_call>\n\n{\"name\":\"arguments\":</tool_call>",
        "<tool_call>{\"arguments\":1,\"name\":2}</tool_call>",
        "<tool_call>{\"arguments\":1,\"name\":2,\"arguments\":3}</tool_call>",
        "<tool_call>{\"name\":1}</tool_call>\n<tool_call>{\"arguments\":2}</tool_call>",
        "text <tool_call>{\"name\":1,\"arguments\":2}</tool_call>",
        "<tool_call> x{\"name\":1,\"arguments\":2}</tool_call>",
        "<tool_call> x\n<tool_call>{\"name\":1,\"arguments\":2}</tool_call>",
        "text <tool_call>{\n<tool_call>{\"name\":1,\"arguments\":2}</tool_call>",
        "<tool_call>{\"name\"x:\"name\": \"arguments\" :</tool_call>",
        "<tool_call>{\"name\":\"arguments\"</tool_call>:",
        "<tool_call>{\"name\": 1, \"arguments\": 2}</tool_call",
        "<tool_call>{\"name\": 1, \"arguments\": 2}</TOOL_CALL>",
        "\"name\":\"arguments\":</tool_call>\n<tool_call>{",
        "<tool_call>{\"\"name\"\":\"arguments\":</tool_call>",
        "<tool_call>{\"name\"name\":\"arguments\":</tool_call>",
        "<tool_call>{\"name\": \"x\", \"parameters\": {}}</tool_call>",
        "<tool_call>{}</tool_call>{\"name\":1,\"arguments\":2}</tool_call>",
        "<tool_call>\n{\"name\": \"x\",\n \"arguments\": {}}\n</tool_call>",
        "a\u2029<tool_call>{\"name\":1,\"arguments\":2}</tool_call>",
        "<tool_call><tool_call>{\"name\":1,\"arguments\":2}</tool_call>",
    };
    for (const auto& reply : replies) {
        EXPECT_EQ(hasUnfencedDevelopmentToolMarkup(reply), markupExpressionsFind(reply)) << reply;
    }
}

// Appends the piece count times; a count of zero or less gives an empty string.
std::string repeatedText(std::string_view piece, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) result += piece;
    return result;
}

TEST(DevelopmentToolMarkup, LongRepliesGetAnAnswer) {
    // Each repeated opening is a possible start that leads nowhere, and 4000 lines of four
    // characters make 16000 characters of white space to get past. The expected values are written
    // out here instead of being taken from the expressions, so that no slow backtracking search
    // enters the test. In the fourth row the last block supplies the "arguments" and the closing
    // tag.
    const MarkupCase cases[] = {
        {"unclosed blocks without arguments", repeatedText("<tool_call>{\"name\": \"x\", \"value\": 1}\n", 150), false},
        {"closed blocks with parameters",
         repeatedText("<tool_call>{\"name\": \"x\", \"parameters\": {\"path\": \"a\"}}</tool_call>\n", 200), false},
        {"white space lines before a tag inside a line", repeatedText("   \n", 4000) + "see <function=read_file>",
         false},
        {"unclosed blocks before a real one",
         repeatedText("<tool_call>{\"name\": \"x\", \"value\": 1}\n", 150) +
             "<tool_call>{\"name\": \"x\", \"arguments\": {}}</tool_call>",
         true},
        {"white space lines before a tag", repeatedText(" \t \n", 4000) + "  <function=read_file>", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hasUnfencedDevelopmentToolMarkup(c.text), c.expected) << c.label;
    }
}

}  // namespace
}  // namespace tessal
