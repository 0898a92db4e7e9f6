/*
 * Checks a store that keeps one JSON document in one file, working on real files in temporary
 * directories. A load hands the parsed document to a callback; if the file is unusable or the
 * callback throws, the file stays in place and the store remembers the failure. The next save then
 * moves that file to a free set-aside name before writing the new document, and throws rather than
 * overwrite it when no name fits. A later successful load withdraws the failure.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "Platform/AtomicFile.h"
#include "Platform/Json.h"
#include "Platform/JsonFileStore.h"
#include "support/TestSupport.h"

using namespace tessal;

namespace {

mode_t storedMode(const std::filesystem::path& path) {
    struct stat info {};
    // lstat reports on a link itself, not on its target; the mask below drops the file type and
    // keeps the permission bits.
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::size_t entriesIn(const std::filesystem::path& folder) {
    // Counts direct children without descending, which is enough to expose a temporary file left
    // beside the store.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// How a load ended: "loaded", "missing", the FileError's kind, "decoding" or "refused".
std::string loadOutcome(JsonFileStore& store, const std::function<void(const Json&)>& decode) {
    // Handlers are tried in order, so std::exception comes last and yields "refused" for errors
    // such as those the decode callback throws itself.
    try {
        return store.load(decode) ? "loaded" : "missing";
    } catch (const FileError& error) {
        switch (error.kind()) {
            case FileError::Kind::notFound:
                return "notFound";
            case FileError::Kind::tooLarge:
                return "tooLarge";
            case FileError::Kind::notRegularFile:
                return "notRegularFile";
            case FileError::Kind::symbolicLink:
                return "symbolicLink";
            case FileError::Kind::io:
                return "io";
        }
    } catch (const DecodingError&) {
        return "decoding";
    } catch (const std::exception&) {
        return "refused";
    }
    return "unknown";
}

void acceptAnything(const Json&) {}

Json numbered(int number) {
    Json document = Json::object();
    document["number"] = number;
    return document;
}

}  // namespace

TEST(JsonFileStore, SavesAndLoadsTheDocument) {
    test::TemporaryDirectory directory;
    JsonFileStore store(directory / "data/store.json", 1024, json::PrettyStyle::platform);
    bool called = false;
    // A missing file is no failure: load returns false, leaves the callback uncalled and creates
    // no folder. The folder comes with the first save.
    EXPECT_FALSE(store.load([&](const Json&) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_FALSE(std::filesystem::exists(directory / "data"));

    Json document = Json::object();
    document["b"] = "x/y";
    document["a"] = Json::array({1, 2});
    store.save(document);
    EXPECT_EQ(test::readFile(store.file()), json::writePrettySorted(document, json::PrettyStyle::platform));
    Json loaded;
    EXPECT_TRUE(store.load([&](const Json& value) { loaded = value; }));
    EXPECT_EQ(json::writeCompactSorted(loaded), json::writeCompactSorted(document));
}

TEST(JsonFileStore, FileIsPrivateInAPrivateFolderAndNoTemporaryIsLeft) {
    test::TemporaryDirectory directory;
    JsonFileStore created(directory / "new/store.json", 1024, json::PrettyStyle::plain);
    created.save(numbered(1));
    // The second save replaces the first file, so a single entry in the folder shows that no
    // temporary stayed behind.
    created.save(numbered(2));
    EXPECT_EQ(storedMode(created.file()), 0600u);
    EXPECT_EQ(storedMode(directory / "new"), 0700u);
    EXPECT_EQ(entriesIn(directory / "new"), 1u);

    // A folder that already exists keeps its permissions.
    std::filesystem::create_directories(directory / "shared");
    ::chmod((directory / "shared").c_str(), 0750);
    JsonFileStore existing(directory / "shared/store.json", 1024, json::PrettyStyle::plain);
    existing.save(numbered(1));
    EXPECT_EQ(storedMode(directory / "shared"), 0750u);
    EXPECT_EQ(storedMode(existing.file()), 0600u);
}

TEST(JsonFileStore, CapPassesAtTheLimitAndFailsOneByteOver) {
    test::TemporaryDirectory directory;
    JsonFileStore store(directory / "store.json", 16, json::PrettyStyle::plain);
    // Fifteen bytes of JSON and one space make 16. Another space keeps the text valid, so the
    // refusal at 17 bytes comes from size alone.
    const std::string atLimit = R"({"key":"12345"} )";
    ASSERT_EQ(atLimit.size(), 16u);
    test::writeFile(store.file(), atLimit);
    EXPECT_EQ(loadOutcome(store, acceptAnything), "loaded");
    test::writeFile(store.file(), atLimit + " ");
    EXPECT_EQ(loadOutcome(store, acceptAnything), "tooLarge");
    EXPECT_EQ(test::readFile(store.file()), atLimit + " ");
}

TEST(JsonFileStore, AFileThatCannotBeUsedIsKeptAndSetAsideOnTheNextSave) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: a folder in the file's place
        std::function<void(const Json&)> decode;
        std::string outcome;
    };
    // Each case fails at a different point: parsing, the 32-byte cap (the second text is 66 bytes
    // of valid JSON), the callback, and the file type.
    const std::vector<Case> cases = {
        {"not JSON", "{ not json", acceptAnything, "decoding"},
        {"over the cap", "[" + std::string(64, ' ') + "]", acceptAnything, "tooLarge"},
        {"refused by its reader", "[1]", [](const Json&) { throw std::runtime_error("not an object"); }, "refused"},
        {"a folder", "", acceptAnything, "notRegularFile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryDirectory directory;
        JsonFileStore store(directory / "store.json", 32, json::PrettyStyle::plain);
        auto kept = [&](const std::filesystem::path& path) {
            return c.bytes.empty() ? std::filesystem::is_directory(path) : test::readFile(path) == c.bytes;
        };
        if (c.bytes.empty()) {
            std::filesystem::create_directory(store.file());
        } else {
            test::writeFile(store.file(), c.bytes);
        }
        EXPECT_EQ(loadOutcome(store, c.decode), c.outcome);
        // A second load gives the same answer, as a failed load moves nothing; the file leaves its
        // place at the save.
        EXPECT_EQ(loadOutcome(store, c.decode), c.outcome);
        EXPECT_TRUE(kept(store.file()));

        store.save(numbered(1));
        EXPECT_EQ(store.unreadableFile(), directory / "store.json.unreadable");
        EXPECT_TRUE(kept(store.unreadableFile()));
        store.save(numbered(2));  // the file is the store's own again
        EXPECT_TRUE(kept(store.unreadableFile()));
        EXPECT_EQ(entriesIn(directory.path()), 2u);
        Json loaded;
        EXPECT_TRUE(store.load([&](const Json& value) { loaded = value; }));
        EXPECT_EQ(loaded, numbered(2));
    }
}

TEST(JsonFileStore, LinksAreNeverFollowed) {
    test::TemporaryDirectory directory;
    test::writeFile(directory / "target.json", R"({"number":7})");
    std::filesystem::create_symlink(directory / "target.json", directory / "store.json");
    JsonFileStore store(directory / "store.json", 1024, json::PrettyStyle::plain);
    bool called = false;
    // The target holds valid JSON, so the refusal is due to the link, and the callback gets
    // nothing to see.
    EXPECT_EQ(loadOutcome(store, [&](const Json&) { called = true; }), "symbolicLink");
    EXPECT_FALSE(called);

    // The link itself is set aside; what it points to is never written.
    store.save(numbered(1));
    EXPECT_TRUE(std::filesystem::is_symlink(store.unreadableFile()));
    EXPECT_FALSE(std::filesystem::is_symlink(store.file()));
    EXPECT_EQ(test::readFile(directory / "target.json"), R"({"number":7})");
}

TEST(JsonFileStore, AFileThatCannotBeSetAsideIsNeverOverwritten) {
    test::TemporaryDirectory directory;
    // At the longest name a folder takes, no set-aside name fits.
    JsonFileStore store(directory / std::string(255, 's'), 1024, json::PrettyStyle::plain);
    test::writeFile(store.file(), "{ not json");
    EXPECT_EQ(loadOutcome(store, acceptAnything), "decoding");
    // The .unreadable suffix would push a 255-byte name past the limit, so save throws and the
    // damaged file stays as it was, with no temporary beside it.
    EXPECT_THROW(store.save(numbered(1)), FileError);
    EXPECT_EQ(test::readFile(store.file()), "{ not json");
    EXPECT_EQ(entriesIn(directory.path()), 1u);
}

TEST(JsonFileStore, AnEarlierFileSetAsideIsNeverReplaced) {
    test::TemporaryDirectory directory;
    JsonFileStore store(directory / "store.json", 1024, json::PrettyStyle::plain);
    // Something unrelated already holds the first name.
    test::writeFile(store.unreadableFile() / "occupied", "");
    // The failed load in each round is what marks the file for setting aside. With the first name
    // taken, the rounds use 2, 3 and 4, and the earlier files keep their bytes.
    for (const std::string bytes : {"{ first", "{ second", "{ third"}) {
        test::writeFile(store.file(), bytes);
        EXPECT_EQ(loadOutcome(store, acceptAnything), "decoding");
        store.save(numbered(1));
        ASSERT_TRUE(store.lastSetAside());
        EXPECT_EQ(test::readFile(*store.lastSetAside()), bytes);
    }
    EXPECT_EQ(test::readFile(store.unreadableFile(2)), "{ first");
    EXPECT_EQ(test::readFile(store.unreadableFile(3)), "{ second");
    EXPECT_EQ(test::readFile(store.unreadableFile(4)), "{ third");
    EXPECT_TRUE(std::filesystem::exists(store.unreadableFile() / "occupied"));
    // No load has failed since the last save, so nothing is set aside and lastSetAside is empty
    // again. The five entries are store.json, the occupied folder and the three old files.
    store.save(numbered(2));
    EXPECT_FALSE(store.lastSetAside());
    EXPECT_EQ(entriesIn(directory.path()), 5u);
}

TEST(JsonFileStore, AStoreCanWriteWithItsOwnWriter) {
    test::TemporaryDirectory directory;
    // The third argument may be a writing function instead of a style. This one sorts the keys,
    // writes 1.0 as 1 and escapes the slash.
    JsonFileStore store(directory / "store.json", 1024, json::writeCompactSorted);
    store.save(Json::parse(R"({"b":"a/b","a":[1.0]})"));
    EXPECT_EQ(test::readFile(store.file()), R"({"a":[1],"b":"a\/b"})");
}

TEST(JsonFileStore, AMendedFileIsNoLongerSetAside) {
    test::TemporaryDirectory directory;
    JsonFileStore store(directory / "store.json", 1024, json::PrettyStyle::plain);
    test::writeFile(store.file(), "{ not json");
    EXPECT_EQ(loadOutcome(store, acceptAnything), "decoding");
    test::writeFile(store.file(), "{}");
    // This success withdraws the earlier failure, so the save below replaces {} without setting it
    // aside.
    EXPECT_EQ(loadOutcome(store, acceptAnything), "loaded");
    store.save(numbered(1));
    EXPECT_FALSE(std::filesystem::exists(store.unreadableFile()));
}

TEST(JsonFileStore, ConcurrentSavesAndLoadsSeeWholeDocuments) {
    test::TemporaryDirectory directory;
    JsonFileStore store(directory / "store.json", 1024, json::PrettyStyle::plain);
    // A second store object on the same path: it shares nothing with the writers but the file, so
    // it sees whole documents if the file itself is replaced whole.
    JsonFileStore otherReader(store.file(), 1024, json::PrettyStyle::plain);
    test::writeFile(store.file(), "{ not json");
    EXPECT_EQ(loadOutcome(store, acceptAnything), "decoding");

    constexpr int kWriters = 6;
    constexpr int kSaves = 20;
    std::atomic<int> wrongDocuments{0};
    auto wholeDocument = [&](const Json& document) {
        if (!document.is_object() || document.size() != 1 || !document.contains("number")) ++wrongDocuments;
    };
    auto read = [&](JsonFileStore& reader, std::stop_token stop) {
        while (!stop.stop_requested()) {
            // Until the first save, the unreadable file is still there.
            try {
                // DecodingError alone is caught. Any other exception would leave the thread's
                // function and end the process through std::terminate.
                reader.load(wholeDocument);
            } catch (const DecodingError&) {
            }
        }
    };
    {
        // Both readers start before the writers and are stopped and joined at the end of the
        // block, so they keep loading while the saves run.
        std::jthread sameStore([&](std::stop_token stop) { read(store, stop); });
        std::jthread otherStore([&](std::stop_token stop) { read(otherReader, stop); });
        std::vector<std::jthread> writers;
        for (int writer = 0; writer < kWriters; ++writer) {
            // The writer number is captured by value because the loop changes it while threads
            // run. The numbers writer * 20 + save cover 0 to 119 without repeats.
            writers.emplace_back([&, writer] {
                for (int save = 0; save < kSaves; ++save) store.save(numbered(writer * kSaves + save));
            });
        }
        // Destroying the jthreads joins them, so all 120 saves finish before the readers are told
        // to stop.
        writers.clear();
    }
    EXPECT_EQ(wrongDocuments, 0);
    EXPECT_EQ(test::readFile(store.unreadableFile()), "{ not json");
    Json loaded;
    EXPECT_TRUE(store.load([&](const Json& value) { loaded = value; }));
    // Which save lands last is open, so any number below 6 * 20 = 120 will do.
    EXPECT_LT(loaded.at("number").get<int>(), kWriters * kSaves);
    EXPECT_EQ(entriesIn(directory.path()), 2u);
}
