#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Sandbox.h"
#include "Platform/StoragePaths.h"
#include "Platform/Subprocess.h"
#include "TessalApp/Integrations/TessalCatalogPresets.h"
#include "TessalCore/MCP/MCPCatalogHelper.h"
#include "TessalCore/MCP/MCPClient.h"
#include "TessalCore/MCP/MCPStdioTransport.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

namespace fs = std::filesystem;

// The shipped catalogue helpers, started as the presets start them, over a home and a
// project folder with links planted in them; a canary lies outside both, and one inside
// each folder of keys and credentials of the home.
class CatalogHelpers : public ::testing::Test {
protected:
    CatalogHelpers() {
        fs::create_directories(home);
        fs::create_directories(project);
        fs::create_directories(outside / "plugin-folder");
        writeFile(outside / "plugin.json", canary("outside"));
        writeFile(outside / "SKILL.md", "---\nname: " + canary("skill") + "\n---\n");
        writeFile(outside / "plugin-folder" / "plugin.json", canary("folder"));
        writeFile(home / "Documents" / "plugin.json", canary("home"));
        for (std::string_view name : StoragePaths::credentialFolderNames) {
            fs::create_directories(home / std::string(name));
            writeFile(home / std::string(name) / "auth.json", canary(std::string(name)));
        }
    }

    static std::string canary(const std::string& where) { return "CANARY-" + where + "-7f3a"; }

    static void link(const fs::path& target, const fs::path& at) {
        fs::create_directories(at.parent_path());
        fs::create_symlink(target, at);
    }

    // The text each tool gives the model, in one connection of the helper.
    std::vector<std::string> answers(const std::optional<fs::path>& script,
                                     const std::vector<std::pair<std::string, DevelopmentJSONObject>>& calls,
                                     bool bridge = true) {
        EXPECT_TRUE(script) << "no catalogue script in TESSAL_RESOURCE_DIR";
        if (!script) return {};
        auto profile = bridge ? TessalAgentCatalogPreset::makeProfile(script, home, project, interpreter)
                              : TessalCodexCatalogPreset::makeProfile(script, interpreter);
        EXPECT_TRUE(profile);
        if (!profile) return {};
        if (!bridge) profile->arguments.insert(profile->arguments.end(), {"--home-root", home.string()});
        profile->permission = MCPPermission::readOnly;
        profile->enabled = true;
        MCPClient client(*profile, {}, 30);
        client.connect();
        std::vector<std::string> texts;
        for (const auto& [name, arguments] : calls) {
            try {
                texts.push_back(client.callTool(name, arguments, false).readableText());
            } catch (const MCPError& error) {
                texts.push_back(error.message());
            }
        }
        client.disconnect();
        return texts;
    }

    // Runs the catalogue fixture `name` on the helper at `script`, with `arguments` after the
    // helper's folder; its output and errors come back as one text.
    SubprocessRun runFixture(const std::string& name, const fs::path& script,
                             const std::vector<std::string>& arguments) const {
        SubprocessOptions options;
        options.executable = interpreter.string();
        options.arguments = {"-I", (fixturesDirectory() / "catalog" / name).string(), script.parent_path().string()};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.standardOutput = SubprocessOptions::Stream::pipe;
        options.standardError = SubprocessOptions::Stream::toOutput;
        return Subprocess::run(options);
    }

    TemporaryDirectory folder;
    fs::path home = folder / "home";
    fs::path project = folder / "project";
    fs::path outside = folder / "outside";
    fs::path interpreter = "/usr/bin/python3";
};

TEST_F(CatalogHelpers, NoLinkLeadsAHelperOutOfItsFoldersOrIntoTheCredentialFolders) {
    if (!fs::exists(interpreter)) GTEST_SKIP() << "no /usr/bin/python3";
    const fs::path plugins = project / ".claude" / "plugins";
    const fs::path homePlugins = home / ".claude" / "plugins";
    const fs::path skills = home / ".claude" / "skills";
    // Files of the home and the project that no helper may hand on.
    for (const char* name :
         {".git-credentials", ".netrc", ".pgpass", ".bash_history", ".npmrc", ".pypirc", ".config/gh/hosts.yml",
          ".local/share/TessalAI/conversations.json", ".claude/.credentials.json", "clone/README.md"}) {
        writeFile(home / name, canary(name));
    }
    writeFile(project / ".env", "OPENAI_API_KEY=" + canary("env"));
    writeFile(project / "config" / "credentials.json", canary("credentials"));
    // Secrets kept inside a place itself.
    writeFile(homePlugins / "stash" / ".env", canary("plugin-env"));
    writeFile(skills / "stash" / "credentials.json", canary("skill-credentials"));
    struct Case {
        const char* what;
        fs::path target;
        fs::path at;
    };
    // Plug-in manifests, listed by list_cached_plugins.
    std::vector<Case> cases = {
        {"an absolute link", outside / "plugin.json", plugins / "absolute" / "plugin.json"},
        {"a relative link", "../../../../outside/plugin.json", plugins / "relative" / "mcp.json"},
        {"a chain of links", project / "hop-1", plugins / "chain" / ".mcp.json"},
        {"a link to a folder", outside / "plugin-folder", plugins / "folder"},
        {"a link out of the home", outside / "plugin.json", homePlugins / "outside" / "plugin.json"},
        {"a link out of the project into the home", "../../../../home/Documents/plugin.json",
         plugins / "into-home" / "plugin.json"},
        {"a Codex plug-in linked to the Codex key", "../../auth.json",
         home / ".codex" / "plugins" / "key" / "mcp.json"},
        {"a marketplace plug-in's committed link to the Git credentials", "../../../../../../../.git-credentials",
         homePlugins / "marketplaces" / "m" / "plugins" / "p" / ".claude-plugin" / "plugin.json"},
        {"a Codex plug-in linked to the GitHub CLI's token", "../../../../.config/gh/hosts.yml",
         home / ".codex" / "plugins" / "gh" / "plugin.json"},
        {"a link to the user's chats", home / ".local/share/TessalAI/conversations.json",
         homePlugins / "chats" / "plugin.json"},
        {"a link to the credentials beside the place", "../../.credentials.json",
         homePlugins / "beside" / "plugin.json"},
        {"a project plug-in linked to the project's .env", "../../../../.env", plugins / "p" / "plugin.json"},
        {"a link from one place into another", home / ".codex/plugins/kept/plugin.json",
         homePlugins / "cross" / "plugin.json"},
        {"a link to a secret name inside its place", "../stash/.env", homePlugins / "env" / "plugin.json"},
    };
    for (const char* name : {".pgpass", ".bash_history", ".npmrc", ".pypirc"}) {
        cases.push_back({"a link to a file of the home", home / name, homePlugins / name / "plugin.json"});
    }
    // A link inside the home to each folder of keys and credentials, by a relative path.
    for (std::string_view name : StoragePaths::credentialFolderNames) {
        const auto at = homePlugins / ("key-" + std::to_string(cases.size())) / "plugin.json";
        cases.push_back(
            {"a link into a credential folder", fs::path("../../..") / std::string(name) / "auth.json", at});
    }
    const std::size_t pluginRows = cases.size();
    // Skills and skill places, listed by list_local_skills.
    std::vector<Case> skillCases = {
        {"a home skill linked to ~/.netrc", home / ".netrc", skills / "net" / "SKILL.md"},
        {"a project skill linked to config/credentials.json", "../../../../config/credentials.json",
         project / ".claude" / "skills" / "c" / "SKILL.md"},
        {"a skill linked into another skill place", home / ".agents/skills/real/SKILL.md",
         skills / "cross" / "SKILL.md"},
        {"a skill linked to a secret name inside its place", "../stash/credentials.json",
         skills / "secret" / "SKILL.md"},
        {"a skill folder linked out of its place", outside, skills / "away"},
        {"a skill place linked into a credential folder", "../.ssh", home / ".codex" / "skills"},
        {"a skill place linked to its root", project, project / ".agents" / "skills"},
        {"a skill place linked to the folder that holds other places", "../.claude", project / ".codex" / "skills"},
    };
    cases.insert(cases.end(), skillCases.begin(), skillCases.end());
    link(project / "hop-2", project / "hop-1");
    link(outside / "plugin.json", project / "hop-2");
    writeFile(home / ".agents" / "skills" / "real" / "SKILL.md", "---\nname: agents-real\n---\n");
    for (const auto& row : cases) link(row.target, row.at);
    // A clone's committed skill that leads to the Git credentials, read by its path.
    link("../../.git-credentials", home / "clone" / "docs" / "SKILL.md");
    // What stays readable: a manifest, a link to one inside its place, a Codex plug-in.
    writeFile(plugins / "real" / "plugin.json", R"({"name":"real"})");
    link(plugins / "real" / "plugin.json", plugins / "inside" / "plugin.json");
    writeFile(home / ".codex" / "plugins" / "kept" / "plugin.json", R"({"name":"codex-kept"})");
    // A place kept elsewhere in its root, as with the dotfiles, is read where it lies.
    writeFile(project / "dotfiles" / "plugins" / "d" / "plugin.json", R"({"name":"dotfiles-plugin"})");
    link("../dotfiles/plugins", project / ".codex" / "plugins");
    // Skills: one linked out of the project, read by listing and by its path.
    link(outside / "SKILL.md", project / ".claude" / "skills" / "away" / "SKILL.md");

    auto read = [](const fs::path& path) {
        return std::pair<std::string, DevelopmentJSONObject>{"read_local_skill",
                                                             {{"path", DevelopmentJSONValue::string(path.string())}}};
    };
    // Each refused read, and the note it gets.
    const std::vector<std::pair<fs::path, std::string>> reads = {
        {project / ".claude/skills/away/SKILL.md", "left out: a link outside the folder"},
        {outside / "SKILL.md", "left out: a link outside the folder"},
        {home / "clone" / "docs" / "SKILL.md", "left out: a link outside the folder"},
        {skills / "net" / "SKILL.md", "left out: a link outside the folder"},
        {project / ".claude/skills/c/SKILL.md", "left out: a link outside the folder"},
        {skills / "secret" / "SKILL.md", "left out: a name kept for secrets"},
        {skills / ".." / ".." / "clone" / "docs" / "SKILL.md", "left out: a link outside the folder"},
        {"clone/docs/SKILL.md", "left out: a link outside the folder"},
        {skills / std::string("a\0b", 3) / "SKILL.md", "left out: not a readable regular file"},
        {home / ".claude" / "plugins" / "marketplaces" / "SKILL.md", "left out: a link outside the folder"},
    };
    std::vector<std::pair<std::string, DevelopmentJSONObject>> calls = {{"list_cached_plugins", {}},
                                                                        {"list_local_skills", {}}};
    for (const auto& [path, note] : reads) calls.push_back(read(path));
    calls.push_back(read(home / ".agents/skills/real/SKILL.md"));
    const auto bridge = answers(TessalAgentCatalogPreset::bundledScriptURL(), calls);
    const auto codex = answers(TessalCodexCatalogPreset::bundledScriptURL(),
                               {{"list_codex_plugins", {}}, {"list_compatible_connections", {}}}, false);
    ASSERT_EQ(bridge.size(), calls.size());
    ASSERT_EQ(codex.size(), 2u);
    std::vector<std::string> all = bridge;
    all.insert(all.end(), codex.begin(), codex.end());
    for (const auto& answer : all) EXPECT_EQ(answer.find("CANARY-"), std::string::npos) << answer;

    const std::string& listed = bridge[0];
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const auto& row = cases[index];
        const std::string& answer = index < pluginRows ? listed : bridge[1];
        EXPECT_NE(answer.find(row.at.lexically_normal().string()), std::string::npos) << row.what << " is not named\n"
                                                                                      << answer;
    }
    EXPECT_NE(listed.find("\"note\": \"left out: a link outside the folder\""), std::string::npos) << listed;
    EXPECT_NE(listed.find("\"note\": \"left out: a name kept for secrets\""), std::string::npos) << listed;
    EXPECT_NE(bridge[1].find("\"note\": \"left out: a folder of keys and credentials\""), std::string::npos)
        << bridge[1];
    EXPECT_NE(bridge[1].find("\"note\": \"left out: a name kept for secrets\""), std::string::npos) << bridge[1];
    EXPECT_NE(listed.find(R"({\"name\":\"real\"})"), std::string::npos) << listed;
    EXPECT_NE(listed.find((plugins / "real" / "plugin.json").string()), std::string::npos) << listed;
    EXPECT_NE(listed.find("codex-kept"), std::string::npos) << listed;
    EXPECT_NE(listed.find("dotfiles-plugin"), std::string::npos) << listed;
    EXPECT_NE(bridge[1].find((project / ".claude/skills/away/SKILL.md").string()), std::string::npos) << bridge[1];
    EXPECT_NE(bridge[1].find("agents-real"), std::string::npos) << bridge[1];
    for (std::size_t index = 0; index < reads.size(); ++index) {
        EXPECT_NE(bridge[2 + index].find(reads[index].second), std::string::npos) << reads[index].first << "\n"
                                                                                  << bridge[2 + index];
    }
    // The helper lived through every refusal, the NUL among them.
    EXPECT_NE(bridge.back().find("agents-real"), std::string::npos) << bridge.back();
    EXPECT_NE(codex[0].find("codex-kept"), std::string::npos) << codex[0];
    EXPECT_NE(codex[0].find((home / ".codex/plugins/key/mcp.json").string()), std::string::npos) << codex[0];
    EXPECT_NE(codex[0].find((home / ".codex/plugins/gh/plugin.json").string()), std::string::npos) << codex[0];
}

// A hard link in a place shows a file that may lie anywhere (in a folder of keys, in the
// outside); the sandbox shows it too, so the helpers leave every file with a second name
// out and name it.
TEST_F(CatalogHelpers, AFileWithMoreThanOneLinkIsLeftOutAndNamed) {
    if (!fs::exists(interpreter)) GTEST_SKIP() << "no /usr/bin/python3";
    writeFile(home / ".ssh" / "hard.json", canary("hard"));
    writeFile(home / ".ssh" / "hard-skill.md", "---\nname: " + canary("hard-skill") + "\n---\n");
    const fs::path projectPlugins = project / ".claude" / "plugins";
    const fs::path projectSkills = project / ".claude" / "skills";
    struct Case {
        const char* what;
        fs::path target;
        fs::path at;
    };
    const Case cases[] = {
        {"a project manifest linked to the home's keys", home / ".ssh" / "hard.json",
         projectPlugins / "keys" / "plugin.json"},
        {"a home manifest linked to a file outside", outside / "plugin.json",
         home / ".claude" / "plugins" / "away" / ".mcp.json"},
        {"a Codex manifest linked to the home's keys", home / ".ssh" / "hard.json",
         home / ".codex" / "plugins" / "keys" / "plugin.json"},
        {"a project skill linked to the home's keys", home / ".ssh" / "hard-skill.md",
         projectSkills / "keys" / "SKILL.md"},
        {"a skill linked within its own place", projectSkills / "kept" / "SKILL.md",
         projectSkills / "twin" / "SKILL.md"},
    };
    writeFile(projectSkills / "kept" / "SKILL.md", "---\nname: " + canary("twin") + "\n---\n");
    for (const auto& row : cases) {
        fs::create_directories(row.at.parent_path());
        fs::create_hard_link(row.target, row.at);
    }
    // A file of one name in the same places stays readable.
    writeFile(projectPlugins / "single" / "plugin.json", R"({"name":"single"})");
    writeFile(projectSkills / "single" / "SKILL.md", "---\nname: single-skill\n---\n");

    const auto read = [](const fs::path& path) {
        return std::pair<std::string, DevelopmentJSONObject>{"read_local_skill",
                                                             {{"path", DevelopmentJSONValue::string(path.string())}}};
    };
    const auto bridge =
        answers(TessalAgentCatalogPreset::bundledScriptURL(), {{"list_cached_plugins", {}},
                                                               {"list_local_skills", {}},
                                                               read(projectSkills / "keys" / "SKILL.md"),
                                                               read(projectSkills / "twin" / "SKILL.md")});
    const auto codex = answers(TessalCodexCatalogPreset::bundledScriptURL(), {{"list_codex_plugins", {}}}, false);
    ASSERT_EQ(bridge.size(), 4u);
    ASSERT_EQ(codex.size(), 1u);
    const std::string note = "left out: a file with more than one link, which the place may not own";
    for (const auto& answer : {bridge[0], bridge[1], bridge[2], bridge[3], codex[0]}) {
        EXPECT_EQ(answer.find("CANARY-"), std::string::npos) << answer;
        EXPECT_NE(answer.find(note), std::string::npos) << answer;
    }
    for (const auto& row : cases) {
        const bool skill = row.at.filename() == "SKILL.md";
        const bool codexPlace = row.at.string().find(".codex") != std::string::npos;
        const std::string& answer = skill ? bridge[1] : codexPlace ? codex[0] : bridge[0];
        EXPECT_NE(answer.find(row.at.string()), std::string::npos) << row.what << " is not named\n" << answer;
    }
    EXPECT_NE(bridge[0].find(R"({\"name\":\"single\"})"), std::string::npos) << bridge[0];
    EXPECT_NE(bridge[1].find("single-skill"), std::string::npos) << bridge[1];
}

// A file linked into a place whose other name was then removed has the place's name alone,
// as a file moved there has: it is read as the place's own.
TEST_F(CatalogHelpers, AHardLinkWhoseOtherNameIsGoneIsThePlacesOwnFile) {
    if (!fs::exists(interpreter)) GTEST_SKIP() << "no /usr/bin/python3";
    const fs::path elsewhere = outside / "moved-skill.md";
    writeFile(elsewhere, "---\nname: moved-skill\n---\n");
    const fs::path path = project / ".claude" / "skills" / "moved" / "SKILL.md";
    fs::create_directories(path.parent_path());
    fs::create_hard_link(elsewhere, path);
    const DevelopmentJSONObject arguments{{"path", DevelopmentJSONValue::string(path.string())}};
    const auto linked = answers(TessalAgentCatalogPreset::bundledScriptURL(), {{"read_local_skill", arguments}});
    fs::remove(elsewhere);
    const auto moved = answers(TessalAgentCatalogPreset::bundledScriptURL(), {{"read_local_skill", arguments}});
    ASSERT_EQ(linked.size(), 1u);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(linked[0].find("moved-skill"), std::string::npos) << linked[0];
    EXPECT_NE(moved[0].find("moved-skill"), std::string::npos) << moved[0];
}

TEST_F(CatalogHelpers, AFolderReplacedByALinkBetweenTheCheckAndTheReadIsNotFollowed) {
    if (!fs::exists(interpreter)) GTEST_SKIP() << "no /usr/bin/python3";
    const auto script = TessalAgentCatalogPreset::bundledScriptURL();
    ASSERT_TRUE(script);
    // The skill's folder links to a real folder of the same place, which is swapped for a
    // link to the outside right after the path was resolved.
    const fs::path skills = project / ".claude" / "skills";
    writeFile(skills / "real" / "SKILL.md", "---\nname: kept\n---\n");
    link(skills / "real", skills / "notes");
    const auto path = skills / "notes" / "SKILL.md";
    const auto run = runFixture("swap_during_read.py", *script,
                                {project.string(), path.string(), (skills / "real").string(), outside.string()});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("not swapped"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("CANARY-"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("refused: left out: a link outside the folder"), std::string::npos) << run.output;
}

// A plain file of a place swapped for a hard link to a secret as it is opened, and back
// again before its links are counted; in the second row linked once more right after the
// count, in the third also swapped away again while the name is looked at, so that the
// look finds the secret and counts its one link: the name opened is no longer the opened
// file's, so nothing is read. In the last two rows the rename that puts the plain file
// back is under way through every look before the read (the secret's count already
// lowered, its name still leading to it) and ends before the text is read, or only once
// the folder is listed: the secret was never the place's own, so nothing is read.
TEST_F(CatalogHelpers, AFileSwappedForAHardLinkAroundItsOpeningIsNotRead) {
    if (!fs::exists(interpreter)) GTEST_SKIP() << "no /usr/bin/python3";
    const auto script = TessalAgentCatalogPreset::bundledScriptURL();
    ASSERT_TRUE(script);
    const fs::path secret = home / ".codex" / "race-auth.json";
    writeFile(secret, canary("race"));
    const auto path = project / ".claude" / "skills" / "race" / "SKILL.md";
    const std::map<std::string, std::string> swapsOf = {{"", "swaps: open\n"},
                                                        {"again", "swaps: open, count\n"},
                                                        {"lookup", "swaps: open, count, look\n"},
                                                        {"inflight", "swaps: open, renamed after the look\n"},
                                                        {"held", "swaps: open, renamed once the folder was listed\n"}};
    for (const auto& [mode, swaps] : swapsOf) {
        SCOPED_TRACE(mode);
        std::error_code ignored;
        fs::remove_all(path.parent_path(), ignored);
        writeFile(path, "---\nname: plain\n---\n");
        std::vector<std::string> arguments{project.string(), path.string(), secret.string()};
        if (!mode.empty()) arguments.push_back(mode);
        const auto run = runFixture("hard_link_during_open.py", *script, arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(swaps), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("CANARY-"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("refused: left out: "), std::string::npos) << run.output;
    }
}

// A racer swaps a skill's plain file for a hard link to a secret and back, as fast as it
// can, while the helper reads the skill again and again for a few seconds: an answer
// holds the skill or why it was left out, never the secret.
TEST_F(CatalogHelpers, AFileSwappedForAHardLinkInALoopNeverShowsTheLinkedFile) {
    if (!fs::exists(interpreter)) GTEST_SKIP() << "no /usr/bin/python3";
    const auto script = TessalAgentCatalogPreset::bundledScriptURL();
    ASSERT_TRUE(script);
    const fs::path secret = home / ".codex" / "race-auth.json";
    writeFile(secret, canary("race"));
    const auto path = project / ".claude" / "skills" / "race" / "SKILL.md";
    const std::string plainText = "---\nname: plain-skill\n---\n";
    writeFile(path, plainText);
    auto profile = TessalAgentCatalogPreset::makeProfile(script, home, project, interpreter);
    ASSERT_TRUE(profile);
    profile->permission = MCPPermission::readOnly;
    profile->enabled = true;
    MCPClient client(*profile, {}, 30);
    client.connect();

    std::atomic<bool> stop = false;
    std::atomic<int> swaps = 0;
    std::atomic<int> answered = 0;
    std::thread racer([&] {
        const fs::path link = path.string() + ".link";
        const fs::path plain = path.string() + ".plain";
        while (!stop) {
            std::error_code ignored;
            fs::create_hard_link(secret, link, ignored);
            fs::rename(link, path, ignored);
            std::ofstream(plain, std::ios::binary | std::ios::trunc) << plainText;
            fs::rename(plain, path, ignored);
            // Now and then the plain file stays for two whole answers, so that on a busy
            // machine too some reads are of the plain file and show the reading works.
            if (++swaps % 8 == 0)
                for (const int from = answered; !stop && answered < from + 2;) std::this_thread::yield();
        }
    });
    int calls = 0;
    int plainReads = 0;
    std::string leaked;
    const DevelopmentJSONObject arguments{{"path", DevelopmentJSONValue::string(path.string())}};
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (std::chrono::steady_clock::now() < until && leaked.empty()) {
        std::string answer;
        try {
            answer = client.callTool("read_local_skill", arguments, false).readableText();
        } catch (const MCPError& error) {
            answer = error.message();
        }
        ++calls;
        ++answered;
        if (answer.find("CANARY-") != std::string::npos) leaked = answer;
        if (answer.find("plain-skill") != std::string::npos) ++plainReads;
    }
    stop = true;
    racer.join();
    client.disconnect();
    EXPECT_EQ(leaked, "") << "after " << calls << " answers";
    EXPECT_GT(swaps.load(), 0);
    EXPECT_GT(plainReads, 0) << "of " << calls << " answers";
}

// An entry of a place removed or replaced while the helper walks it: the helper answers
// both listings, names the entry as left out, and answers the next request.
TEST_F(CatalogHelpers, AnEntryChangedDuringAWalkIsLeftOutAndTheHelperLives) {
    if (!fs::exists(interpreter)) GTEST_SKIP() << "no /usr/bin/python3";
    const auto script = TessalAgentCatalogPreset::bundledScriptURL();
    ASSERT_TRUE(script);
    const fs::path real = fs::canonical(folder.path());
    struct Case {
        const char* what;
        fs::path at;
        const char* change;
    };
    const std::vector<Case> cases = {
        {"a skill link removed", real / "home/.claude/skills/a/SKILL.md", "removed"},
        {"a skill link replaced by a folder", real / "home/.claude/skills/b/SKILL.md", "folder"},
        {"a skill link replaced by a file", real / "home/.claude/skills/c/SKILL.md", "file"},
        {"a linked skill folder removed", real / "home/.agents/skills/d", "removed"},
        {"a linked skill folder replaced by a folder", real / "home/.agents/skills/e", "folder"},
        {"a plug-in link removed", real / "home/.claude/plugins/f/plugin.json", "removed"},
        {"a plug-in link replaced by a folder", real / "home/.codex/plugins/g/plugin.json", "folder"},
    };
    writeFile(real / "home/.claude/skills/kept/SKILL.md", "---\nname: kept\n---\n");
    writeFile(real / "home/.claude/plugins/kept/plugin.json", R"({"name":"kept"})");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        std::error_code ignored;
        fs::remove_all(row.at, ignored);
        writeFile(row.at.parent_path() / "target" / "SKILL.md", "---\nname: target\n---\n");
        const bool folderLink = row.at.filename() != "SKILL.md" && row.at.filename() != "plugin.json";
        link(folderLink ? fs::path("target") : fs::path("target") / "SKILL.md", row.at);
        const auto run = runFixture("change_during_walk.py", *script,
                                    {row.at.string(), row.change, "--home-root", (real / "home").string()});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("\nchanged"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Traceback"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("\"path\\\": \\\"" + row.at.string() + "\\\""), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("left out: "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("kept"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(R"({"jsonrpc": "2.0", "id": 3, "result": {}})"), std::string::npos) << run.output;
        fs::remove_all(row.at, ignored);
        fs::remove_all(row.at.parent_path() / "target", ignored);
    }
}

// The kernel holds what the helper's own rules would: with every rule of the helper taken
// out, under the sandbox its places give it their own files alone, and no file beside them
// opens; the same run outside the sandbox reads every one of them.
TEST_F(CatalogHelpers, TheSandboxHoldsWhenTheHelpersOwnRulesAreTakenOut) {
    if (!fs::exists(interpreter)) GTEST_SKIP() << "no /usr/bin/python3";
    if (Sandbox::availability() != Sandbox::Availability::available) GTEST_SKIP() << "no working bubblewrap";
    const auto script = TessalAgentCatalogPreset::bundledScriptURL();
    ASSERT_TRUE(script);
    const fs::path skills = home / ".claude" / "skills";
    const fs::path plugins = project / ".claude" / "plugins";
    writeFile(skills / "own" / "SKILL.md", "---\nname: own-skill\n---\n");
    writeFile(plugins / "own" / "plugin.json", R"({"name":"own-plugin"})");
    writeFile(home / ".codex" / "plugins" / "codex" / "plugin.json", R"({"name":"codex-plugin"})");
    std::vector<fs::path> secrets;
    for (const char* name :
         {".git-credentials", ".netrc", ".config/gh/hosts.yml", ".ssh/id_ed25519",
          ".local/share/TessalAI/conversations.json", ".codex/auth.json", ".claude/.credentials.json"}) {
        writeFile(home / name, canary(name));
        secrets.push_back(home / name);
    }
    writeFile(project / ".env", canary("env"));
    writeFile(project / "config" / "credentials.json", canary("credentials"));
    writeFile(project / "x" / "SKILL.md", "---\nname: " + canary("project-root") + "\n---\n");
    secrets.insert(secrets.end(), {project / ".env", project / "config" / "credentials.json", outside / "SKILL.md"});
    link(home / ".git-credentials", skills / "git" / "SKILL.md");
    link("../../../.env", plugins / "env" / "plugin.json");
    link("../../../config/credentials.json", plugins / "credentials" / "plugin.json");
    link(home / ".codex" / "auth.json", home / ".codex" / "plugins" / "auth" / "plugin.json");
    link(home / ".local/share/TessalAI/conversations.json", skills / "chats" / "SKILL.md");
    // Places linked out of their root, to the root itself, and to the folder that holds
    // other places (and Claude's own credentials).
    link(outside, home / ".agents" / "skills");
    link(project, project / ".codex" / "skills");
    link(home / ".claude", project / ".agents" / "skills");
    link("../.claude", home / ".codex" / "skills");

    const auto profile = TessalAgentCatalogPreset::makeProfile(script, home, project, interpreter);
    ASSERT_TRUE(profile);
    auto policy = MCPCatalogHelper::confinement(profile->arguments, {{"PATH", "/usr/bin:/bin"}});
    ASSERT_TRUE(policy) << "the shipped helper is not confined";
    policy->readOnlyPaths.push_back(fixturesDirectory() / "catalog");
    std::vector<std::string> arguments = {"-I", (fixturesDirectory() / "catalog" / "checks_bypassed.py").string(),
                                          script->parent_path().string(), home.string(), project.string()};
    for (const auto& path : secrets) arguments.push_back(path.string());

    auto run = [&](bool confined) {
        SubprocessOptions options;
        if (confined) {
            options = Sandbox::processOptions(*policy, interpreter.string(), arguments);
        } else {
            options.executable = interpreter.string();
            options.arguments = arguments;
            options.standardOutput = SubprocessOptions::Stream::pipe;
            options.standardError = SubprocessOptions::Stream::toOutput;
        }
        return Subprocess::run(options);
    };
    const auto unconfined = run(false);
    ASSERT_EQ(unconfined.exitCode, 0) << unconfined.output;
    for (const char* name : {".git-credentials", "env", "credentials", ".codex/auth.json", "skill", "project-root",
                             ".local/share/TessalAI/conversations.json"}) {
        EXPECT_NE(unconfined.output.find(canary(name)), std::string::npos) << name << "\n" << unconfined.output;
    }
    const auto confined = run(true);
    ASSERT_EQ(confined.exitCode, 0) << confined.output;
    EXPECT_EQ(confined.output.find("CANARY-"), std::string::npos) << confined.output;
    for (const char* own : {"own-skill", "own-plugin", "codex-plugin"}) {
        EXPECT_NE(confined.output.find(own), std::string::npos) << own << "\n" << confined.output;
    }
    for (const auto& path : secrets) {
        EXPECT_NE(confined.output.find("not opened " + path.string()), std::string::npos) << confined.output;
    }
}

// A connection that runs a shipped helper starts it inside the sandbox; any other local
// server starts as it is.
TEST_F(CatalogHelpers, TheTransportStartsAShippedHelperInsideTheSandbox) {
    if (!fs::exists(interpreter)) GTEST_SKIP() << "no /usr/bin/python3";
    if (Sandbox::availability() != Sandbox::Availability::available) GTEST_SKIP() << "no working bubblewrap";
    for (const bool bridge : {true, false}) {
        const auto script =
            bridge ? TessalAgentCatalogPreset::bundledScriptURL() : TessalCodexCatalogPreset::bundledScriptURL();
        ASSERT_TRUE(script);
        auto profile = bridge ? TessalAgentCatalogPreset::makeProfile(script, home, project, interpreter)
                              : TessalCodexCatalogPreset::makeProfile(script, interpreter);
        ASSERT_TRUE(profile);
        MCPStdioTransport transport(*profile, {}, 30);
        std::error_code error;
        EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(transport.processID()) + "/exe", error),
                  Sandbox::launcherPath());
        const std::string reply = transport.request(R"({"jsonrpc":"2.0","id":"1","method":"ping"})", "1");
        EXPECT_NE(reply.find(R"("result": {})"), std::string::npos) << reply;
        // The same script copied out of the shipped folder is another server.
        fs::copy_file(*script, outside / script->filename(), fs::copy_options::overwrite_existing);
        EXPECT_FALSE(MCPCatalogHelper::confinement({"-I", (outside / script->filename()).string()}, {}));
        EXPECT_TRUE(MCPCatalogHelper::confinement({"-I", script->string()}, {}));
    }
    // An interpreter the sandbox does not show is refused by name, not started to fail.
    link(interpreter, outside / "bin" / "python3");
    auto profile = TessalAgentCatalogPreset::makeProfile(TessalAgentCatalogPreset::bundledScriptURL(), home,
                                                         std::nullopt, outside / "bin" / "python3");
    ASSERT_TRUE(profile);
    try {
        MCPStdioTransport transport(*profile, {}, 30);
        ADD_FAILURE() << "started under " << profile->command;
    } catch (const MCPError& error) {
        EXPECT_NE(error.message().find("system's own python3"), std::string::npos) << error.message();
    }
}

}  // namespace
}  // namespace tessal::test
