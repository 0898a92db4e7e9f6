/*
 * Checks who may start the host: the caller's origin and the executable path are compared with the
 * native messaging manifests under the home folder. Registration writes one manifest for each of
 * two browsers, and validation reads them back and returns the extension ID. At least one manifest
 * must be there, and each one present must agree. Tests start from a registered home, change
 * something in it or in the arguments, and look at the refusal: invalidOrigin for a mismatch, a
 * malformed value or no manifest, invalidPath for an entry on disk that is not acceptable.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Json.h"
#include "TessalAutomation/ChromeBridge/ChromeBridgeTestSupport.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePolicy.h"
#include "TessalAutomation/ChromeBridge/TessalChromeNativeManifest.h"
#include "TessalAutomation/ChromeBridge/TessalChromeNativeOrigin.h"

namespace tessal {
namespace {

namespace fs = std::filesystem;
using test::chrome::expectBridgeError;
using test::chrome::kExtensionID;
using test::chrome::Kind;
using test::chrome::kOrigin;
using test::chrome::RegisteredHome;

// Both folders are derived from setup, so setup has to stay the first member. The manifests are
// already registered when a test body starts.
class ChromeNativeOriginTest : public ::testing::Test {
protected:
    RegisteredHome setup;
    fs::path chrome = setup.home / ".config/google-chrome/NativeMessagingHosts";
    fs::path chromium = setup.home / ".config/chromium/NativeMessagingHosts";

    std::string validate(const std::string& origin = kOrigin) const {
        return TessalChromeNativeOrigin::validate(origin, setup.executable.string(), setup.home);
    }
    TessalChromeNativeManifest manifestIn(const fs::path& folder) const {
        return TessalChromeBridgePolicy::decode<TessalChromeNativeManifest>(
            test::readFile(folder / "ai.tessal.chrome.json"));
    }
    // Ends with mode 0600, the mode registration itself produces, so a refusal afterwards is due
    // to the content.
    void writeManifest(const fs::path& folder, const TessalChromeNativeManifest& manifest) const {
        test::writeFile(folder / "ai.tessal.chrome.json", TessalChromeBridgePolicy::encode(manifest));
        ::chmod((folder / "ai.tessal.chrome.json").c_str(), 0600);
    }
};

TEST_F(ChromeNativeOriginTest, RegistrationWritesBothBrowsersManifests) {
    for (const auto& folder : {chrome, chromium}) {
        SCOPED_TRACE(folder.string());
        const auto manifest = manifestIn(folder);
        EXPECT_EQ(manifest.name, "ai.tessal.chrome");
        EXPECT_EQ(manifest.description, "Tessal Chrome browser bridge");
        EXPECT_EQ(manifest.path, setup.executable.string());
        EXPECT_EQ(manifest.type, "stdio");
        EXPECT_EQ(manifest.allowed_origins, std::vector<std::string>{kOrigin});
        EXPECT_EQ(fs::status(folder / "ai.tessal.chrome.json").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(validate(), kExtensionID);
}

TEST_F(ChromeNativeOriginTest, OnlyTheExactOriginIsAccepted) {
    const std::string letters(kExtensionID);
    // The entries spoil the origin in small ways: no closing slash, a letter outside a to p, an ID
    // one letter short or long, an added path, port or user. Even the scheme in capitals is
    // refused.
    const std::string refused[] = {
        "chrome-extension://" + letters,
        "chrome-extension://A" + letters.substr(1) + "/",
        "chrome-extension://q" + letters.substr(1) + "/",
        "chrome-extension://" + letters.substr(1) + "/",
        "chrome-extension://a" + letters + "/",
        "CHROME-EXTENSION://" + letters + "/",
        "chrome-extension://" + letters + "/path",
        "chrome-extension://" + letters + ":80/",
        "chrome-extension://user@" + letters + "/",
        "",
    };
    for (const auto& origin : refused) {
        SCOPED_TRACE(origin);
        expectBridgeError(Kind::invalidOrigin, [&] { validate(origin); });
    }
}

TEST_F(ChromeNativeOriginTest, ManifestsMustAllowTheOriginAloneAndNameTheExecutable) {
    auto manifest = manifestIn(chrome);
    struct Case {
        const char* name;
        std::function<void(TessalChromeNativeManifest&)> change;
    };
    const Case cases[] = {
        {"a second origin",
         [](auto& m) { m.allowed_origins.push_back("chrome-extension://" + std::string(32, 'b') + "/"); }},
        {"another origin", [](auto& m) { m.allowed_origins = {"chrome-extension://" + std::string(32, 'b') + "/"}; }},
        {"another name", [](auto& m) { m.name = "ai.tessal.other"; }},
        {"another type", [](auto& m) { m.type = "socket"; }},
        {"a dot in the path", [&](auto& m) { m.path = (setup.hostFolder / "." / "TessalChromeHost").string(); }},
        {"the path through a link", [&](auto& m) { m.path = (setup.home / "alias" / "TessalChromeHost").string(); }},
    };
    // The link makes the last row's path lead to the real executable. It is refused all the same,
    // because the manifest must hold the expected path text, not merely reach the same file.
    fs::create_directory_symlink(setup.hostFolder, setup.home / "alias");
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto changed = manifest;
        row.change(changed);
        // A mismatching copy in either browser's folder is refused.
        for (const auto& folder : {chrome, chromium}) {
            // One folder at a time holds the bad copy. If the good one were not put back, the copy
            // left in the Chrome folder would cause the next refusal and the Chromium check would
            // prove nothing.
            writeManifest(folder, changed);
            expectBridgeError(Kind::invalidOrigin, [&] { validate(); });
            writeManifest(folder, manifest);
        }
    }
    // The description is not looked at.
    manifest.description.reset();
    writeManifest(chrome, manifest);
    EXPECT_EQ(validate(), kExtensionID);

    // A number where the name should be text fails in decoding, and the valid Chrome manifest does
    // not keep this one from being read.
    test::writeFile(chromium / "ai.tessal.chrome.json", "{\"name\":1}");
    ::chmod((chromium / "ai.tessal.chrome.json").c_str(), 0600);
    EXPECT_THROW(validate(), DecodingError);
}

TEST_F(ChromeNativeOriginTest, OneBrowserFolderIsEnoughButOneIsNeeded) {
    fs::remove_all(setup.home / ".config/google-chrome");
    EXPECT_EQ(validate(), kExtensionID);
    // Removes the manifest but leaves its folder; the next step removes the folders as well. Both
    // count as having no manifest at all.
    fs::remove(chromium / "ai.tessal.chrome.json");
    expectBridgeError(Kind::invalidOrigin, [&] { validate(); });
    fs::remove_all(setup.home / ".config");
    expectBridgeError(Kind::invalidOrigin, [&] { validate(); });
    EXPECT_FALSE(fs::exists(setup.home / ".config"));  // never created by the check
}

TEST_F(ChromeNativeOriginTest, LinksAndUnsafeEntriesAreRefused) {
    // A manifest folder reached through a link.
    fs::rename(setup.home / ".config/chromium", setup.home / "elsewhere");
    // The manifest behind the link is unchanged and the other browser's is good, so the link alone
    // causes the refusal.
    fs::create_directory_symlink(setup.home / "elsewhere", setup.home / ".config/chromium");
    expectBridgeError(Kind::invalidPath, [&] { validate(); });
    // Removes the link itself, not the folder it points to, which leaves the Google Chrome
    // manifest to satisfy the check.
    fs::remove(setup.home / ".config/chromium");
    EXPECT_EQ(validate(), kExtensionID);

    // An executable path with "..", even one that leads to the right file.
    const std::string roundabout = (setup.hostFolder / ".." / "bin" / "TessalChromeHost").string();
    // The path is refused for its form, hence invalidOrigin and not the invalidPath given for a
    // bad entry on disk.
    expectBridgeError(Kind::invalidOrigin,
                      [&] { TessalChromeNativeOrigin::validate(kOrigin, roundabout, setup.home); });

    // An executable that others may change.
    ::chmod(setup.executable.c_str(), 0777);
    expectBridgeError(Kind::invalidPath, [&] { validate(); });
}

TEST_F(ChromeNativeOriginTest, RegistrationChecksItsInputsAndReplacesOnlyPrivateManifests) {
    struct Case {
        const char* name;
        std::string extensionID;
        fs::path folder;
        Kind kind;
    };
    const Case cases[] = {
        {"upper case", "ABCDEFGHIJKLMNOPABCDEFGHIJKLMNOP", setup.hostFolder, Kind::invalidOrigin},
        {"a q", "q" + std::string(kExtensionID).substr(1), setup.hostFolder, Kind::invalidOrigin},
        {"31 letters", std::string(31, 'a'), setup.hostFolder, Kind::invalidOrigin},
        {"relative folder", std::string(kExtensionID), "bin", Kind::invalidOrigin},
        {"folder with ..", std::string(kExtensionID), setup.hostFolder / ".." / "bin", Kind::invalidOrigin},
        {"no host there", std::string(kExtensionID), setup.home, Kind::invalidPath},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Malformed values give invalidOrigin; a well-formed folder without the host executable
        // gives invalidPath.
        expectBridgeError(
            row.kind, [&] { TessalChromeNativeRegistration::registerHost(row.extensionID, row.folder, setup.home); });
    }

    const std::string other(32, 'c');
    // Registering again replaces the manifests: the new origin stands alone instead of joining the
    // earlier one.
    TessalChromeNativeRegistration::registerHost(other, setup.hostFolder, setup.home);
    EXPECT_EQ(manifestIn(chromium).allowed_origins, std::vector<std::string>{"chrome-extension://" + other + "/"});

    ::chmod((chrome / "ai.tessal.chrome.json").c_str(), 0644);
    // A manifest that others can read is not replaced. The attempt uses the first ID, so finding
    // the second one afterwards shows that the Chrome file was left alone.
    expectBridgeError(Kind::invalidPath, [&] {
        TessalChromeNativeRegistration::registerHost(std::string(kExtensionID), setup.hostFolder, setup.home);
    });
    EXPECT_EQ(manifestIn(chrome).allowed_origins, std::vector<std::string>{"chrome-extension://" + other + "/"});
    ::chmod((chrome / "ai.tessal.chrome.json").c_str(), 0600);
    // The Chrome file has mode 0600 again, so only the changed owner can cause the next refusal.
    // Giving a file to another user normally takes root rights; without them the test fails at
    // this line.
    ASSERT_EQ(::chown((chromium / "ai.tessal.chrome.json").c_str(), 65534, 65534), 0);
    expectBridgeError(Kind::invalidPath, [&] {
        TessalChromeNativeRegistration::registerHost(std::string(kExtensionID), setup.hostFolder, setup.home);
    });
}

}  // namespace
}  // namespace tessal
