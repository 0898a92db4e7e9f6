/*
 * Runs read_skill_resource calls against a small tree of skills and checks the text and error flag
 * the tool returns. SetUp writes the skills, discovers them and turns them into a catalogue of
 * commands; each test then selects some of these and passes calls to execute. A selected skill can
 * read its own files, and files of other skills only through links written in its own SKILL.md.
 * The tool object remembers what it has been given and which companion documents were read, so the
 * order of calls matters within a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/Error.h"
#include "Platform/Task.h"
#include "SkillTestSupport.h"
#include "TessalCore/Skills/TessalSkillCommands.h"
#include "TessalCore/Skills/TessalSkillCompanionReferences.h"
#include "TessalCore/Skills/TessalSkillDiscovery.h"
#include "TessalCore/Skills/TessalSkillResourceTools.h"

namespace tessal {
namespace {

// Builds a well-formed call with exactly the two string arguments the tool accepts. Calls with
// missing, extra or mistyped arguments are written out by hand where they are tested.
DevelopmentToolCall readCall(const std::string& skill, const std::string& path) {
    return DevelopmentToolCall("read_skill_resource", {{"skill", skill}, {"path", path}});
}

class SkillResourceToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = folder_ / "skills";
        // These links drive the companion tests. They vary in form (encoded space with fragment,
        // angle brackets with title, padding) and in target: other skills, a nested skill, the
        // web, a path outside the skills, and the skill itself.
        skilltest::writeSkill(root_ / "pdf", "pdf", "Forms.",
                              "See [forms](../forms/SKILL.md) and [guide](../forms/guide%20one.md#top).\n"
                              "![picture](<../forms/ref.md> \"Title\")\n"
                              "[inner]( ../outer/inner/notes.md )\n"
                              "[web](https://example.com/forms/SKILL.md)\n"
                              "[hosts](../../../../../../../../etc/hosts)\n"
                              "[own](../pdf/references/forms.md)\n");
        test::writeFile(root_ / "pdf/references/forms.md", "Forms reference");
        skilltest::writeSkill(root_ / "forms", "forms", "Companion.");
        test::writeFile(root_ / "forms/guide one.md", "Guide one");
        test::writeFile(root_ / "forms/ref.md", "Reference");
        skilltest::writeSkill(root_ / "outer", "outer", "Outer.");
        skilltest::writeSkill(root_ / "outer/inner", "inner", "Inner.");
        test::writeFile(root_ / "outer/inner/notes.md", "Inner notes");
        // Discovery reads the folders on disk, so it has to run after every file above is written.
        auto inventory = TessalSkillDiscovery(TessalSkillDiscoveryLimits::standard())
                             .discover({TessalSkillRoot(root_, TessalSkillSource::agents, TessalSkillScope::personal)});
        catalog_ = TessalSkillCommands(inventory.skills).entries();
    }

    // The name must be in the catalogue: the search result is dereferenced without a check, so a
    // misspelt name is undefined behaviour and not a test failure. Returns a copy that a test may
    // change.
    TessalSkillCommand command(const std::string& name) const {
        return *std::find_if(catalog_.begin(), catalog_.end(), [&](const auto& entry) { return entry.name == name; });
    }

    skilltest::SkillFolder folder_;
    std::filesystem::path root_;
    std::vector<TessalSkillCommand> catalog_;
};

TEST_F(SkillResourceToolsTest, Definition) {
    ASSERT_EQ(TessalSkillResourceTools::definitions().size(), 1u);
    const auto& tool = TessalSkillResourceTools::definitions()[0];
    EXPECT_EQ(tool.name, "read_skill_resource");
    EXPECT_TRUE(tool.isReadOnly);
    // The schema forbids extra arguments, and execute enforces the same rule, as the call with
    // "extra" in the failure test shows.
    EXPECT_EQ(tool.inputSchema.at("additionalProperties"), DevelopmentJSONValue(false));
    EXPECT_TRUE(TessalSkillResourceTools::handles(readCall("pdf", "x")));
    EXPECT_FALSE(TessalSkillResourceTools::handles(DevelopmentToolCall("Read_Skill_Resource", {})));
}

TEST_F(SkillResourceToolsTest, ReadsASelectedSkillsFile) {
    // The first argument lists the selected skills and the second the whole catalogue, from which
    // linked companions are resolved.
    TessalSkillResourceTools tools({command("pdf")}, catalog_);
    auto result = tools.execute(readCall("pdf", "references/forms.md"));
    EXPECT_EQ(result,
              DevelopmentExternalResult("Skill: /pdf\nResource: references/forms.md\n\nForms reference", false));
}

TEST_F(SkillResourceToolsTest, EveryFailureHasTheOneText) {
    TessalSkillResourceTools tools({command("pdf"), command("outer")}, catalog_);
    // Some of these would reach a real file if the path were simply resolved:
    // "references/../references/forms.md" is the skill's own file, and "./../forms/SKILL.md" is a
    // linked document written differently from its link. The web and hosts paths do appear as
    // links in the pdf document, so being linked isn't enough; the target must lie in a skill.
    const DevelopmentToolCall calls[] = {
        readCall("/pdf", "references/forms.md"),
        readCall("PDF", "references/forms.md"),
        readCall("forms", "ref.md"),  // in the catalogue, not selected
        DevelopmentToolCall("read_skill_resource", {{"skill", "pdf"}}),
        DevelopmentToolCall("read_skill_resource", {{"skill", "pdf"}, {"path", "SKILL.md"}, {"extra", "x"}}),
        DevelopmentToolCall("read_skill_resource", {{"skill", "pdf"}, {"path", 3}}),
        DevelopmentToolCall("office_status", {{"skill", "pdf"}, {"path", "SKILL.md"}}),
        readCall("pdf", "references/../references/forms.md"),
        readCall("pdf", "./../forms/SKILL.md"),
        readCall("outer", "../forms/SKILL.md"),  // outer's document links nowhere
        readCall("pdf", "https://example.com/forms/SKILL.md"),
        readCall("pdf", "../../../../../../../../etc/hosts"),
        readCall("pdf", "missing.md"),
        readCall("pdf", ".hidden"),
    };
    for (const auto& call : calls) {
        // Every refusal gives the same text, so a reply doesn't reveal whether a file is missing
        // or forbidden. The message below checks for "path" before reading it, because one call
        // lacks it and another holds a number.
        EXPECT_EQ(tools.execute(call), DevelopmentExternalResult(TessalSkillResourceTools::failureText(), true))
            << call.name() << " "
            << (call.arguments().count("path") && call.arguments().at("path").stringValue()
                    ? *call.arguments().at("path").stringValue()
                    : std::string());
    }
}

TEST_F(SkillResourceToolsTest, CompanionDocumentEnablesItsCommand) {
    TessalSkillResourceTools tools({command("pdf")}, catalog_);
    // This refusal has to come first: the same call succeeds at the end of the test, and only the
    // read in between makes the difference.
    EXPECT_TRUE(tools.execute(readCall("forms", "ref.md")).isError);
    // The link works without a prior read of pdf's own SKILL.md. Reading a companion's SKILL.md
    // also makes that skill usable by name for later calls on this tool object.
    auto result = tools.execute(readCall("pdf", "../forms/SKILL.md"));
    EXPECT_EQ(result.text,
              "Referenced skill: /forms\nResource: SKILL.md\nUse skill=\"forms\" for this companion's "
              "supporting files.\n\n" +
                  skilltest::skillDocument("forms", "Companion."));
    EXPECT_FALSE(result.isError);
    EXPECT_EQ(tools.execute(readCall("forms", "ref.md")).text, "Skill: /forms\nResource: ref.md\n\nReference");
}

TEST_F(SkillResourceToolsTest, CompanionPathsMatchLinksExactly) {
    TessalSkillResourceTools tools({command("pdf")}, catalog_);
    // The request must repeat the destination as the document writes it, including "%20" and
    // "#top". Only then is it decoded and the fragment dropped, which gives "guide one.md" in the
    // reply.
    EXPECT_EQ(tools.execute(readCall("pdf", "../forms/guide%20one.md#top")),
              DevelopmentExternalResult("Referenced skill: /forms\nResource: guide one.md\n\nGuide one", false));
    EXPECT_EQ(tools.execute(readCall("pdf", "../forms/ref.md")).text,
              "Referenced skill: /forms\nResource: ref.md\n\nReference");
    // Names the same file in decoded form, but no link is written this way.
    EXPECT_TRUE(tools.execute(readCall("pdf", "../forms/guide one.md")).isError);
    // The deepest skill folder that holds the target wins.
    EXPECT_EQ(tools.execute(readCall("pdf", "../outer/inner/notes.md")).text,
              "Referenced skill: /inner\nResource: notes.md\n\nInner notes");
    // A link that leads back into the skill's own folder is still answered as a reference, with a
    // path relative to that folder.
    EXPECT_EQ(tools.execute(readCall("pdf", "../pdf/references/forms.md")).text,
              "Referenced skill: /pdf\nResource: references/forms.md\n\nForms reference");
}

TEST_F(SkillResourceToolsTest, LinkDestinations) {
    // Five of the eight candidates count, in document order. "[e] (no.md)" has a space before the
    // parenthesis, "u v.md" has a space without angle brackets, and the label of "t.md" spans two
    // lines. An empty label is accepted.
    auto links = TessalSkillCompanionReferences::destinations(
        "[a](x.md) ![b](<y z.md>) [c](w.md 'title') [d](\n  v.md\n) [e] (no.md) [f](u v.md) [g\nh](t.md) [](s.md)");
    EXPECT_EQ(links, (std::vector<std::string>{"x.md", "y z.md", "w.md", "v.md", "s.md"}));
}

TEST_F(SkillResourceToolsTest, IncludeReplacesByNameOrPath) {
    TessalSkillResourceTools tools;
    tools.include({command("pdf"), command("forms")}, {});
    auto replacement = command("outer");
    // Gives outer's skill the name of one already included, so the next include collides by name
    // while the path differs.
    replacement.name = "pdf";
    tools.include({replacement}, catalog_);
    EXPECT_EQ(tools.execute(readCall("pdf", "SKILL.md")).text,
              "Skill: /pdf\nResource: SKILL.md\n\n" + skilltest::skillDocument("outer", "Outer."));
    // An include replaces only the entries it collides with, so forms stays selected.
    EXPECT_FALSE(tools.execute(readCall("forms", "ref.md")).isError);

    tools.include({command("outer")}, {});  // same skill, its own name: replaces the renamed entry
    // The pdf skill that was replaced earlier doesn't come back once the renamed entry is gone.
    EXPECT_TRUE(tools.execute(readCall("pdf", "SKILL.md")).isError);
    EXPECT_FALSE(tools.execute(readCall("outer", "SKILL.md")).isError);
}

TEST_F(SkillResourceToolsTest, CancellationIsThrown) {
    TessalSkillResourceTools tools({command("pdf")}, catalog_);
    std::stop_source source;
    source.request_stop();
    // Cancellation must leave execute as an exception. If it were turned into the common failure
    // text, the caller would take a stopped run for a refused read.
    EXPECT_THROW(task::withStopToken(source.get_token(), [&] { tools.execute(readCall("pdf", "SKILL.md")); }),
                 CancellationError);
}

}  // namespace
}  // namespace tessal
