#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalCore/Credentials/TessalLocalAuthConfigurationStore.h"
#include "TessalCore/Credentials/TessalLocalAuthError.h"
#include "TessalCore/Credentials/TessalLocalAuthToken.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

namespace fs = std::filesystem;
using LocalAuthErrorKind = TessalLocalAuthError::Kind;

const std::string validConfiguration = R"({"schema_version":1,"endpoint":"http://127.0.0.1:8327"})";
const Uuid first = *Uuid::parse("11111111-1111-4111-8111-111111111111");
const Uuid second = *Uuid::parse("AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAAA");
const Uuid third = *Uuid::parse("0000000F-0000-4000-8000-000000000000");

template <typename Call>
std::optional<LocalAuthErrorKind> failureOf(Call call) {
    try {
        call();
    } catch (const TessalLocalAuthError& error) {
        return error.kind();
    }
    return std::nullopt;
}

void writePrivate(const fs::path& path, const std::string& bytes, mode_t mode = 0600) {
    test::writeFile(path, bytes);
    ::chmod(path.c_str(), mode);
}

class LocalAuthFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::canonical(temporary.path());
        folder = root / "TessalAI" / "LocalAuth";
    }

    void makeFolder() {
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
    }

    TessalLocalAuthFileConfigurationStore store() const { return TessalLocalAuthFileConfigurationStore(folder); }

    std::string removalsFile() const { return test::readFile(folder / "pending-removals.json"); }

    test::TemporaryDirectory temporary;
    fs::path root;
    fs::path folder;
};

TEST_F(LocalAuthFilesTest, MissingFolderReadsAsNothingAndARemovalCreatesItPrivately) {
    EXPECT_EQ(store().load(), std::nullopt);
    EXPECT_EQ(store().bootstrapToken(), std::nullopt);
    EXPECT_TRUE(store().pendingRemovals().empty());
    EXPECT_FALSE(fs::exists(folder));

    store().recordRemoval(first);
    for (const fs::path& created : {root / "TessalAI", folder}) {
        struct stat status {};
        ASSERT_EQ(::stat(created.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << created;
    }
    EXPECT_EQ(removalsFile(), "[\"11111111-1111-4111-8111-111111111111\"]");
    EXPECT_EQ(store().pendingRemovals(), std::vector<Uuid>{first});
}

TEST_F(LocalAuthFilesTest, ReadsAValidConfigurationAndTheCamelCaseSpelling) {
    makeFolder();
    writePrivate(folder / "config.json", validConfiguration);
    auto loaded = store().load();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->endpoint, "http://127.0.0.1:8327");
    EXPECT_EQ(loaded->schemaVersion, 1);

    writePrivate(folder / "config.json", R"({"schemaVersion":1,"endpoint":"http://127.0.0.1:8327","other":true})");
    EXPECT_TRUE(store().load());
}

TEST_F(LocalAuthFilesTest, RefusesEveryUnsafeOrMalformedConfiguration) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> prepare;
    };
    std::string padded = validConfiguration + std::string(4096 - validConfiguration.size(), ' ');
    std::vector<Case> cases = {
        {"mode 0644", [&](const fs::path& f) { writePrivate(f / "config.json", validConfiguration, 0644); }},
        {"second hard link",
         [&](const fs::path& f) {
             writePrivate(f / "config.json", validConfiguration);
             fs::create_hard_link(f / "config.json", f / "other-link");
         }},
        {"4,097 bytes", [&](const fs::path& f) { writePrivate(f / "config.json", padded + " "); }},
        {"a folder", [&](const fs::path& f) { fs::create_directory(f / "config.json"); }},
        {"a named pipe", [&](const fs::path& f) { ::mkfifo((f / "config.json").c_str(), 0600); }},
        {"a link",
         [&](const fs::path& f) {
             writePrivate(f / "real.json", validConfiguration);
             fs::create_symlink(f / "real.json", f / "config.json");
         }},
        {"schema 2",
         [&](const fs::path& f) {
             writePrivate(f / "config.json", R"({"schema_version":2,"endpoint":"http://127.0.0.1:8327"})");
         }},
        {"trailing slash",
         [&](const fs::path& f) {
             writePrivate(f / "config.json", R"({"schema_version":1,"endpoint":"http://127.0.0.1:8327/"})");
         }},
        {"localhost",
         [&](const fs::path& f) {
             writePrivate(f / "config.json", R"({"schema_version":1,"endpoint":"http://localhost:8327"})");
         }},
        {"no endpoint", [&](const fs::path& f) { writePrivate(f / "config.json", R"({"schema_version":1})"); }},
        {"not JSON", [&](const fs::path& f) { writePrivate(f / "config.json", "schema_version=1"); }},
        {"version as text",
         [&](const fs::path& f) {
             writePrivate(f / "config.json", R"({"schema_version":"1","endpoint":"http://127.0.0.1:8327"})");
         }},
    };
    for (const Case& row : cases) {
        fs::remove_all(folder);
        makeFolder();
        row.prepare(folder);
        EXPECT_EQ(failureOf([&] { store().load(); }), LocalAuthErrorKind::invalidConfiguration) << row.name;
    }

    fs::remove_all(folder);
    makeFolder();
    writePrivate(folder / "config.json", padded);
    EXPECT_TRUE(store().load()) << "exactly 4,096 bytes passes the size rule";
}

TEST_F(LocalAuthFilesTest, RefusesAnUnsafeFolderForEveryOperation) {
    struct Case {
        const char* name;
        std::function<fs::path()> prepare;  // returns the folder to use
    };
    std::vector<Case> cases = {
        {"mode 0755",
         [&] {
             makeFolder();
             ::chmod(folder.c_str(), 0755);
             return folder;
         }},
        {"a link at the end",
         [&] {
             makeFolder();
             fs::create_directory_symlink(folder, root / "linked");
             return root / "linked";
         }},
        {"a link above",
         [&] {
             makeFolder();
             fs::create_directory_symlink(root / "TessalAI", root / "above");
             return root / "above" / "LocalAuth";
         }},
        {"a dot-dot component",
         [&] {
             makeFolder();
             return root / "TessalAI" / ".." / "TessalAI" / "LocalAuth";
         }},
        {"a relative path", [&] { return fs::path("TessalAI/LocalAuth"); }},
    };
    for (const Case& row : cases) {
        fs::remove_all(root / "TessalAI");
        fs::remove(root / "linked");
        fs::remove(root / "above");
        fs::path used = row.prepare();
        TessalLocalAuthFileConfigurationStore unsafe(used);
        EXPECT_EQ(failureOf([&] { unsafe.load(); }), LocalAuthErrorKind::invalidConfiguration) << row.name;
        EXPECT_EQ(failureOf([&] { unsafe.bootstrapToken(); }), LocalAuthErrorKind::invalidConfiguration) << row.name;
        EXPECT_EQ(failureOf([&] { unsafe.pendingRemovals(); }), LocalAuthErrorKind::invalidConfiguration) << row.name;
        EXPECT_EQ(failureOf([&] { unsafe.recordRemoval(first); }), LocalAuthErrorKind::invalidConfiguration)
            << row.name;
    }
}

TEST_F(LocalAuthFilesTest, RefusesAFolderOrFileOfAnotherOwner) {
    if (::getuid() != 0) GTEST_SKIP() << "changing an owner needs root";
    makeFolder();
    writePrivate(folder / "config.json", validConfiguration);
    ASSERT_EQ(::chown((folder / "config.json").c_str(), 65534, 65534), 0);
    EXPECT_EQ(failureOf([&] { store().load(); }), LocalAuthErrorKind::invalidConfiguration);

    ASSERT_EQ(::chown((folder / "config.json").c_str(), 0, 0), 0);
    EXPECT_TRUE(store().load());
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_EQ(failureOf([&] { store().load(); }), LocalAuthErrorKind::invalidConfiguration);
    EXPECT_EQ(failureOf([&] { store().completeRemoval(first); }), LocalAuthErrorKind::invalidConfiguration);
}

TEST_F(LocalAuthFilesTest, BootstrapTokenForms) {
    // 32 bytes 0x00..0x1f in URL-safe base64 without padding.
    const std::string token = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";
    std::string bytes;
    for (int value = 0; value < 32; ++value) bytes.push_back(static_cast<char>(value));
    EXPECT_EQ(TessalLocalAuthToken::decode(token), bytes);
    EXPECT_EQ(TessalLocalAuthToken::decode(" \n" + token + "\r\n"), bytes);
    EXPECT_EQ(TessalLocalAuthToken::encode(bytes), token);
    // "-" and "_" in place of "+" and "/".
    std::string high(32, '\xfb');
    EXPECT_EQ(TessalLocalAuthToken::decode(TessalLocalAuthToken::encode(high)), high);
    EXPECT_NE(TessalLocalAuthToken::encode(high).find_first_of("-_"), std::string::npos);

    std::vector<std::string> refused = {
        token.substr(0, 42),
        token + "A",
        token + "=",
        "+" + token.substr(1),
        "/" + token.substr(1),
        token.substr(0, 42) + "9",  // low bits of the last character set
        token.substr(0, 20) + " " + token.substr(21),
        std::string("\xff") + token.substr(1),
        "",
    };
    for (const std::string& text : refused) {
        EXPECT_EQ(failureOf([&] { TessalLocalAuthToken::decode(text); }), LocalAuthErrorKind::invalidConfiguration)
            << text;
    }

    makeFolder();
    writePrivate(folder / "bootstrap.token", token + "\n");
    EXPECT_EQ(store().bootstrapToken(), bytes);
    writePrivate(folder / "bootstrap.token", token + std::string(128 - token.size(), '\n'));
    EXPECT_EQ(store().bootstrapToken(), bytes);
    writePrivate(folder / "bootstrap.token", token + std::string(129 - token.size(), '\n'));
    EXPECT_EQ(failureOf([&] { store().bootstrapToken(); }), LocalAuthErrorKind::invalidConfiguration);
}

TEST_F(LocalAuthFilesTest, RemovalsStaySortedUpperCaseAndRewriteUnchangedContent) {
    store().recordRemoval(second);
    store().recordRemoval(first);
    store().recordRemoval(third);
    std::string sorted =
        "[\"0000000F-0000-4000-8000-000000000000\",\"11111111-1111-4111-8111-111111111111\","
        "\"AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAAA\"]";
    EXPECT_EQ(removalsFile(), sorted);
    store().recordRemoval(first);
    EXPECT_EQ(removalsFile(), sorted);
    Uuid unlisted = Uuid::random();
    store().completeRemoval(unlisted);
    EXPECT_EQ(removalsFile(), sorted);

    store().completeRemoval(first);
    store().completeRemoval(second);
    store().completeRemoval(third);
    EXPECT_EQ(removalsFile(), "[]");
    EXPECT_TRUE(fs::exists(folder / "pending-removals.lock"));

    // A list in lower case and any order reads in file order.
    writePrivate(folder / "pending-removals.json",
                 "[\"aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa\", \"11111111-1111-4111-8111-111111111111\"]");
    EXPECT_EQ(store().pendingRemovals(), (std::vector<Uuid>{second, first}));
}

TEST_F(LocalAuthFilesTest, RemovalLimitsAndDuplicates) {
    auto listOf = [](std::size_t count) {
        std::string text = "[";
        for (std::size_t index = 0; index < count; ++index) {
            char id[64];
            std::snprintf(id, sizeof id, "\"%08zX-0000-4000-8000-000000000000\"", index);
            text += (index ? "," : "") + std::string(id);
        }
        return text + "]";
    };
    makeFolder();
    writePrivate(folder / "pending-removals.json", listOf(1000));
    EXPECT_EQ(store().pendingRemovals().size(), 1000u);
    EXPECT_EQ(failureOf([&] { store().recordRemoval(Uuid::random()); }), LocalAuthErrorKind::invalidConfiguration);
    EXPECT_EQ(removalsFile(), listOf(1000)) << "a refused update leaves the file as it was";

    writePrivate(folder / "pending-removals.json", listOf(1001));
    EXPECT_EQ(failureOf([&] { store().pendingRemovals(); }), LocalAuthErrorKind::invalidConfiguration);
    EXPECT_EQ(failureOf([&] { store().completeRemoval(first); }), LocalAuthErrorKind::invalidConfiguration);

    writePrivate(folder / "pending-removals.json",
                 "[\"AAAAAAAA-AAAA-4AAA-8AAA-AAAAAAAAAAAA\",\"aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa\"]");
    EXPECT_EQ(failureOf([&] { store().pendingRemovals(); }), LocalAuthErrorKind::invalidConfiguration);
    EXPECT_EQ(failureOf([&] { store().recordRemoval(first); }), LocalAuthErrorKind::invalidConfiguration);

    for (const char* malformed : {"{}", "[1]", "[\"not-a-uuid\"]", "["}) {
        writePrivate(folder / "pending-removals.json", malformed);
        EXPECT_EQ(failureOf([&] { store().pendingRemovals(); }), LocalAuthErrorKind::invalidConfiguration) << malformed;
    }
}

TEST_F(LocalAuthFilesTest, LockFileRules) {
    store().recordRemoval(first);
    // A stray temporary file from a crash is ignored.
    writePrivate(folder / ("pending-removals." + Uuid::random().text() + ".tmp"), "[\"garbage\"]");
    store().recordRemoval(second);
    EXPECT_EQ(store().pendingRemovals(), (std::vector<Uuid>{first, second}));

    writePrivate(folder / "pending-removals.lock", "x");
    EXPECT_EQ(failureOf([&] { store().recordRemoval(third); }), LocalAuthErrorKind::invalidConfiguration);
    writePrivate(folder / "pending-removals.lock", "");

    // Another process holds the lock: the update fails at once and changes nothing.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    std::string lockPath = (folder / "pending-removals.lock").string();
    pid_t child = ::fork();
    if (child == 0) {
        ::close(release[1]);
        ::close(ready[0]);
        int fd = ::open(lockPath.c_str(), O_RDWR);
        char byte = ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
        (void)::write(ready[1], &byte, 1);
        (void)::read(release[0], &byte, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    std::string before = removalsFile();
    EXPECT_EQ(failureOf([&] { store().recordRemoval(third); }), LocalAuthErrorKind::unavailable);
    EXPECT_EQ(removalsFile(), before);
    ::close(release[1]);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);

    store().recordRemoval(third);
    EXPECT_EQ(store().pendingRemovals().size(), 3u);
}

}  // namespace
}  // namespace tessal
