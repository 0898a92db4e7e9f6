#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/StoragePaths.h"
#include "Platform/Subprocess.h"
#include "TessalApp/Integrations/TessalCatalogPresets.h"
#include "TessalCore/MCP/MCPClient.h"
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
    struct Case {
        const char* what;
        fs::path target;
        fs::path at;
    };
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
    };
    link(project / "hop-2", project / "hop-1");
    link(outside / "plugin.json", project / "hop-2");
    // A link inside the home to each folder of keys and credentials, by a relative path.
    for (std::string_view name : StoragePaths::credentialFolderNames) {
        const auto at = homePlugins / ("key-" + std::to_string(cases.size())) / "plugin.json";
        cases.push_back(
            {"a link into a credential folder", fs::path("../../..") / std::string(name) / "auth.json", at});
    }
    for (const auto& row : cases) link(row.target, row.at);
    // What stays readable: a manifest, a link to one inside the root, a Codex plug-in.
    writeFile(plugins / "real" / "plugin.json", R"({"name":"real"})");
    link(plugins / "real" / "plugin.json", plugins / "inside" / "plugin.json");
    writeFile(home / ".codex" / "plugins" / "kept" / "plugin.json", R"({"name":"codex-kept"})");
    // Skills: one linked out of the project, read by listing and by its path.
    link(outside / "SKILL.md", project / ".claude" / "skills" / "away" / "SKILL.md");

    const auto bridge =
        answers(TessalAgentCatalogPreset::bundledScriptURL(),
                {{"list_cached_plugins", {}},
                 {"list_local_skills", {}},
                 {"read_local_skill",
                  {{"path", DevelopmentJSONValue::string((project / ".claude/skills/away/SKILL.md").string())}}},
                 {"read_local_skill", {{"path", DevelopmentJSONValue::string((outside / "SKILL.md").string())}}}});
    const auto codex = answers(TessalCodexCatalogPreset::bundledScriptURL(),
                               {{"list_codex_plugins", {}}, {"list_compatible_connections", {}}}, false);
    ASSERT_EQ(bridge.size(), 4u);
    ASSERT_EQ(codex.size(), 2u);
    std::vector<std::string> all = bridge;
    all.insert(all.end(), codex.begin(), codex.end());
    for (const auto& answer : all) EXPECT_EQ(answer.find("CANARY-"), std::string::npos) << answer;

    const std::string& listed = bridge[0];
    for (const auto& row : cases) {
        EXPECT_NE(listed.find(row.at.string()), std::string::npos) << row.what << " is not named\n" << listed;
    }
    EXPECT_NE(listed.find("\"note\": \"left out: a link outside the folder\""), std::string::npos) << listed;
    EXPECT_NE(listed.find("\"note\": \"left out: a folder of keys and credentials\""), std::string::npos) << listed;
    EXPECT_NE(listed.find(R"({\"name\":\"real\"})"), std::string::npos) << listed;
    EXPECT_NE(listed.find((plugins / "real" / "plugin.json").string()), std::string::npos) << listed;
    EXPECT_NE(listed.find("codex-kept"), std::string::npos) << listed;
    EXPECT_NE(bridge[1].find((project / ".claude/skills/away/SKILL.md").string()), std::string::npos) << bridge[1];
    EXPECT_NE(bridge[2].find("left out: a link outside the folder"), std::string::npos) << bridge[2];
    EXPECT_NE(bridge[3].find("left out: a link outside the folder"), std::string::npos) << bridge[3];
    EXPECT_NE(codex[0].find("codex-kept"), std::string::npos) << codex[0];
    EXPECT_NE(codex[0].find((home / ".codex/plugins/key/mcp.json").string()), std::string::npos) << codex[0];
}

TEST_F(CatalogHelpers, AFolderReplacedByALinkBetweenTheCheckAndTheReadIsNotFollowed) {
    if (!fs::exists(interpreter)) GTEST_SKIP() << "no /usr/bin/python3";
    const auto script = TessalAgentCatalogPreset::bundledScriptURL();
    ASSERT_TRUE(script);
    // The skill's folder links to a real folder in the project, which is swapped for a
    // link to the outside right after the path was resolved.
    writeFile(project / "real" / "SKILL.md", "---\nname: kept\n---\n");
    link(project / "real", project / ".claude" / "skills" / "notes");
    const auto path = project / ".claude" / "skills" / "notes" / "SKILL.md";
    SubprocessOptions options;
    options.executable = interpreter.string();
    options.arguments = {"-I",
                         (fixturesDirectory() / "catalog" / "swap_during_read.py").string(),
                         script->parent_path().string(),
                         project.string(),
                         path.string(),
                         (project / "real").string(),
                         outside.string()};
    options.standardOutput = SubprocessOptions::Stream::pipe;
    options.standardError = SubprocessOptions::Stream::toOutput;
    const auto run = Subprocess::run(options);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("not swapped"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("CANARY-"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("refused: left out: a link outside the folder"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace tessal::test
