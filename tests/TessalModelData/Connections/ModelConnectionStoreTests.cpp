/*
 * Runs a connection store against real files in a temporary folder and checks what load() and
 * save() do to the bytes on disk. Loading parses and validates but leaves the file as it was;
 * saving validates first and then writes indented JSON with sorted keys. Failures must not lose
 * data: a refused save keeps the old file, and a save over a file that cannot be loaded first puts
 * that file aside under an added .unreadable suffix.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Json.h"
#include "TessalModelData/Connections/ModelConnectionStore.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

using test::readFile;
using test::TemporaryDirectory;
using test::writeFile;

// A fresh random id for each call keeps profiles apart, since a state with duplicate ids does not
// validate. Tests that compare exact bytes replace it with a fixed one.
ModelConnectionProfile profile(std::string name, std::string endpoint) {
    ModelConnectionProfile value;
    value.id = Uuid::random();
    value.name = std::move(name);
    value.kind = ModelProviderKind::openAICompatible;
    value.endpoint = std::move(endpoint);
    value.selectedModel = "model-a";
    return value;
}

class ModelConnectionStoreTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, and each one here uses the one before it:
    // the path needs the folder and the store needs the path. Changing the order would use a
    // member before it exists.
    TemporaryDirectory folder;
    // The "private" folder does not exist at first. Tests that write the file by hand have to
    // create it, while save() must do so by itself.
    std::filesystem::path file = folder / "private" / "model-connections.json";
    ModelConnectionStore store{file};
};

TEST_F(ModelConnectionStoreTest, MissingFileLoadsTheDefaultStateAndCreatesNothing) {
    EXPECT_EQ(store.load(), ModelConnectionState{});
    // Looks at the parent folder and not just the file, because a load must not create the folder
    // either.
    EXPECT_FALSE(std::filesystem::exists(file.parent_path()));
}

TEST_F(ModelConnectionStoreTest, SaveWritesTheValidatedStateWithSortedKeys) {
    ModelConnectionState state;
    state.profiles = {profile("  Work server ", "https://API.example.com/")};
    state.profiles[0].settings.temperature = 0.5;
    state.profiles[0].settings.responseSpeed = TessalResponseSpeed::fast;
    state.activeConnectionID = state.profiles[0].id;
    store.save(state);

    std::string text = readFile(file);
    EXPECT_NE(text.find("\n"), std::string::npos);
    // Slashes are stored in JSON's escaped form \/, and the C++ literal doubles the backslash. The
    // saved endpoint is also the normalised one, with a lower-case host and /v1 added.
    EXPECT_NE(text.find("https:\\/\\/api.example.com\\/v1"), std::string::npos) << text;
    // Keys appear in sorted order at every level.
    auto position = [&](const char* key) { return text.find(std::string("\"") + key + "\""); };
    // The search includes both quotes, so looking for "id" does not match inside
    // "activeConnectionID". The first hit is used, which is enough with a single profile.
    EXPECT_LT(position("activeConnectionID"), position("builtinSettings"));
    EXPECT_LT(position("builtinSettings"), position("profiles"));
    EXPECT_LT(position("endpoint"), position("id"));
    EXPECT_LT(position("id"), position("kind"));
    EXPECT_LT(position("kind"), position("name"));
    EXPECT_LT(position("name"), position("selectedModel"));
    EXPECT_LT(position("selectedModel"), position("settings"));
    EXPECT_LT(position("responseSpeed"), position("temperature"));
    // Unset settings are left out of the file and not written as null.
    EXPECT_EQ(text.find("null"), std::string::npos);

    // Compared field by field, because the file holds the trimmed and normalised profile and not
    // the one built above.
    ModelConnectionState loaded = store.load();
    EXPECT_EQ(loaded.profiles.at(0).name, "Work server");
    EXPECT_EQ(loaded.profiles.at(0).endpoint, "https://api.example.com/v1");
    EXPECT_EQ(loaded.activeConnectionID, state.activeConnectionID);
    EXPECT_EQ(loaded.profiles.at(0).settings, state.profiles[0].settings);
}

// Fixes the file format byte for byte: two-space indent, a space on both sides of a colon,
// non-ASCII letters as raw UTF-8 and no newline at the end.
TEST_F(ModelConnectionStoreTest, SavedBytesAreThePlatformEncodersPrettySortedForm) {
    ModelConnectionState state;
    // The literal is broken after \x87 because a hex escape swallows as many hex digits as follow,
    // and the next letter, a, is one. The expected text below is broken for the same reason.
    state.profiles = {
        profile("\xC3\x87"
                "al\xC4\xB1\xC5\x9Fma \"A\"",
                "https://api.example.com/v1")};
    state.profiles[0].id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    state.profiles[0].settings.temperature = 0.5;
    // A whole number loses its fraction in the file, so 1.0 is written as 1 while 0.5 stays as it
    // is.
    state.profiles[0].settings.topP = 1.0;
    state.activeConnectionID = state.profiles[0].id;
    state.builtinSettings.contextTokens = 8192;
    store.save(state);
    EXPECT_EQ(readFile(file),
              "{\n"
              "  \"activeConnectionID\" : \"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\n"
              "  \"builtinSettings\" : {\n"
              "    \"contextTokens\" : 8192\n"
              "  },\n"
              "  \"profiles\" : [\n"
              "    {\n"
              "      \"endpoint\" : \"https:\\/\\/api.example.com\\/v1\",\n"
              "      \"id\" : \"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\",\n"
              "      \"kind\" : \"openAICompatible\",\n"
              "      \"name\" : \"\xC3\x87"
              "al\xC4\xB1\xC5\x9Fma \\\"A\\\"\",\n"
              "      \"selectedModel\" : \"model-a\",\n"
              "      \"settings\" : {\n"
              "        \"temperature\" : 0.5,\n"
              "        \"topP\" : 1\n"
              "      }\n"
              "    }\n"
              "  ]\n"
              "}");
    // Empty containers stay on one line, and an unset active connection leaves no key behind.
    store.save(ModelConnectionState{});
    EXPECT_EQ(readFile(file), "{\n  \"builtinSettings\" : {},\n  \"profiles\" : []\n}");
}

TEST_F(ModelConnectionStoreTest, AFailedSaveLeavesTheFileUnchanged) {
    ModelConnectionState good;
    good.profiles = {profile("One", "https://example.com/v1")};
    store.save(good);
    std::string before = readFile(file);

    ModelConnectionState bad = good;
    // This id belongs to no profile, so validation refuses the state before the file is touched.
    bad.activeConnectionID = Uuid::random();
    EXPECT_THROW(store.save(bad), ModelProviderError);
    EXPECT_EQ(readFile(file), before);
}

TEST_F(ModelConnectionStoreTest, SizeLimitIsCheckedBeforeReading) {
    std::filesystem::create_directories(file.parent_path());
    // Exactly 1 MiB of valid JSON: the default state padded with spaces.
    std::string document = R"({"profiles":[],"builtinSettings":{}})";
    // Spaces after the document are legal JSON, so the two files in this test differ in size
    // alone: 1048576 bytes still load and 1048577 do not.
    writeFile(file, document + std::string(1048576 - document.size(), ' '));
    EXPECT_EQ(store.load(), ModelConnectionState{});

    writeFile(file, document + std::string(1048577 - document.size(), ' '));
    try {
        store.load();
        ADD_FAILURE() << "loaded an oversized file";
    } catch (const ModelProviderError& error) {
        // The text is compared so that another failure cannot pass for the size check.
        EXPECT_EQ(error.message(), "The saved model connections file is too large.");
    }
    EXPECT_EQ(std::filesystem::file_size(file), 1048577u);
}

TEST_F(ModelConnectionStoreTest, UnreadableContentFailsAndIsPreserved) {
    std::filesystem::create_directories(file.parent_path());
    // The entries fail at different stages: broken syntax, a missing key or wrong type, and then a
    // state that decodes but names an active connection that is not in the list. The last entry
    // has a profile without settings.
    const std::string cases[] = {
        "{ not json",
        R"({"profiles":[]})",                       // builtinSettings missing
        R"({"profiles":{},"builtinSettings":{}})",  // wrong type
        R"({"profiles":[],"builtinSettings":{"topP":"high"}})",
        R"({"profiles":[],"builtinSettings":{},"activeConnectionID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})",
        R"({"profiles":[{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"x","kind":"ollama","endpoint":"http://127.0.0.1:11434","selectedModel":""}],"builtinSettings":{}})",
    };
    for (const std::string& content : cases) {
        writeFile(file, content);
        // The stages throw different exception types, so whichever one comes is accepted.
        EXPECT_ANY_THROW(store.load()) << content;
        EXPECT_EQ(readFile(file), content);
    }
}

TEST_F(ModelConnectionStoreTest, LoadsWithoutActiveConnectionAndIgnoresUnknownKeys) {
    std::filesystem::create_directories(file.parent_path());
    // The \/ inside the raw string is JSON's own escape and decodes to a plain slash. Unknown keys
    // appear at the top level, in the profile and in its settings.
    writeFile(file, R"({"profiles":[{"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","name":" Local ","kind":"ollama",
        "endpoint":"http:\/\/127.0.0.1:11434\/api","selectedModel":"qwen3:4b","settings":{"extra":1},"more":true}],
        "builtinSettings":{"contextTokens":8192},"activeConnectionID":null,"future":[]})");
    ModelConnectionState state = store.load();
    EXPECT_FALSE(state.activeConnectionID.has_value());
    ASSERT_EQ(state.profiles.size(), 1u);
    // The file holds the id in lower case, but text() gives it in upper case.
    EXPECT_EQ(state.profiles[0].id.text(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(state.profiles[0].name, "Local");
    EXPECT_EQ(state.profiles[0].endpoint, "http://127.0.0.1:11434");
    EXPECT_EQ(state.builtinSettings.contextTokens, 8192);
}

TEST_F(ModelConnectionStoreTest, ASaveAfterAFailedLoadKeepsTheUnreadableFileAside) {
    std::filesystem::create_directories(file.parent_path());
    writeFile(file, R"({"profiles":[]})");
    EXPECT_THROW(store.load(), DecodingError);
    // The copy is made after the failed load and does the saving, so the old file must be kept
    // even when the store that saves is not the one that saw the failure.
    ModelConnectionStore copy = store;
    copy.save(ModelConnectionState{});
    EXPECT_EQ(readFile(folder / "private" / "model-connections.json.unreadable"), R"({"profiles":[]})");
    EXPECT_EQ(store.load(), ModelConnectionState{});
}

TEST_F(ModelConnectionStoreTest, AStoreThatNeverLoadedKeepsAnUnreadableFileAside) {
    std::filesystem::create_directories(file.parent_path());
    const std::string valid = R"({"profiles":[],"builtinSettings":{}})";
    // The last entry is valid JSON and fails by size alone, since the padding reaches the limit
    // before the document itself is counted.
    const std::string cases[] = {
        "{ not json",
        R"({"profiles":[]})",
        R"({"profiles":[],"builtinSettings":{},"activeConnectionID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})",
        valid + std::string(ModelConnectionStore::maximumFileBytes, ' '),
    };
    const std::filesystem::path aside = file.string() + ".unreadable";
    ModelConnectionState saved;
    saved.profiles = {profile("One", "https://example.com/v1")};
    for (const std::string& content : cases) {
        writeFile(file, content);
        // Cleared on each pass, so that the check below cannot be met by the copy from the pass
        // before.
        std::filesystem::remove(aside);
        // This temporary store has never called load(), so save() has to find out for itself that
        // the existing file cannot be loaded.
        ModelConnectionStore(file).save(saved);
        // The message is cut to 40 characters because the oversized entry would otherwise flood
        // the output.
        EXPECT_EQ(readFile(aside), content) << content.substr(0, 40);
        // The whole state can be compared here because the profile was built in normalised form,
        // so saving changes nothing in it.
        EXPECT_EQ(store.load(), saved);
    }

    // A file that loads is replaced and nothing is set aside.
    std::filesystem::remove(aside);
    ModelConnectionStore(file).save(ModelConnectionState{});
    EXPECT_FALSE(std::filesystem::exists(aside));
    EXPECT_EQ(store.load(), ModelConnectionState{});
}

}  // namespace
}  // namespace tessal
