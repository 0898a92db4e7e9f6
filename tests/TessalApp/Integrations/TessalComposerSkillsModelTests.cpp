/*
 * Exercises slash commands at two stages: while a draft is being typed, and when a finished prompt
 * is turned into context. The composer tests feed drafts to one model that holds an inventory of
 * made-up skills, then read back the visible commands, the selection and the text that would
 * replace the draft. What the model shows depends on both the last draft and the last inventory,
 * so the order of updateDraft and setInventory calls matters within a test. The loader tests, and
 * the one that loads the inventory, work on real SKILL.md files in a temporary home folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/MainExecutor.h"
#include "TessalApp/Integrations/TessalComposerSkillsModel.h"
#include "TessalApp/Integrations/TessalSkillContextError.h"
#include "TessalApp/Integrations/TessalSkillContextLoader.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// Builds a skill in memory without touching the disk. The path follows from the name, so
// skill("review") called twice gives the same ".../skills/review/SKILL.md"; a later test relies on
// that to look a command up by its path.
TessalLocalSkill skill(const std::string& name, const std::string& description = "Notes and lists.") {
    TessalSkillRoot root("/home/user/.agents/skills", TessalSkillSource::agents, TessalSkillScope::personal);
    return TessalLocalSkill(TessalSkillMetadata(name, description), root,
                            "/home/user/.agents/skills/" + name + "/SKILL.md", TessalSkillPreview("", false));
}

// Keeps the order of the model, so comparing the result checks sorting as well as filtering.
std::vector<std::string> invocations(const TessalComposerSkillsModel& model) {
    std::vector<std::string> shown;
    for (const auto& command : model.visibleCommands()) shown.push_back(command.invocation());
    return shown;
}

class ComposerSkills : public ::testing::Test {
public:
    void SetUp() override {
        ensureQtApplication();
        // The skills are handed over unsorted, with "review" before "report". A test that expects
        // "/report" first therefore proves that the model sorts.
        model.setInventory(TessalSkillInventory{{skill("notes"), skill("review", "Reviews code."), skill("report")}});
    }
    TessalComposerSkillsModel model;
};

TEST(ComposerSkillQuery, Table) {
    struct Case {
        std::string draft;
        std::optional<std::string> query;
    };
    // Leading white space is skipped, then the rest must be one slash and one unbroken name. An
    // empty query and no query differ: "/" gives "" and lists everything, while "" gives nullopt.
    // Any white space after the name ends the query, even the final line break of "/rev\n".
    for (const Case& c : std::vector<Case>{
             {"/", ""},
             {"  /rev", "rev"},
             {"\n/rev", "rev"},
             {"/code-review:v2.1", "code-review:v2.1"},
             {"/отчёт", "отчёт"},
             {"hello /rev", std::nullopt},
             {"/rev now", std::nullopt},
             {"/a/b", std::nullopt},
             {"/a$", std::nullopt},
             {"", std::nullopt},
             {"  ", std::nullopt},
             {"/rev\n", std::nullopt},
         }) {
        EXPECT_EQ(TessalComposerSkillsModel::query(c.draft), c.query) << c.draft;
    }
}

TEST_F(ComposerSkills, TheBuiltInCommandComesFirstAndMatchesItsDescription) {
    model.updateDraft("/");
    EXPECT_EQ(invocations(model), (std::vector<std::string>{"/compact", "/notes", "/report", "/review"}));
    // No skill name or description in the inventory contains "history", and neither does
    // "/compact", so this hit has to come from the description of the built-in command.
    model.updateDraft("/history");
    EXPECT_EQ(invocations(model), (std::vector<std::string>{"/compact"}));
    model.updateDraft("/zzz");
    // A query without matches keeps the list open, so that it can say why it is empty.
    EXPECT_TRUE(model.isPresented());
    EXPECT_TRUE(model.visibleCommands().empty());
    EXPECT_EQ(model.emptyText(), "No matching skills");
    // The draft is still "/zzz"; the text changes because it depends on whether there are skills
    // at all, not just on the query.
    model.setInventory(TessalSkillInventory{});
    EXPECT_EQ(model.emptyText(), "No local skills found");
}

TEST_F(ComposerSkills, TheSelectionStopsAtBothEndsAndFollowsTheInventory) {
    model.updateDraft("/re");  // report, review
    EXPECT_EQ(model.selectedCommand()->invocation(), "/report");
    model.moveSelection(-1);
    EXPECT_EQ(model.selectedCommand()->invocation(), "/report");
    // The first step goes from "/report" to "/review", the last match; the second has nowhere to
    // go and must not wrap round to the top.
    model.moveSelection(1);
    model.moveSelection(1);
    EXPECT_EQ(model.selectedCommand()->invocation(), "/review");
    // Without "report", "/review" moves from row 1 to row 0. The selection has to follow the
    // command and not the row number.
    model.setInventory(TessalSkillInventory{{skill("notes"), skill("review", "Reviews code.")}});
    EXPECT_EQ(model.selectedCommand()->invocation(), "/review");
    // Now the selected command itself is gone, so the selection falls back to a command that still
    // matches.
    model.setInventory(TessalSkillInventory{{skill("report")}});
    EXPECT_EQ(model.selectedCommand()->invocation(), "/report");
}

TEST_F(ComposerSkills, EscapeHoldsUntilTheDraftChanges) {
    model.updateDraft("/no");
    model.setDismissed(true);
    // Sending the same text again is not an edit and must not reopen a list the user has closed.
    model.updateDraft("/no");
    EXPECT_FALSE(model.isPresented());
    model.updateDraft("/not");
    EXPECT_TRUE(model.isPresented());
    EXPECT_EQ(model.selectedCommand()->invocation(), "/notes");
}

TEST_F(ComposerSkills, TakingACommandKeepsTheLeadingWhiteSpace) {
    model.updateDraft("\n /com");
    // Just the "/com" part is replaced: "\n " stays in front, and a space is added behind so that
    // typing can go on.
    EXPECT_EQ(model.replacementDraft(TessalComposerCommand::compact(), "\n /com"), "\n /compact ");
    model.updateDraft("  /rev");
    // The id of a skill command is the path of its SKILL.md.
    const auto review = model.command(skill("review").fileURL.string());
    ASSERT_TRUE(review);
    EXPECT_EQ(model.replacementDraft(*review, "  /rev"), "  /review ");
    EXPECT_EQ(model.replacement(QString::fromStdString(review->id()), "  /rev").toString(), "  /review ");
    // A command the query filters out, or a draft that is no slash query, gives none.
    EXPECT_FALSE(model.replacementDraft(TessalComposerCommand::compact(), "  /rev"));
    EXPECT_FALSE(model.replacementDraft(*review, "text"));
    // The added space makes the draft stop being a query, which is what closes the list after a
    // command is taken.
    model.updateDraft("  /review ");
    EXPECT_FALSE(model.isPresented());
}

TEST_F(ComposerSkills, LoadsTheInventoryOnAWorker) {
    TemporaryDirectory home;
    std::filesystem::create_directories(home / ".agents/skills/notes");
    writeFile(home / ".agents/skills/notes/SKILL.md",
              "---\nname: notes\ndescription: Takes notes.\n---\nWrite notes.\n");
    auto executor = std::make_shared<ManualExecutor>();
    TessalComposerSkillsModel loading({executor, home.path()});
    // An empty project directory still starts a load, and the skills of the home folder are found.
    // The loading flag has to be set before the executor is run.
    loading.setProjectDirectory("");
    EXPECT_TRUE(loading.isLoading());
    executor->runUntil([&] { return !loading.isLoading(); });
    loading.updateDraft("/");
    EXPECT_EQ(invocations(loading), (std::vector<std::string>{"/compact", "/notes"}));
}

TEST(SkillContextLoader, LeadingSlashCommands) {
    struct Case {
        std::string prompt;
        bool leading;
    };
    // Unlike the composer query, this check allows text after the name, so "/pdf-tools.beta:run do
    // it" counts. It is also narrower: "/é" is refused here, whereas the composer accepts
    // "/отчёт".
    for (const Case& c : std::vector<Case>{{"/pdf-tools.beta:run do it", true},
                                           {"  /notes", true},
                                           {"/", false},
                                           {"/usr/bin", false},
                                           {"/é", false},
                                           {"please /notes", false},
                                           {"", false}})
        EXPECT_EQ(TessalSkillContextLoader::isLeadingSlashCommand(c.prompt), c.leading) << c.prompt;
}

TEST(SkillContextLoader, Rows) {
    TemporaryDirectory home;
    std::filesystem::create_directories(home / ".agents/skills/notes");
    writeFile(home / ".agents/skills/notes/SKILL.md",
              "---\nname: notes\ndescription: Takes notes.\n---\nWrite notes.\n");
    std::filesystem::create_directories(home / ".agents/skills/huge");
    // 70,000 characters of body are more than 64 KiB, which is 65,536 bytes.
    writeFile(home / ".agents/skills/huge/SKILL.md",
              "---\nname: huge\ndescription: Too long.\n---\n" + std::string(70'000, 'x') + "\n");
    const auto request = [&](std::string prompt) {
        TessalSkillContextRequest made;
        made.prompt = std::move(prompt);
        made.homeDirectory = home.path();
        return made;
    };
    // Nothing in slash syntax: nothing is read (even an absent home folder is fine).
    auto none = request("hello");
    none.homeDirectory = home / "absent";
    EXPECT_FALSE(TessalSkillContextLoader::load(none).text);

    const auto loaded = TessalSkillContextLoader::load(request("/notes tidy this"));
    ASSERT_EQ(loaded.commands.size(), 1u);
    EXPECT_NE(loaded.text.value_or("").find("Write notes."), std::string::npos);
    // The oversized skill is still listed in the catalog; its size matters once a prompt asks for
    // it, as "/huge" does below.
    EXPECT_EQ(loaded.catalog.size(), 2u);

    // An unknown name in the middle of a prompt is treated as plain text. The same name at the
    // start is an error, as the first kindOf check shows.
    const auto later = TessalSkillContextLoader::load(request("tidy with /missing"));
    EXPECT_FALSE(later.text);
    EXPECT_TRUE(later.commands.empty());

    // Turns the thrown error into a value that can be compared. A load that succeeds gives
    // nullopt, so a missing error shows up as a failed comparison.
    const auto kindOf = [&](const std::string& prompt) {
        try {
            TessalSkillContextLoader::load(request(prompt));
        } catch (const TessalSkillContextError& error) {
            return std::optional(error.kind());
        }
        return std::optional<TessalSkillContextError::Kind>();
    };
    EXPECT_EQ(kindOf("/missing tidy this"), TessalSkillContextError::Kind::unavailable);
    EXPECT_EQ(kindOf("/huge"), TessalSkillContextError::Kind::documentTooLarge);
    EXPECT_EQ(TessalSkillContextError(TessalSkillContextError::Kind::documentTooLarge).message(),
              "This skill file exceeds the 64 KiB limit. Shorten its instructions before using it.");
}

}  // namespace
}  // namespace tessal::test
