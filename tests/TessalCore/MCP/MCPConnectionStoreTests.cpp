#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Platform/AtomicFile.h"
#include "Platform/JsonCoding.h"
#include "Platform/SecretStore.h"
#include "Platform/Text.h"
#include "TessalCore/MCP/MCPConnectionStore.h"
#include "TessalCore/MCP/MCPCredentialStore.h"
#include "TessalCore/MCP/MCPTestSupport.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

using test::mcpMessageOf;
using test::readFile;
using test::TemporaryDirectory;
using test::writeFile;

const std::string duplicatesSentence = "Saved MCP connections contain duplicate entries or too many servers.";
const std::string keyringSentence =
    "MCP credentials could not be accessed in the keyring. Unlock your login keyring or enter the credentials again.";

unsigned modeOf(const std::filesystem::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

std::vector<MCPConnectionProfile> manyProfiles(std::size_t count) {
    std::vector<MCPConnectionProfile> profiles;
    for (std::size_t i = 0; i < count; ++i) profiles.push_back(test::httpProfile("https://mcp.example.com/mcp"));
    return profiles;
}

class MCPConnectionStoreTest : public ::testing::Test {
protected:
    TemporaryDirectory folder;
    std::filesystem::path file = folder / "private" / "mcp-connections.json";
    MCPConnectionStore store{file};
};

TEST_F(MCPConnectionStoreTest, MissingFileLoadsNothingAndCreatesNothing) {
    EXPECT_TRUE(store.load().empty());
    EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
}

TEST_F(MCPConnectionStoreTest, SavesNormalisedProfilesWithSortedKeysPrivately) {
    auto http = test::httpProfile("https://mcp.example.com/mcp");
    http.name = "  Design  ";
    http.command = "left over";
    auto local = test::stdioProfile("npx", {"-y", "@scope/server"}, MCPPermission::readOnly);
    store.save({http, local});

    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
    EXPECT_EQ(modeOf(file), 0600u);
    std::string text = readFile(file);
    auto position = [&](const char* key) { return text.find(std::string("\"") + key + "\""); };
    const char* order[] = {"arguments", "command", "enabled", "endpoint", "id", "name", "permission", "transport"};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) EXPECT_LT(position(order[i]), position(order[i + 1]));
    EXPECT_EQ(text.find("left over"), std::string::npos);

    auto loaded = store.load();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].name, "Design");
    EXPECT_EQ(loaded[0].command, "");
    EXPECT_EQ(loaded[1], local);
}

TEST_F(MCPConnectionStoreTest, EmptyListIsAnEmptyArray) {
    store.save({});
    EXPECT_EQ(json::parse(readFile(file)), Json::array());
    EXPECT_TRUE(store.load().empty());
}

TEST_F(MCPConnectionStoreTest, WiderFileModesAreNarrowed) {
    store.save({});
    std::filesystem::permissions(file, std::filesystem::perms(0644));
    store.save(manyProfiles(1));
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST_F(MCPConnectionStoreTest, ListLimits) {
    EXPECT_EQ(mcpMessageOf([&] { store.save(manyProfiles(100)); }), "");
    EXPECT_EQ(store.load().size(), 100u);
    auto twins = manyProfiles(2);
    twins[1].id = twins[0].id;
    for (const auto& list : {manyProfiles(101), twins}) {
        EXPECT_EQ(mcpMessageOf([&] { store.save(list); }), duplicatesSentence);
        writeFile(file, json::writeCompact(json::encodeArray(list)));
        EXPECT_EQ(mcpMessageOf([&] { store.load(); }), duplicatesSentence);
    }
}

TEST_F(MCPConnectionStoreTest, FileSizeCap) {
    std::filesystem::create_directories(file.parent_path());
    std::string array = json::writeCompact(json::encodeArray(manyProfiles(1)));
    std::string exact = array + std::string(MCPConnectionStore::maximumFileBytes - array.size(), ' ');
    writeFile(file, exact);
    EXPECT_EQ(store.load().size(), 1u);
    writeFile(file, exact + " ");
    EXPECT_EQ(mcpMessageOf([&] { store.load(); }), "The MCP connections file is too large.");
}

TEST_F(MCPConnectionStoreTest, InvalidContentFailsAndIsKeptAsideOnTheNextSave) {
    auto blank = manyProfiles(1);
    blank[0].name = "   ";
    std::filesystem::create_directories(file.parent_path());
    std::string content = json::writeCompact(json::encodeArray(blank));
    writeFile(file, content);
    EXPECT_EQ(mcpMessageOf([&] { store.load(); }), "Give the MCP connection a name of at most 120 characters.");
    EXPECT_EQ(readFile(file), content);

    Json missing = json::encodeArray(manyProfiles(1));
    missing[0].erase("permission");
    writeFile(file, missing.dump());
    EXPECT_THROW(store.load(), DecodingError);

    // The unreadable file survives the save that follows.
    store.save(manyProfiles(1));
    EXPECT_EQ(readFile(file.string() + ".unreadable"), missing.dump());
    EXPECT_EQ(store.load().size(), 1u);
}

TEST_F(MCPConnectionStoreTest, AStoreThatNeverLoadedKeepsAnUnreadableFileAside) {
    std::filesystem::create_directories(file.parent_path());
    auto blank = manyProfiles(1);
    blank[0].name = "   ";
    const std::string cases[] = {
        "[{ not json",
        json::writeCompact(json::encodeArray(blank)),
        json::writeCompact(json::encodeArray(manyProfiles(1))) + std::string(MCPConnectionStore::maximumFileBytes, ' '),
    };
    const std::filesystem::path aside = file.string() + ".unreadable";
    for (const std::string& content : cases) {
        writeFile(file, content);
        std::filesystem::remove(aside);
        MCPConnectionStore(file).save(manyProfiles(2));
        EXPECT_EQ(readFile(aside), content) << content.substr(0, 40);
        EXPECT_EQ(store.load().size(), 2u);
    }

    // A file that loads is replaced and nothing is set aside.
    std::filesystem::remove(aside);
    MCPConnectionStore(file).save(manyProfiles(1));
    EXPECT_FALSE(std::filesystem::exists(aside));
    EXPECT_EQ(store.load().size(), 1u);
}

class MCPCredentialStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemorySecretStore> keyring = std::make_shared<InMemorySecretStore>();
    MCPCredentialStore store{MCPCredentialStore::defaultService, keyring};
    Uuid connection = Uuid::random();
};

TEST_F(MCPCredentialStoreTest, SavesCompactJSONUnderTheUpperCaseIdentifier) {
    EXPECT_EQ(store.load(connection), MCPConnectionSecrets{});
    MCPConnectionSecrets secrets{"sk-1", {{"X-Team", "a"}}, {{"API_HOME", "/x"}}, {{"key", "v"}}};
    store.save(secrets, connection);
    EXPECT_EQ(store.load(connection), secrets);
    auto stored = keyring->read("com.tessal.mcp-connections", connection.text());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->find(' '), std::string::npos);
    EXPECT_FALSE(keyring->read("com.tessal.mcp-connections", text::lowercased(connection.text())).has_value());

    MCPConnectionSecrets second{"sk-2", {}, {}, {}};
    store.save(second, connection);
    EXPECT_EQ(store.load(connection), second);
    EXPECT_EQ(keyring->itemCount(), 1u);
    store.remove(connection);
    store.remove(connection);
    EXPECT_EQ(keyring->itemCount(), 0u);
}

TEST_F(MCPCredentialStoreTest, SizeLimitCountsTheEncodedBytes) {
    // {"bearerToken":"","environment":{"V":"…"},"headers":{},"queryParameters":{}} around the value.
    auto encodedSize = [](const MCPConnectionSecrets& secrets) { return json::writeCompact(Json(secrets)).size(); };
    MCPConnectionSecrets secrets;
    for (int i = 0; i < 15; ++i) secrets.environment["V" + std::to_string(i)] = std::string(16384, 'v');
    std::size_t base = encodedSize(secrets);
    ASSERT_LT(base, MCPCredentialStore::maximumBytes);
    std::size_t missing = MCPCredentialStore::maximumBytes - base;
    secrets.environment["W"] = "";
    secrets.environment["W"] = std::string(missing - (encodedSize(secrets) - base), 'w');
    ASSERT_EQ(encodedSize(secrets), MCPCredentialStore::maximumBytes);
    store.save(secrets, connection);
    EXPECT_EQ(store.load(connection), secrets);

    auto larger = secrets;
    larger.environment["W"] += "w";
    EXPECT_EQ(mcpMessageOf([&] { store.save(larger, connection); }), "MCP credentials exceed the size limit.");
    EXPECT_EQ(store.load(connection), secrets);
}

TEST_F(MCPCredentialStoreTest, StoredDataIsCheckedWhenRead) {
    keyring->write("com.tessal.mcp-connections", connection.text(), "not json");
    EXPECT_THROW(store.load(connection), DecodingError);

    MCPConnectionSecrets tooMany;
    for (int i = 0; i < 33; ++i) tooMany.headers["X-H" + std::to_string(i)] = "v";
    keyring->write("com.tessal.mcp-connections", connection.text(), json::writeCompact(Json(tooMany)));
    EXPECT_EQ(mcpMessageOf([&] { store.load(connection); }),
              "MCP credentials contain invalid values or exceed the size limit.");
    EXPECT_EQ(mcpMessageOf([&] { store.save(tooMany, connection); }),
              "MCP credentials contain invalid values or exceed the size limit.");
}

TEST_F(MCPCredentialStoreTest, LockedKeyring) {
    keyring->setAvailable(false);
    EXPECT_EQ(mcpMessageOf([&] { store.load(connection); }), keyringSentence);
    EXPECT_EQ(mcpMessageOf([&] { store.save({}, connection); }), keyringSentence);
    EXPECT_EQ(mcpMessageOf([&] { store.remove(connection); }), keyringSentence);
}

}  // namespace
}  // namespace tessal
