/*
 * Checks skill setup from the catalogue text up to the loaded prompt context. The first tests feed
 * hand-built JSON and prompts to the decoder, the intent matcher and the preferences, without
 * touching a home folder. The fixture then lays out a temporary home with a catalogue, one
 * personal skill and a place for installed skills. Its tests build a request, discover the skills
 * on disk and run the setup. State passes between calls through that folder alone, so the order of
 * calls within a test matters: a skill installed by one call is found by the next.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Platform/Json.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Integrations/TessalAutomaticSkillSetup.h"
#include "TessalApp/Integrations/TessalSkillContextLoader.h"
#include "TessalApp/Integrations/TessalSkillSetup.h"
#include "TessalApp/Integrations/TessalSkillSetupCatalog.h"
#include "TessalApp/Integrations/TessalSkillSetupIntent.h"
#include "TessalCore/Skills/TessalSkillDiscovery.h"
#include "TessalCore/Skills/TessalSkillDiscoveryLimits.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

namespace fs = std::filesystem;

// Only the identifier is quoted here. The aliases, terms and actions are spliced in as raw JSON,
// so a row can pass "[]" or a malformed list. The extra text lands just before the closing brace
// and must bring its own leading comma, as in ,"more":1.
std::string entryJSON(const std::string& identifier, const std::string& aliases,
                      const std::string& terms = R"(["report"])", const std::string& actions = R"(["create"])",
                      const std::string& extra = "") {
    return R"({"identifier":")" + identifier + R"(","aliases":)" + aliases + R"(,"terms":)" + terms + R"(,"actions":)" +
           actions + extra + "}";
}

// An empty list gives {"version":1,"skills":[]}, which the first row of the rules expects to be
// valid.
std::string catalogJSON(const std::vector<std::string>& entries, int version = 1) {
    std::string joined;
    // The comma goes in front of an entry once something has been joined, so there is no trailing
    // comma to make the JSON invalid.
    for (const auto& entry : entries) joined += (joined.empty() ? "" : ",") + entry;
    return R"({"version":)" + std::to_string(version) + R"(,"skills":[)" + joined + "]}";
}

// Runs the work and turns its outcome into a value that can be compared; nullopt means that it
// returned normally. The handler for the setup error comes first so that its kind is kept rather
// than flattened to failed.
std::optional<TessalSkillSetupError::Kind> failureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const TessalSkillSetupError& error) {
        return error.kind();
    } catch (const std::exception&) {
        return TessalSkillSetupError::Kind::failed;  // decoding and file errors become this in the setup
    }
    return std::nullopt;
}

TEST(SkillSetupCatalog, Rules) {
    // Identifiers s0 to s32 and aliases a0 to a32 are all distinct, so the number of entries is
    // the one rule the full list breaks. The first 32 serve as the accepted bound.
    std::vector<std::string> many;
    for (int i = 0; i < 33; ++i)
        many.push_back(entryJSON("s" + std::to_string(i), R"(["a)" + std::to_string(i) + R"("])"));
    // The actions "a0" to "a64" are distinct as well, so the row fails for its length and not for
    // a repeated word.
    std::string actions65 = "[";
    for (int i = 0; i < 65; ++i) actions65 += std::string(i ? "," : "") + "\"a" + std::to_string(i) + "\"";
    actions65 += "]";
    // A rejected row departs from a valid catalogue in one respect. Aliases are unique over the
    // whole catalogue and identifiers are unique among themselves, but the two sets are not
    // compared: entry a may use the alias b although another entry is called b. Unknown keys are
    // ignored.
    const struct {
        const char* label;
        std::string text;
        bool valid;
    } rows[] = {
        {"empty version 1", catalogJSON({}), true},
        {"version 2", catalogJSON({}, 2), false},
        {"33 entries", catalogJSON(many), false},
        {"32 entries", catalogJSON(std::vector<std::string>(many.begin(), many.begin() + 32)), true},
        {"identifier starts with a digit", catalogJSON({entryJSON("1pdf", R"(["pdf"])")}), false},
        {"identifier with a capital", catalogJSON({entryJSON("Pdf", R"(["pdf"])")}), false},
        {"alias with a capital", catalogJSON({entryJSON("pdf", R"(["Pdf"])")}), false},
        {"alias with a space", catalogJSON({entryJSON("pdf", R"(["p df"])")}), false},
        {"term with a trailing space", catalogJSON({entryJSON("pdf", R"(["pdf"])", R"(["report "])")}), false},
        {"no terms", catalogJSON({entryJSON("pdf", R"(["pdf"])", "[]")}), false},
        {"65 actions", catalogJSON({entryJSON("pdf", R"(["pdf"])", R"(["report"])", actions65)}), false},
        {"alias repeated across entries", catalogJSON({entryJSON("a", R"(["x"])"), entryJSON("b", R"(["x"])")}), false},
        {"alias repeated in one entry", catalogJSON({entryJSON("a", R"(["x","x"])")}), false},
        {"alias equal to another identifier", catalogJSON({entryJSON("a", R"(["b"])"), entryJSON("b", R"(["c"])")}),
         true},
        {"repeated identifier", catalogJSON({entryJSON("a", R"(["x"])"), entryJSON("a", R"(["y"])")}), false},
        {"an additional key", catalogJSON({entryJSON("a", R"(["x"])", R"(["t"])", R"(["v"])", R"(,"more":1)")}), true},
        {"no actions", catalogJSON({R"({"identifier":"a","aliases":["x"],"terms":["t"]})"}), false},
        {"not JSON", "{", false},
    };
    // Only success or failure is compared here, not the kind of the error.
    for (const auto& row : rows)
        EXPECT_EQ(failureOf([&] { TessalSkillSetupCatalog::decode(row.text); }).has_value(), !row.valid) << row.label;
}

// The size limit is 65,536 bytes and is inclusive.
TEST(SkillSetupCatalog, TheFileMustBeSmallAndRegular) {
    TemporaryDirectory folder;
    const auto valid = catalogJSON({entryJSON("a", R"(["x"])")});
    // Trailing spaces are legal JSON whitespace, so the padding changes the size and nothing else.
    // The valid text must be shorter than the limit, or the unsigned subtraction would wrap.
    writeFile(folder / "catalog.json", valid + std::string(65536 - valid.size(), ' '));
    EXPECT_EQ(TessalSkillSetupCatalog::read(folder.path()).skills.size(), 1u);
    // One byte more is refused although the JSON still parses.
    writeFile(folder / "catalog.json", valid + std::string(65537 - valid.size(), ' '));
    EXPECT_EQ(failureOf([&] { TessalSkillSetupCatalog::read(folder.path()); }), TessalSkillSetupError::Kind::failed);
    fs::create_directory(folder / "linked");
    writeFile(folder / "linked/real.json", valid);
    // The link points to a regular file with valid content, so the refusal can come only from
    // catalog.json being a link.
    fs::create_symlink(folder / "linked/real.json", folder / "linked/catalog.json");
    EXPECT_EQ(failureOf([&] { TessalSkillSetupCatalog::read(folder / "linked"); }),
              TessalSkillSetupError::Kind::failed);
    EXPECT_TRUE(failureOf([&] { TessalSkillSetupCatalog::read(folder / "absent"); }));
}

// Reads the real resources, found relative to the fixtures folder. Adding or removing a shipped
// skill means changing the count here.
TEST(SkillSetupCatalog, TheShippedCatalogueIsValid) {
    const auto shipped = fixturesDirectory() / ".." / ".." / "resources" / "TrustedSkills";
    const auto catalog = TessalSkillSetupCatalog::read(shipped);
    ASSERT_EQ(catalog.skills.size(), 4u);
    // The identifier doubles as the name of the package folder, so renaming one without the other
    // fails here.
    for (const auto& entry : catalog.skills) EXPECT_TRUE(fs::is_regular_file(shipped / entry.identifier / "SKILL.md"));
}

TEST(SkillSetupIntent, Rows) {
    const TessalSkillSetupCatalogEntry entry{
        "xlsx", {"xlsx"}, {"spreadsheet", "pivot table"}, {"create", "make", "створи"}};
    const struct {
        std::string text;
        bool matches;
    } rows[] = {
        {"Please create a spreadsheet of my expenses", true},
        {"create spreadsheets for the budget", true},
        {"Can you make a pivot table?", true},
        {"I would like to create a spreadsheet", true},
        {"I create spreadsheets every week", false},
        {"Don't create a spreadsheet", false},
        {"We should create a spreadsheet", false},
        {"Ми створи spreadsheet", true},  // a non-ASCII action after other words
        {"Yesterday I made a spreadsheet; please create a chart", false},
        {"create a table", false},
        {"make a pivot table", true},
        {"\"create a spreadsheet\"", false},
        {"`create a spreadsheet`", false},
        {"> create a spreadsheet", false},
        {"   \ncreate a spreadsheet", false},
        {"CREATE A SPREADSHEET", true},
        {"please create\r\na spreadsheet", true},  // CRLF does not split clauses
        {"", false},
    };
    for (const auto& row : rows) EXPECT_EQ(TessalSkillSetupIntent::matches(row.text, entry), row.matches) << row.text;
    // Case is ignored in the prompt but not in the entry: "CREATE A SPREADSHEET" matches the
    // action "create" above, while the action "Create" misses even a lower-case prompt.
    const TessalSkillSetupCatalogEntry capital{"xlsx", {"xlsx"}, {"spreadsheet"}, {"Create"}};
    EXPECT_FALSE(TessalSkillSetupIntent::matches("create a spreadsheet", capital));
}

TEST(SkillSetupConfiguration, PreferenceAndRoots) {
    auto defaults = UserDefaults::inMemory();
    // Setup is on until it is switched off, so a missing value counts as enabled.
    EXPECT_TRUE(TessalSkillSetupConfiguration::isEnabledIn(*defaults));
    // The string "no" is not a boolean and falls back to the default; only a stored false turns
    // setup off.
    defaults->setString(TessalSkillSetupConfiguration::preferenceKey, "no");
    EXPECT_TRUE(TessalSkillSetupConfiguration::isEnabledIn(*defaults));
    defaults->setBool(TessalSkillSetupConfiguration::preferenceKey, false);
    EXPECT_FALSE(TessalSkillSetupConfiguration::isEnabledIn(*defaults));

    const std::vector<TessalSkillRoot> roots{
        {"/home/u/.agents/skills", TessalSkillSource::agents, TessalSkillScope::personal}};
    TessalSkillSetupConfiguration setup;
    // Without locations the roots come back unchanged.
    EXPECT_EQ(setup.discoveryRoots(roots), roots);
    // The installation folder is already one of the roots here, so it is not added a second time.
    setup.locations = TessalSkillSetupLocations{"/opt/share/TrustedSkills", "/home/u/.agents/skills"};
    EXPECT_EQ(setup.discoveryRoots(roots), roots);
    // A folder that is not yet a root is put in front of the given ones, with personal scope.
    setup.locations->installationDirectory = "/data/Skills";
    const auto added = setup.discoveryRoots(roots);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].directoryURL, "/data/Skills");
    EXPECT_EQ(added[0].scope, TessalSkillScope::personal);
}

// A catalogue of two shipped skills, a home folder and an installation folder.
class AutomaticSkillSetup : public ::testing::Test {
public:
    // The name in a SKILL.md must equal its package folder, which ConflictsAndFailures breaks on
    // purpose. The installation folder is not created here, so the first install has to do it.
    void SetUp() override {
        fs::create_directories(catalog);
        writeFile(catalog / "catalog.json",
                  catalogJSON({entryJSON("sheets", R"(["sheets","excel"])", R"(["spreadsheet"])", R"(["create"])"),
                               entryJSON("slides", R"(["slides"])", R"(["presentation"])", R"(["create"])")}));
        for (const std::string name : {"sheets", "slides"}) {
            fs::create_directories(catalog / name);
            writeFile(catalog / name / "SKILL.md",
                      "---\nname: " + name + "\ndescription: Shipped " + name + ".\n---\nUse " + name + " well.\n");
        }
        // A personal skill outside the catalogue makes /notes a known command that needs no setup.
        fs::create_directories(home / ".agents/skills/notes");
        writeFile(home / ".agents/skills/notes/SKILL.md", "---\nname: notes\ndescription: Notes.\n---\nNotes.\n");
    }
    // The defaults, work mode and enabled, are the combination that may install; tests pass others
    // to see that nothing is written.
    TessalSkillContextRequest request(std::string prompt, TessalSkillSetupMode mode = TessalSkillSetupMode::work,
                                      bool enabled = true) const {
        TessalSkillContextRequest made;
        made.prompt = std::move(prompt);
        made.homeDirectory = home.path();
        made.setup.isEnabled = enabled;
        made.setup.mode = mode;
        made.setup.locations = TessalSkillSetupLocations{catalog, installed};
        return made;
    }
    // Discovers again on each call. With a list kept from before an install, the next call would
    // not see the new skill.
    TessalSkillSetupSelection prepare(const TessalSkillContextRequest& made) const {
        const auto skills = discovered();
        return TessalAutomaticSkillSetup::prepare(made, TessalSkillCommands(skills), skills);
    }
    std::vector<TessalLocalSkill> discovered() const {
        // The roots go through the setup configuration so that the installation folder is searched
        // too; the local roots of the home do not include it.
        const auto roots = request("").setup.discoveryRoots(TessalSkillRoot::local(home.path(), std::nullopt));
        return TessalSkillDiscovery(TessalSkillDiscoveryLimits::standard()).discover(roots).skills;
    }

    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order of their declaration.
    TemporaryDirectory home;
    fs::path catalog = home / "TrustedSkills";
    fs::path installed = home / "installed";
};

TEST_F(AutomaticSkillSetup, Rows) {
    auto none = request("create a spreadsheet");
    none.setup.locations.reset();
    EXPECT_EQ(prepare(none), TessalSkillSetupSelection{});
    // Only known commands: the catalogue is not even read.
    fs::rename(catalog / "catalog.json", catalog / "away.json");
    // With the catalogue moved away a read would fail, as the work-mode request below does. An
    // empty selection therefore shows that nothing tried to read it.
    EXPECT_EQ(prepare(request("/notes create a spreadsheet")), TessalSkillSetupSelection{});
    EXPECT_EQ(prepare(request("create a spreadsheet", TessalSkillSetupMode::plan)), TessalSkillSetupSelection{});
    EXPECT_EQ(failureOf([&] { prepare(request("create a spreadsheet")); }), TessalSkillSetupError::Kind::failed);
    fs::rename(catalog / "away.json", catalog / "catalog.json");

    // An alias while off or in Plan mode: chosen only once installed.
    EXPECT_EQ(prepare(request("/excel now", TessalSkillSetupMode::plan)), TessalSkillSetupSelection{});
    EXPECT_EQ(prepare(request("/excel now", TessalSkillSetupMode::work, false)), TessalSkillSetupSelection{});
    EXPECT_FALSE(fs::exists(installed / "sheets"));
    // The flag tells whether this very call installed something. It is true here and false for the
    // same prompt at the end of the test, when the skill is already there.
    EXPECT_EQ(prepare(request("create a spreadsheet")), (TessalSkillSetupSelection{{"sheets"}, true}));
    EXPECT_TRUE(fs::is_regular_file(installed / "sheets/SKILL.md"));
    // The alias excel resolves to the identifier sheets, and Plan mode may select it now because
    // no install is needed.
    EXPECT_EQ(prepare(request("/excel now", TessalSkillSetupMode::plan)),
              (TessalSkillSetupSelection{{"sheets"}, false}));
    EXPECT_EQ(prepare(request("create a spreadsheet")), (TessalSkillSetupSelection{{"sheets"}, false}));
}

TEST_F(AutomaticSkillSetup, ConflictsAndFailures) {
    fs::create_directories(home / ".agents/skills/other");
    // The folder is called other but the skill names itself slides: the conflict is judged by the
    // declared name, not by the folder.
    writeFile(home / ".agents/skills/other/SKILL.md", "---\nname: slides\ndescription: Mine.\n---\nMine.\n");
    EXPECT_EQ(failureOf([&] { prepare(request("create a presentation")); }), TessalSkillSetupError::Kind::nameConflict);
    EXPECT_FALSE(fs::exists(installed / "slides"));
    // Without this the request for /slides below would meet the name conflict again instead of the
    // broken package.
    fs::remove_all(home / ".agents/skills/other");

    // The second package is broken (its name differs): the first stays installed.
    writeFile(catalog / "slides/SKILL.md", "---\nname: other\ndescription: Broken.\n---\nBroken.\n");
    // Packages are installed in turn and an error does not undo the earlier ones, so sheets
    // remains while slides leaves no folder behind.
    EXPECT_EQ(failureOf([&] { prepare(request("/sheets\n/slides")); }), TessalSkillSetupError::Kind::failed);
    EXPECT_TRUE(fs::exists(installed / "sheets/SKILL.md"));
    EXPECT_FALSE(fs::exists(installed / "slides"));
}

// Goes through the loader, so one call has to install the skill, invoke it and put its text into
// the context.
TEST_F(AutomaticSkillSetup, TheLoaderInvokesWhatWasSetUp) {
    const auto first = TessalSkillContextLoader::load(request("Please create a spreadsheet of costs"));
    EXPECT_TRUE(first.didInstallSkills);
    ASSERT_EQ(first.commands.size(), 1u);
    EXPECT_EQ(first.commands[0].name, "sheets");
    // The sentence comes from the body of the shipped SKILL.md. A missing text becomes an empty
    // string and fails the check.
    EXPECT_NE(first.text.value_or("").find("Use sheets well."), std::string::npos);
    // The second load installs nothing but still invokes the skill.
    const auto again = TessalSkillContextLoader::load(request("Please create a spreadsheet of costs"));
    EXPECT_FALSE(again.didInstallSkills);
    EXPECT_EQ(again.commands.size(), 1u);
    // Off: a plain request touches nothing.
    EXPECT_FALSE(TessalSkillContextLoader::load(request("create a presentation", TessalSkillSetupMode::work, false))
                     .didInstallSkills);
    EXPECT_FALSE(fs::exists(installed / "slides"));
}

TEST(SkillContextRequest, AChatOrAFolderWithoutAWorkspaceSetsUpSkillsAsChatDoes) {
    const auto defaults = UserDefaults::inMemory();
    // Work setup needs both agent mode and a workspace; either one missing gives chat setup.
    const struct {
        ComposerMode mode;
        bool workspace;
        TessalSkillSetupMode setup;
    } rows[] = {
        {ComposerMode::agent, true, TessalSkillSetupMode::work},
        {ComposerMode::agent, false, TessalSkillSetupMode::chat},
        {ComposerMode::chat, true, TessalSkillSetupMode::chat},
    };
    for (const auto& row : rows) {
        const auto request = TessalSkillContextLoader::request("/pdf a report", row.mode, fs::path("/p/project"),
                                                               row.workspace, *defaults);
        EXPECT_EQ(request.prompt, "/pdf a report");
        // The composer mode and the project folder are passed on as given; the missing workspace
        // changes only the setup mode.
        EXPECT_EQ(request.mode, row.mode);
        EXPECT_EQ(request.projectDirectory, fs::path("/p/project"));
        EXPECT_FALSE(request.homeDirectory.empty());
        EXPECT_EQ(request.setup.mode, row.setup) << row.workspace;
    }
}

}  // namespace
}  // namespace tessal::test
