#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "TessalApp/Integrations/TessalCatalogPresets.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

namespace fs = std::filesystem;

class CatalogPresets : public ::testing::Test {
protected:
    CatalogPresets() {
        ensureQtApplication();
        writeFile(script, "print('helper')\n");
    }
    TemporaryDirectory folder;
    fs::path script = folder / "agent_catalog_mcp.py";
    fs::path interpreter = "/usr/bin/python3";
};

TEST_F(CatalogPresets, TheBridgeStartsTheScriptInIsolatedModeWithTheFolders) {
    auto profile = TessalAgentCatalogPreset::makeProfile(script, "/home/someone", std::nullopt, interpreter);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->arguments, (std::vector<std::string>{"-I", script.string(), "--home-root", "/home/someone"}));
    EXPECT_EQ(profile->command, "/usr/bin/python3");
    EXPECT_EQ(profile->transport, MCPTransport::stdio);
    EXPECT_TRUE(profile->endpoint.empty());
    EXPECT_FALSE(profile->enabled);
    EXPECT_EQ(profile->permission, MCPPermission::readOnly);
    EXPECT_EQ(profile->name, "Claude & Codex bridge");

    // The project folder is frozen as given, with its ".." resolved.
    auto withProject =
        TessalAgentCatalogPreset::makeProfile(script, "/home/someone", fs::path("/work/a/../project"), interpreter);
    ASSERT_TRUE(withProject);
    ASSERT_EQ(withProject->arguments.size(), 6u);
    EXPECT_EQ(withProject->arguments[4], "--project-root");
    EXPECT_EQ(withProject->arguments[5], "/work/project");

    auto codex = TessalCodexCatalogPreset::makeProfile(script, interpreter);
    ASSERT_TRUE(codex);
    EXPECT_EQ(codex->arguments, (std::vector<std::string>{"-I", script.string()}));
    EXPECT_TRUE(codex->enabled);
    EXPECT_EQ(codex->permission, MCPPermission::readOnly);

    // Two calls differ only in the identifier.
    auto again = TessalCodexCatalogPreset::makeProfile(script, interpreter);
    EXPECT_NE(again->id, codex->id);
    again->id = codex->id;
    EXPECT_EQ(*again, *codex);
}

TEST_F(CatalogPresets, MissingOrUnusableScriptsAndFoldersGiveNoProfile) {
    fs::create_directories(folder / "a-folder.py");
    struct Case {
        const char* what;
        std::optional<fs::path> script;
        fs::path home;
        std::optional<fs::path> project;
        std::optional<fs::path> interpreter;
    };
    const Case cases[] = {
        {"no script", std::nullopt, "/home/someone", std::nullopt, interpreter},
        {"a relative script", fs::path("agent_catalog_mcp.py"), "/home/someone", std::nullopt, interpreter},
        {"a folder", folder / "a-folder.py", "/home/someone", std::nullopt, interpreter},
        {"nothing there", folder / "missing.py", "/home/someone", std::nullopt, interpreter},
        {"a relative home", script, "home", std::nullopt, interpreter},
        {"a relative project", script, "/home/someone", fs::path("project"), interpreter},
        {"no trusted interpreter", script, "/home/someone", std::nullopt, std::nullopt},
    };
    for (const auto& row : cases) {
        EXPECT_FALSE(TessalAgentCatalogPreset::makeProfile(row.script, row.home, row.project, row.interpreter))
            << row.what;
    }
    EXPECT_FALSE(TessalCodexCatalogPreset::makeProfile(std::nullopt, interpreter));
    EXPECT_FALSE(TessalCodexCatalogPreset::makeProfile(folder / "a-folder.py", interpreter));
    if (::geteuid() != 0) {
        fs::permissions(script, fs::perms::none);
        EXPECT_FALSE(TessalCodexCatalogPreset::makeProfile(script, interpreter)) << "an unreadable script";
    }
}

TEST_F(CatalogPresets, OnlyARootOwnedInterpreterThatNobodyElseMayChangeIsUsed) {
    if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    EXPECT_TRUE(TessalCatalogInterpreter::isTrusted("/usr/bin/python3"));
    EXPECT_TRUE(TessalCatalogInterpreter::resolve({"/usr/bin/python3"}));

    // A link of the user's, a copy the user owns, and a group-writable copy.
    fs::create_symlink("/usr/bin/python3", folder / "link-python3");
    fs::copy_file(fs::canonical("/usr/bin/python3"), folder / "copy-python3");
    fs::copy_file(fs::canonical("/usr/bin/python3"), folder / "shared-python3");
    ::chmod((folder / "shared-python3").c_str(), 0775);
    for (const char* name : {"link-python3", "copy-python3", "shared-python3"}) {
        // Root owns the test's own link and copy.
        if (::geteuid() == 0 && std::string(name) != "shared-python3") continue;
        EXPECT_FALSE(TessalCatalogInterpreter::isTrusted(folder / name)) << name;
    }
    EXPECT_FALSE(TessalCatalogInterpreter::resolve({folder / "shared-python3", "relative/python3"}));
    EXPECT_EQ(TessalCatalogInterpreter::resolve({folder / "shared-python3", "/usr/bin/python3"}),
              fs::canonical("/usr/bin/python3"));
}

}  // namespace
}  // namespace tessal::test
