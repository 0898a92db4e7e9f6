/*
 * Feeds skill documents as strings to the static parse function and compares the name and
 * description it returns, or nullopt where the document is malformed. One table covers both
 * sources of metadata: the front matter keys, and the body and fallback name used when a key or
 * the whole block is absent. A separate test checks that long names are shortened by visible
 * characters. No files or shared state are involved, so cases can be added or reordered freely.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TessalCore/Skills/TessalSkillMetadataParser.h"

namespace tessal {
namespace {

struct MetadataCase {
    const char* label;
    std::string document;
    std::optional<TessalSkillMetadata> expected;  // nullopt: malformed
};

TEST(TessalSkillMetadataParser, FrontMatterSubset) {
    // Both texts exceed their caps: 200 is cut to 160 for the name, and 3,000 to 2,048 for the
    // description. Too much text is shortened, not treated as malformed.
    const std::string longName(200, 'n');
    const std::string longDescription(3000, 'd');
    // A missing name key falls back to "pdf-tools", but a name key with an empty value is
    // malformed. A missing description comes from the first body line that is neither blank, a
    // heading nor a code fence, and stays empty if there is none. Inside a continued quote a line
    // break becomes a space and a blank line becomes a newline, giving "first second\n third". In
    // the last case the leading space keeps "---" from opening front matter, so it is read as body
    // text and becomes the description.
    const MetadataCase cases[] = {
        {"plain keys", "---\nname: demo\ndescription: Does things.\n---\nBody",
         TessalSkillMetadata("demo", "Does things.")},
        {"crlf", "---\r\nname: demo\r\ndescription: Does things.\r\n---\r\nBody",
         TessalSkillMetadata("demo", "Does things.")},
        {"byte order mark", "\xEF\xBB\xBF---\nname: demo\ndescription: d\n---\n", TessalSkillMetadata("demo", "d")},
        {"no front matter", "# PDF tools\n\nFill and sign forms.\n",
         TessalSkillMetadata("pdf-tools", "Fill and sign forms.")},
        {"body skips fences, not fenced lines", "```\ncode line\n```\n", TessalSkillMetadata("pdf-tools", "code line")},
        {"never closed", "---\nname: demo\n", std::nullopt},
        {"dots close", "---\nname: demo\n...\nBody text", TessalSkillMetadata("demo", "Body text")},
        {"no name key", "---\ndescription: d\n---\n", TessalSkillMetadata("pdf-tools", "d")},
        {"empty name", "---\nname:\n---\n", std::nullopt},
        {"body description", "---\nname: demo\n---\n\n# Title\nFirst line.\n",
         TessalSkillMetadata("demo", "First line.")},
        {"empty body", "---\nname: demo\n---\n", TessalSkillMetadata("demo", "")},
        {"keys are case-sensitive", "---\nName: other\nname: demo\n---\n", TessalSkillMetadata("demo", "")},
        {"indented key is no key", "---\n  name: other\n---\n", TessalSkillMetadata("pdf-tools", "")},
        {"inline comment", "---\nname: demo # note\n---\n", TessalSkillMetadata("demo", "")},
        {"number sign inside", "---\nname: a#b\n---\n", TessalSkillMetadata("a#b", "")},
        {"single quotes", "---\nname: 'it''s'\n---\n", TessalSkillMetadata("it's", "")},
        {"double-quoted escape", "---\nname: demo\ndescription: \"a\\tb\"\n---\n", TessalSkillMetadata("demo", "a\tb")},
        {"double-quoted unicode escape", "---\nname: \"caf\\u00e9\"\n---\n", TessalSkillMetadata("caf\xC3\xA9", "")},
        {"quoted then a word", "---\nname: \"demo\" extra\n---\n", std::nullopt},
        {"quoted then a comment", "---\nname: \"demo\" # note\n---\n", TessalSkillMetadata("demo", "")},
        {"invalid json escape", "---\nname: \"de\\qmo\"\n---\n", std::nullopt},
        {"quote never closed", "---\nname: \"demo\n---\n", std::nullopt},
        {"quote continued", "---\nname: demo\ndescription: \"first\n  second\n\n  third\"\n---\n",
         TessalSkillMetadata("demo", "first second\n third")},
        {"quote continued unindented", "---\nname: \"demo\nnext\"\n---\n", std::nullopt},
        {"flow sequence", "---\nname: [a, b]\n---\n", std::nullopt},
        {"flow mapping", "---\nname: {a: b}\n---\n", std::nullopt},
        {"anchor", "---\nname: &a demo\n---\n", std::nullopt},
        {"alias", "---\nname: *a\n---\n", std::nullopt},
        {"folded block", "---\nname: demo\ndescription: >\n  first\n  second\n---\n",
         TessalSkillMetadata("demo", "first second")},
        {"literal block", "---\nname: demo\ndescription: |\n  first\n  second\n---\n",
         TessalSkillMetadata("demo", "first\nsecond")},
        {"literal block name", "---\nname: |-\n  first\n  second\n---\n", std::nullopt},
        {"plain continuation", "---\nname: demo\ndescription: first\n  second\n---\n",
         TessalSkillMetadata("demo", "first second")},
        {"tab is no continuation", "---\nname: demo\ndescription: first\n\tsecond\n---\n",
         TessalSkillMetadata("demo", "first")},
        {"later key wins", "---\nname: one\nname: two\n---\n", TessalSkillMetadata("two", "")},
        {"other keys ignored", "---\nlicense: [MIT]\n  - nested\nname: demo\n---\n", TessalSkillMetadata("demo", "")},
        {"long name and description", "---\nname: " + longName + "\ndescription: " + longDescription + "\n---\n",
         TessalSkillMetadata(std::string(160, 'n'), std::string(2048, 'd'))},
        {"first line with a space", " ---\nname: demo\n---\n", TessalSkillMetadata("pdf-tools", "---")},
    };
    for (const auto& testCase : cases) {
        // The second argument is the fallback name, so "pdf-tools" in an expected value means that
        // the document supplied no name of its own.
        EXPECT_EQ(TessalSkillMetadataParser::parse(testCase.document, "pdf-tools"), testCase.expected)
            << testCase.label;
    }
}

// Tells apart three ways of counting to 160. Each of the 170 characters is two code points and
// three bytes, so the right cut leaves 480 bytes. Counting code points would leave 240, and
// counting bytes would leave 160 and split a character.
TEST(TessalSkillMetadataParser, CutsCharactersNotBytes) {
    std::string name;
    for (int i = 0; i < 170; ++i) name += "e\xCC\x81";  // e + combining acute: one character
    auto metadata = TessalSkillMetadataParser::parse("---\nname: " + name + "\n---\n", "x");
    // Must be an ASSERT: the next line dereferences the optional, which isn't allowed if parsing
    // failed.
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->name.size(), 160u * 3);
}

}  // namespace
}  // namespace tessal
