#include <gtest/gtest.h>

#include <string>

#include "TessalModelData/DevelopmentRequests/DevelopmentToolMarkup.h"

namespace tessal {
namespace {

struct GrammarCase {
    std::string name;
    bool expected;
};

TEST(DevelopmentToolMarkup, FunctionGrammarIsJudgedByTheLastNamePiece) {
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

struct MarkupCase {
    const char* label;
    std::string text;
    bool expected;
};

TEST(DevelopmentToolMarkup, FindsMarkupOnlyOutsideFences) {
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
        {"unclosed fence hides the rest", "```\nsome code\n<function=read_file>\n<tool_call>{\"name\":1,\"arguments\":2}</tool_call>",
         false},
        {"tool call block", "<tool_call>\n{\"name\": \"read_file\", \"arguments\": {\"path\": \"a\"}}\n</tool_call>", true},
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

}  // namespace
}  // namespace tessal
