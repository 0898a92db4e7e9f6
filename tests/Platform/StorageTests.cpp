/*
 * Covers what is kept on disk and the lookups around it: whole-file reads and writes with size
 * caps and owner-only permissions, the settings store built as a JSON file, private folders,
 * resource bundles and locale choices. Most tests work in a temporary directory of their own.
 * Settings changes reach their file through pending writes, so tests that inspect the file wait
 * for those first. The storage root override and the environment variables are shared by the whole
 * process, so the tests that change them reset them at the end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>

#include "Platform/AtomicFile.h"
#include "Platform/Json.h"
#include "Platform/Locale.h"
#include "Platform/ResourceBundle.h"
#include "Platform/StoragePaths.h"
#include "Platform/StoreWrites.h"
#include "Platform/UserDefaults.h"
#include "support/TestSupport.h"

using namespace tessal;

namespace {

// Uses lstat, so a link reports its own mode and not its target's. The mask keeps the nine
// permission bits and drops the file type, so the result compares directly with values such as
// 0600.
mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

}  // namespace

TEST(AtomicFile, WritesPrivateFileInPrivateFolder) {
    test::TemporaryDirectory directory;
    auto file = directory / "nested/store.json";
    // The "nested" folder does not exist yet; the write has to create it, and with mode 0700.
    atomic_file::write(file, "{\"a\":1}");
    EXPECT_EQ(test::readFile(file), "{\"a\":1}");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
    // The second write replaces the whole content of an existing file, not only its start.
    atomic_file::write(file, "second");
    EXPECT_EQ(test::readFile(file), "second");
    // No temporary files are left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST(AtomicFile, ReadEnforcesTheCapWhileReading) {
    test::TemporaryDirectory directory;
    auto file = directory / "data";
    test::writeFile(file, std::string(100, 'x'));
    // The cap is inclusive: 100 bytes pass with a cap of 100 and fail with 99.
    EXPECT_EQ(atomic_file::read(file, 100)->size(), 100u);
    try {
        atomic_file::read(file, 99);
        // Reached only when the read did not throw, so a missing exception fails the test.
        FAIL();
    } catch (const FileError& error) {
        EXPECT_EQ(error.kind(), FileError::Kind::tooLarge);
    }
    // A missing file is an empty result, not an error, so callers can tell it from one that is too
    // large or refused.
    EXPECT_EQ(atomic_file::read(directory / "missing", 10), std::nullopt);
}

TEST(AtomicFile, ReadsAFileThatReportsNoSizeUpToTheCap) {
    // Files of /proc report a size of 0; the read still takes all of one, and still
    // stops at the cap.
    const auto maps = atomic_file::read("/proc/self/maps", 64 * 1024 * 1024);
    ASSERT_TRUE(maps);
    EXPECT_GT(maps->size(), 0u);
    // Every line of this file ends in a newline, so a newline at the end suggests that the read
    // did not stop within a line.
    EXPECT_EQ(maps->back(), '\n');
    try {
        atomic_file::read("/proc/self/maps", 100);
        FAIL();
    } catch (const FileError& error) {
        EXPECT_EQ(error.kind(), FileError::Kind::tooLarge);
    }
}

TEST(AtomicFile, ReadsAlignedIntoAKeptBufferWithItsSpareBytes) {
    // Each read lands on the buffer's first 64-byte boundary with the spare bytes after
    // it, whatever the buffer held before and however it grows, a file that reports no
    // size among them.
    test::TemporaryDirectory directory;
    std::string buffer;
    // The order matters because one buffer serves all rounds: it is filled, reused for less,
    // reused for nothing, made to grow well past its earlier size, then reused for five bytes.
    // Stale content or an old alignment offset would show in the next round.
    for (std::size_t size : {10'000u, 100u, 0u, 3'000'000u, 5u}) {
        SCOPED_TRACE(size);
        std::string bytes(size, 'a');
        // The repeating alphabet makes a shifted or partly overwritten result differ from the
        // expected bytes, which a single repeated letter could hide.
        for (std::size_t index = 0; index < size; ++index) bytes[index] = static_cast<char>('a' + index % 26);
        test::writeFile(directory / "data", bytes);
        const auto text = atomic_file::readAligned(directory / "data", 4'000'000, buffer, 64);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, bytes);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(text->data()) % 64, 0u);
        // The 64 spare bytes must lie within the buffer's size, not just its capacity, so that
        // code reading a little past the text stays inside the string.
        EXPECT_LE(text->data() + text->size() + 64, buffer.data() + buffer.size());
    }
    EXPECT_EQ(atomic_file::readAligned(directory / "missing", 10, buffer, 64), std::nullopt);
    // The last round left five bytes in the file, one more than this cap allows.
    EXPECT_THROW(atomic_file::readAligned(directory / "data", 4, buffer, 64), FileError);

    const auto expected = atomic_file::read("/proc/self/maps", 64 * 1024 * 1024);
    ASSERT_TRUE(expected);
    std::string fresh;
    const auto maps = atomic_file::readAligned("/proc/self/maps", 64 * 1024 * 1024, fresh, 64);
    ASSERT_TRUE(maps);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(maps->data()) % 64, 0u);
    EXPECT_EQ(maps->back(), '\n');
    // Only the first lines are compared, because allocations between the two reads can change the
    // process's memory map further down.
    EXPECT_EQ(maps->substr(0, maps->find('\n')), expected->substr(0, expected->find('\n')));
}

TEST(AtomicFile, RefusesLinksAndFolders) {
    test::TemporaryDirectory directory;
    test::writeFile(directory / "target", "secret");
    std::filesystem::create_symlink(directory / "target", directory / "link");
    try {
        // The target is a regular file well under the cap, so the link itself is the reason for
        // the refusal.
        atomic_file::read(directory / "link", 100);
        FAIL();
    } catch (const FileError& error) {
        EXPECT_EQ(error.kind(), FileError::Kind::symbolicLink);
    }
    try {
        atomic_file::read(directory.path(), 100);
        FAIL();
    } catch (const FileError& error) {
        EXPECT_EQ(error.kind(), FileError::Kind::notRegularFile);
    }
}

TEST(AtomicFile, AFailedWriteNamesItsStepAndLeavesNoTemporaryFile) {
    test::TemporaryDirectory directory;
    // A folder with something in it cannot be replaced by a file.
    std::filesystem::create_directory(directory / "taken");
    test::writeFile(directory / "taken/inside", "kept");
    try {
        // The new content can be written to a temporary file, but renaming that over a non-empty
        // folder fails. The error therefore has to name the rename step and carry the system's
        // error code, while also reading as a general I/O failure.
        atomic_file::write(directory / "taken", "new");
        FAIL();
    } catch (const AtomicWriteError& error) {
        EXPECT_EQ(error.step(), AtomicWriteError::Step::rename);
        EXPECT_NE(error.code(), 0);
        EXPECT_EQ(error.kind(), FileError::Kind::io);
    }
    EXPECT_EQ(test::readFile(directory / "taken/inside"), "kept");
    // One entry is left, the folder itself, so the temporary file was removed on failure.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()), {}), 1);
}

TEST(UserDefaults, PersistsTypedValues) {
    test::TemporaryDirectory directory;
    auto file = directory / "defaults.json";
    {
        // The scope ends this store before the next one opens the same file, so the values below
        // cannot come from the first object's memory.
        UserDefaults defaults(file);
        defaults.setString("TessalLanguage", "tr");
        defaults.setBool("flag", true);
        defaults.setNumber("count", 3);
        defaults.setJson("list", "[\"a\",\"b\"]");
    }
    UserDefaults reopened(file);
    EXPECT_EQ(reopened.stringForKey("TessalLanguage"), "tr");
    EXPECT_EQ(reopened.boolForKey("flag"), true);
    // Numbers are kept as floating point: the integer 3 comes back as 3.0.
    EXPECT_EQ(reopened.numberForKey("count"), 3.0);
    EXPECT_EQ(reopened.jsonForKey("list"), "[\"a\",\"b\"]");
    EXPECT_EQ(reopened.stringForKey("flag"), std::nullopt);  // wrong type reads as absent
    reopened.removeObject("TessalLanguage");
    // The removal is written later, so a store opened on the file before this wait could still
    // find the old value.
    store_writes::waitForPending();
    EXPECT_EQ(UserDefaults(file).stringForKey("TessalLanguage"), std::nullopt);
    // Text that is not complete JSON is rejected when it is set, before it can get into the file.
    EXPECT_THROW(reopened.setJson("bad", "{"), DecodingError);
}

TEST(UserDefaults, FileHoldsSortedPrettyJson) {
    test::TemporaryDirectory directory;
    auto file = directory / "defaults.json";
    UserDefaults defaults(file);
    defaults.setString("path", "a/b \"c\"\n");
    defaults.setNumber("count", 3);
    defaults.setNumber("ratio", 0.25);
    defaults.setBool("flag", false);
    // The keys are out of order and the slash is escaped, so the checks below show what is
    // normalised and what is kept.
    defaults.setJson("nested", R"({"b":[1,2.0,{"z":null,"y":"\/"}],"a":{},"c":[]})");
    store_writes::waitForPending();
    // Keys are sorted at each level, and slashes are written plain. The count set as a number is
    // stored as 3.0, while the nested 1 stays an integer and the nested 2.0 keeps its fraction.
    EXPECT_EQ(test::readFile(file),
              "{\n"
              "  \"count\": 3.0,\n"
              "  \"flag\": false,\n"
              "  \"nested\": {\n"
              "    \"a\": {},\n"
              "    \"b\": [\n"
              "      1,\n"
              "      2.0,\n"
              "      {\n"
              "        \"y\": \"/\",\n"
              "        \"z\": null\n"
              "      }\n"
              "    ],\n"
              "    \"c\": []\n"
              "  },\n"
              "  \"path\": \"a/b \\\"c\\\"\\n\",\n"
              "  \"ratio\": 0.25\n"
              "}");
    // Reading the value back gives a compact form that differs from the file: 2.0 becomes 2 and
    // the slash is escaped again. Keys are sorted in both.
    EXPECT_EQ(defaults.jsonForKey("nested"), R"({"a":{},"b":[1,2,{"y":"\/","z":null}],"c":[]})");
}

TEST(UserDefaults, UnreadableFileReadsAsEmptyAndIsKeptAside) {
    // The second content is valid JSON but an array, and the store needs an object, so it is
    // treated like broken text.
    for (const std::string content : {"not json", R"(["key", "value"])"}) {
        SCOPED_TRACE(content);
        test::TemporaryDirectory directory;
        auto file = directory / "defaults.json";
        test::writeFile(file, content);
        UserDefaults defaults(file);
        EXPECT_EQ(defaults.stringForKey("key"), std::nullopt);
        defaults.setString("key", "value");
        store_writes::waitForPending();
        // The old bytes survive under a second name, so the first new setting does not destroy
        // what could not be read.
        EXPECT_EQ(test::readFile(directory / "defaults.json.unreadable"), content);
        EXPECT_EQ(UserDefaults(file).stringForKey("key"), "value");
    }
}

TEST(StoragePaths, OverrideIsCreatedPrivate) {
    test::TemporaryDirectory directory;
    StoragePaths::overrideStorageRoot(directory / "root");
    EXPECT_EQ(StoragePaths::storageRoot(), directory / "root");
    EXPECT_EQ(modeOf(directory / "root"), 0700u);
    // Clears the override, which would otherwise point later tests at this test's temporary
    // folder.
    StoragePaths::overrideStorageRoot({});
}

TEST(StoragePaths, APrivateFolderIsMadeOwnerOnlyAndNeverALinkOrAFile) {
    test::TemporaryDirectory directory;
    // Neither level exists, so the missing parent has to be created as well.
    const auto missing = directory / "a/b";
    StoragePaths::preparePrivateFolder(missing);
    EXPECT_EQ(modeOf(missing), 0700u);

    const auto open = directory / "open";
    std::filesystem::create_directory(open);
    ::chmod(open.c_str(), 0755);
    // A folder that already exists is accepted but tightened, here from 0755 to 0700.
    StoragePaths::preparePrivateFolder(open);
    EXPECT_EQ(modeOf(open), 0700u);

    const auto link = directory / "link";
    // The link leads to a folder that has just been made private, so it can only be refused for
    // being a link.
    std::filesystem::create_directory_symlink(open, link);
    const auto file = directory / "file";
    test::writeFile(file, "x");
    const std::pair<std::filesystem::path, FileError::Kind> refused[] = {{link, FileError::Kind::symbolicLink},
                                                                         {file, FileError::Kind::notRegularFile}};
    for (const auto& [path, kind] : refused) {
        try {
            StoragePaths::preparePrivateFolder(path);
            // Unlike FAIL, this records the failure without leaving the test, so the second path
            // is still checked.
            ADD_FAILURE() << path;
        } catch (const FileError& error) {
            EXPECT_EQ(error.kind(), kind) << path;
        }
    }
}

TEST(ResourceBundle, FindsLanguageFoldersAndTables) {
    test::TemporaryDirectory directory;
    auto root = directory / "Sample.bundle";
    test::writeFile(root / "Localizable.json", R"({"base":"Base text"})");
    test::writeFile(root / "tr.lproj/Localizable.json", R"({"greeting":"Merhaba","number":3})");
    auto bundle = ResourceBundle::open(root);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->localizedString("base"), "Base text");
    // A key without a text comes back as itself, so a caller has something to show in any case.
    EXPECT_EQ(bundle->localizedString("missing"), "missing");
    auto path = bundle->pathForResource("tr", "lproj");
    ASSERT_TRUE(path);
    // A language folder is opened as a bundle in its own right, with its own table at its top
    // level.
    auto turkish = ResourceBundle::open(*path);
    EXPECT_EQ(turkish->localizedString("greeting"), "Merhaba");
    EXPECT_EQ(turkish->localizedString("number"), "number");  // only texts count
    EXPECT_FALSE(bundle->pathForResource("uk", "lproj"));
    EXPECT_FALSE(ResourceBundle::open(directory / "absent.bundle"));
}

TEST(Locale, PreferredLanguagesFromTheEnvironment) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lang;
        std::vector<std::string> expected;
    };
    // A null entry means the variable is unset. LANGUAGE is a colon-separated list that goes
    // before LANG, and encoding and modifier suffixes are cut: "uk_UA.UTF-8@euro" gives "uk_UA".
    // LC_ALL set to "C" hides the Turkish LANG and leaves no preference, as does "POSIX". An empty
    // LANGUAGE counts as unset.
    const std::vector<Case> cases = {
        {"tr_TR.UTF-8:en_US", nullptr, "uk_UA.UTF-8", {"tr_TR", "en_US"}},
        {nullptr, "C", "tr_TR.UTF-8", {}},
        {nullptr, nullptr, "uk_UA.UTF-8@euro", {"uk_UA"}},
        {"", nullptr, "POSIX", {}},
    };
    for (const auto& c : cases) {
        auto set = [](const char* name, const char* value) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        };
        set("LANGUAGE", c.language);
        set("LC_ALL", c.lcAll);
        // Cleared in each round because a value from the machine running the tests could otherwise
        // take precedence over LANG.
        unsetenv("LC_MESSAGES");
        set("LANG", c.lang);
        EXPECT_EQ(locale::preferredLanguages(), c.expected);
    }
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LANG");
}

TEST(Locale, FormatsNumbersForTheLocale) {
    // The last argument turns digit grouping on, and the language picks the separator: a comma for
    // English, a point for Turkish.
    EXPECT_EQ(locale::formatInteger(3000, "en", true), "3,000");
    EXPECT_EQ(locale::formatInteger(3000, "tr", true), "3.000");
    EXPECT_EQ(locale::formatInteger(3000, "en", false), "3000");
    // The second argument is the number of decimals; Turkish uses the comma as its decimal mark.
    EXPECT_EQ(locale::formatDouble(2.5, 1, "tr"), "2,5");
    EXPECT_EQ(locale::formatDouble(2.5, 1, "en"), "2.5");
}
